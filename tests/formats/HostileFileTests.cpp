// Small files that name one large record many times or repeat whole-frame work: each decodes
// with the work of one copy, or is refused with the reader's out-of-range exception.

#include "formats/geometry/TextureArchive.h"
#include "formats/levels/Dti.h"
#include "formats/media/Flc.h"
#include "formats/media/Mve.h"
#include "formats/pictures/SpriteAnimation.h"
#include "formats/pictures/Texture.h"

#include "fixtures/HostileFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace Qor::Formats {
namespace {

namespace Hostile = Tests::HostileFiles;
using Hostile::Bytes;

// An empty span passes too, since all_of finds nothing to reject, so this proves the colour of the
// pixels and not that there are some.
bool AllZero(ByteSpan pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 0; });
}

// Checks the content of the first arena's list only, then that the other arenas hold the same
// list. Comparing the handles instead of the spots is what proves the sharing: equal but
// separately decoded lists would fail.
void DtiArenasShareOneSpotList(const Bytes& file) {
    auto dti = Dti::FromBytes(std::make_shared<const ByteVector>(file));
    ASSERT_EQ(dti->ArenaInfos.size(), static_cast<std::size_t>(Hostile::DtiArenas));
    const Dti::SpotList& spots = dti->ArenaInfos[0].Spots;
    ASSERT_EQ(spots->size(), static_cast<std::size_t>(Hostile::DtiSpots));
    // A sample of the first spots and the last one. Number and Z follow from the index, so spot 8
    // must have number 8 and Z 24, and a wrong record size would show at the far end.
    for (int i : {0, 1, 8, Hostile::DtiSpots - 1}) {
        const Dti::Spot& spot = (*spots)[static_cast<std::size_t>(i)];
        EXPECT_EQ(spot.Kind, Hostile::DtiSpotKind(i));
        EXPECT_EQ(spot.Number, i);
        EXPECT_EQ(spot.Point.Z, 3.0f * i);
    }
    for (const Dti::ArenaInfo& info : dti->ArenaInfos) {
        // ASSERT rather than EXPECT, so that a break reports one arena and not thousands.
        ASSERT_EQ(info.Spots, spots) << info.Name;
    }
    EXPECT_EQ(dti->ArenaInfos.back().Name, "A7999");
}

// The entries differ in their keys but lead to one texture object, so that object keeps the name
// of the first entry, T0, whichever key it is reached by.
void MtiEntriesShareOneTexture(const Bytes& file) {
    auto archive = TextureArchive::Read(file, 4, 16, false, true);
    ASSERT_EQ(archive->Textures.Count(), Hostile::MtiEntries);
    const auto& texture = archive->Textures.At("T0");
    constexpr std::size_t frameSize = Hostile::MtiSide * Hostile::MtiSide;
    EXPECT_EQ(texture->Name, "T0");
    EXPECT_EQ(texture->FrameCount, Hostile::MtiFrames);
    ASSERT_EQ(texture->Pixels.size(), frameSize * Hostile::MtiFrames);
    // Frames without runs repeat the first frame.
    EXPECT_TRUE(std::equal(texture->Pixels.begin(), texture->Pixels.begin() + frameSize,
                           texture->Pixels.end() - frameSize));
    // The fixture's pixels run through index modulo 251, so the last pixel of the first frame
    // shows that the whole frame was read in step.
    EXPECT_EQ(texture->Pixels[frameSize - 1], (frameSize - 1) % 251);
    // Past the bound on copies, every entry shares the first one's texture.
    for (const auto& [name, shared] : archive->Textures) {
        ASSERT_EQ(shared, texture) << name;
    }
}

void SpriteEntriesShareOnePicture(const Bytes& file) {
    auto animation = SpriteAnimation::Create("SHADOW", std::make_shared<const ByteVector>(file), 0);
    ASSERT_EQ(animation->FrameCount(), static_cast<std::uint32_t>(Hostile::SpriteEntries));
    const SpriteFrame& first = animation->GetFrame(0);
    EXPECT_EQ(first.Texture->Width, Hostile::SpriteWidth);
    EXPECT_EQ(first.Texture->Height, Hostile::SpriteHeight);
    EXPECT_EQ(first.OffsetX, 3);
    EXPECT_EQ(first.OffsetY, -4);
    EXPECT_TRUE(AllZero(first.Texture->Pixels));
    for (int i = 1; i < Hostile::SpriteEntries; ++i) {
        const SpriteFrame& frame = animation->GetFrame(i);
        // The pointers are compared, so a second decode of the same picture fails even with equal
        // pixels. The offsets belong to each frame and are checked one by one.
        ASSERT_EQ(frame.Texture, first.Texture) << i;
        EXPECT_EQ(frame.OffsetX, 3);
        EXPECT_EQ(frame.OffsetY, -4);
    }
}

// The repeated clears must still count as one decoded frame, and the second NextFrame reports the
// end of the file by returning false, not by throwing.
void FlcClearsOnce(const Bytes& file) {
    auto flc = Flc::FromBytes(file);
    ASSERT_TRUE(flc);
    ASSERT_TRUE(flc->NextFrame());
    EXPECT_EQ(flc->FramesDecoded(), 1);
    EXPECT_TRUE(AllZero(flc->Frame()));
    EXPECT_FALSE(flc->NextFrame());
}

// Opening must succeed: the refusal belongs to NextFrame, where the frame's work is done.
void FlcFrameRefused(const Bytes& file) {
    auto flc = Flc::FromBytes(file);
    ASSERT_TRUE(flc);
    EXPECT_THROW(flc->NextFrame(), std::out_of_range);
}

void MveCallRefused(const Bytes& file) {
    auto mve = Mve::FromBytes(file);
    ASSERT_TRUE(mve);
    EXPECT_THROW(mve->NextFrame(), std::out_of_range);
}

// One row of the table. The checks return void because the ASSERT macros need that, and a failed
// ASSERT leaves only its own check, so the next rows still run.
struct Case {
    const char* Name;
    Bytes (*Build)();
    void (*Check)(const Bytes&);
};

TEST(HostileFileTests, SharedRecordsDecodeOnceAndCostlyFramesAreRefused) {
    const Case cases[] = {
        {"DTI arenas naming one spot list", Hostile::DtiSharedSpots, DtiArenasShareOneSpotList},
        {"MTI entries naming one animated texture", Hostile::MtiSharedAnimation, MtiEntriesShareOneTexture},
        {"sprite frames naming one picture", Hostile::SpriteSharedFrame, SpriteEntriesShareOnePicture},
        {"FLC black sub-chunks on a black frame", Hostile::FlcRepeatedClears, FlcClearsOnce},
        {"FLC black sub-chunks between writes", Hostile::FlcClearsBetweenWrites, FlcFrameRefused},
        {"MVE video opcodes redrawing one frame", Hostile::MveRepeatedVideo, MveCallRefused},
        {"MVE video set-ups clearing the buffers again", Hostile::MveRepeatedSetUps, MveCallRefused},
        {"MVE silence before the first frame", Hostile::MveSilenceFlood, MveCallRefused},
    };
    for (const Case& c : cases) {
        // The checks do not know which row called them, and three rows share MveCallRefused, so
        // the trace names the row in a failure.
        SCOPED_TRACE(c.Name);
        c.Check(c.Build());
    }
}

} // namespace
} // namespace Qor::Formats
