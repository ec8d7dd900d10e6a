// The picture pipeline on its own: Make over hand-made sources with the stand-in placed in a tool
// folder, the work folder's frames at each step, the made pictures, and the manifest that learns
// of them only once every picture is saved.

#include "HdFixture.h"

#include "engine/upscale/RealEsrgan.h"
#include "formats/pictures/Palette.h"
#include "formats/pictures/Texture.h"
#include "runtime/core/Exceptions.h"
#include "runtime/math/Random.h"

#include "fixtures/PilImage.h"

#include <fmt/format.h>

#include <thread>

namespace Qor::Game::HdTextures::Tests {
namespace {

using Engine::Upscale::RealEsrgan;

std::shared_ptr<const Formats::Palette> Palette() {
    auto palette = std::make_shared<Formats::Palette>();
    for (std::size_t i = 0; i < Formats::Palette::EntryCount; ++i) {
        palette->Colours[i * 4] = static_cast<std::uint8_t>(i);
        palette->Colours[i * 4 + 1] = static_cast<std::uint8_t>(255 - i);
        palette->Colours[i * 4 + 2] = static_cast<std::uint8_t>(i * 3);
        palette->Colours[i * 4 + 3] = 255;
    }
    return palette;
}

// A source of seeded indices from 1 to 255, with index 0 in its top-left pixel when asked.
HdSource Source(const std::string& key, const std::string& name, std::int32_t width, std::int32_t height,
                std::int32_t frames, bool withIndexZero) {
    auto texture = std::make_shared<Formats::Texture>();
    texture->Name = name;
    texture->Width = width;
    texture->Height = height;
    texture->FrameCount = frames;
    Random random(1);
    for (std::int32_t i = 0; i < width * height * frames; ++i) {
        texture->Pixels.push_back(static_cast<std::uint8_t>(random.Next(1, 256)));
    }
    if (withIndexZero) {
        texture->Pixels[0] = 0;
    }
    return {3, name, key, texture, Palette(), 0, false};
}

class HdPipelineTests : public testing::Test {
protected:
    HdPipelineTests() : esrgan(Engine::Upscale::Tests::PlaceStandIn(tools.Path())) {}

    void Make(const std::vector<HdSource>& sources, UpscaleModel model = UpscaleModel::General,
              std::int32_t scale = 2, const CancellationToken& cancel = {}) {
        HdOptions options;
        options.model = model;
        options.scale = scale;
        HdGenerator::Make(esrgan, sources, work(), mod.Path(), manifest, options, progress, cancel);
    }
    std::string work() const { return mod / "work"; }

    static Qor::Tests::PilRgbaImage Read(const std::string& path) {
        Qor::Tests::PilRgbaImage image = Qor::Tests::ReadRgbaWithPil(path);
        EXPECT_TRUE(image.Ok) << path << ": " << image.Output;
        return image;
    }

    TempFolder tools;
    TempFolder mod;
    RealEsrgan esrgan;
    HdManifest manifest;
    HdProgress progress;
};

TEST_F(HdPipelineTests, FramesGoThroughTheWorkFolderWithTheirBorderAndLandAtTheChosenScale) {
    const HdSource wide = Source("00000000000000aa", "WIDE", 64, 32, 1, false);
    const HdSource animated = Source("00000000000000bb", "WAVES", 4, 2, 3, true);
    Make({wide, animated});

    // 64 x 32 goes to the tool as 80 x 48, comes back four times larger and lands twice as large.
    const Qor::Tests::PilRgbaImage in = Read(work() + "/in/00000000000000aa_0.png");
    EXPECT_EQ(in.Mode, "RGB");
    EXPECT_EQ(std::pair(in.Width, in.Height), std::pair(80, 48));
    const Qor::Tests::PilRgbaImage out = Read(work() + "/out/00000000000000aa_0.png");
    EXPECT_EQ(std::pair(out.Width, out.Height), std::pair(320, 192));
    const std::string wideFile = "textures/LEVEL3/WIDE@00000000000000aa.png";
    const Qor::Tests::PilRgbaImage made = Read(mod / wideFile);
    EXPECT_EQ(std::pair(made.Width, made.Height), std::pair(128, 64));
    EXPECT_EQ(made.Mode, "RGB");
    // The border repeats the opposite edge: the frame's top-left pixel shows at (8, 8), and again
    // just past the right and bottom edges.
    EXPECT_EQ(in.At(8, 8), in.At(72, 8));
    EXPECT_EQ(in.At(8, 8), in.At(8, 40));

    // Three frames: three frame files through the tool, one picture three frames tall.
    for (const char* frame : {"_0.png", "_1.png", "_2.png"}) {
        const Qor::Tests::PilRgbaImage file = Read(work() + "/in/00000000000000bb" + frame);
        EXPECT_EQ(std::pair(file.Width, file.Height), std::pair(20, 18)) << frame;
        EXPECT_TRUE(File::Exists(work() + "/out/00000000000000bb" + frame)) << frame;
    }
    const std::string wavesFile = "textures/LEVEL3/WAVES@00000000000000bb.png";
    const Qor::Tests::PilRgbaImage waves = Read(mod / wavesFile);
    EXPECT_EQ(std::pair(waves.Width, waves.Height), std::pair(8, 12));
    EXPECT_EQ(waves.Mode, "RGBA");
    EXPECT_EQ(waves.At(0, 0)[3], 0);   // index 0, cut to transparent
    EXPECT_EQ(waves.At(7, 11)[3], 255);
    // Frame 2's first pixel is the source's pixel 2 x 4 x 2 = 16, at row 2 x 2 x 2 = 8.
    const std::uint8_t i = animated.image->Pixels[16];
    EXPECT_EQ(waves.At(0, 8), (std::vector<std::uint8_t>{i, static_cast<std::uint8_t>(255 - i),
                                                         static_cast<std::uint8_t>(i * 3), 255}));

    ASSERT_EQ(manifest.entries.Count(), 2);
    EXPECT_EQ(manifest.entries.At(wide.key), (HdManifest::Entry{wide.key, 3, "WIDE", 64, 32, 1, wideFile}));
    EXPECT_EQ(manifest.entries.At(animated.key), (HdManifest::Entry{animated.key, 3, "WAVES", 4, 2, 3, wavesFile}));
    EXPECT_EQ(progress.Snapshot(), (HdProgress::Record{HdPhase::Saving, 2, 2, ""}));
    const std::vector<std::string> starts = Engine::Upscale::Tests::Starts(tools.Path());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].find(" -s 4 "), std::string::npos) << starts[0];
}

TEST_F(HdPipelineTests, AToolPictureOfTheWrongSizeLeavesTheManifestAsItWas) {
    manifest.entries.GetOrAdd("00000000000000ff") = {"00000000000000ff", 4, "OLD", 2, 2, 1, "textures/LEVEL4/OLD.png"};
    const HdManifest before = manifest;
    Engine::Upscale::Tests::WriteMode(tools.Path(), "wrongsize=1");
    try {
        // The first picture in name order comes back five times larger.
        Make({Source("00000000000000aa", "WIDE", 64, 32, 1, false), Source("00000000000000bb", "SMALL", 2, 2, 1, true)});
        ADD_FAILURE() << "the wrong size was taken";
    } catch (const InvalidDataException& error) {
        EXPECT_STREQ(error.what(), "WIDE: the upscaler made 400 x 240");
    }
    EXPECT_EQ(manifest.entries.Count(), 1);
    EXPECT_EQ(manifest.entries.At("00000000000000ff"), before.entries.At("00000000000000ff"));
}

TEST_F(HdPipelineTests, ACancelBeforeTheExportNeverStartsTheTool) {
    const CancellationToken cancel = CancellationToken::Create();
    cancel.Cancel();
    EXPECT_THROW(Make({Source("00000000000000aa", "WIDE", 8, 8, 1, false)}, UpscaleModel::General, 2, cancel),
                 OperationCanceledException);
    EXPECT_TRUE(Engine::Upscale::Tests::Starts(tools.Path()).empty());
    EXPECT_TRUE(Directory::GetFiles(work() + "/in").empty());
    EXPECT_EQ(manifest.entries.Count(), 0);
}

TEST_F(HdPipelineTests, ACancelDuringTheExportStopsItAndNeverStartsTheTool) {
    std::vector<HdSource> sources;
    for (int i = 0; i < 300; ++i) {
        sources.push_back(Source(fmt::format("{:016x}", i), fmt::format("T{}", i), 64, 64, 1, false));
    }
    const CancellationToken cancel = CancellationToken::Create();
    // Sets the flag as soon as the first exported frame is counted; however late the flag is
    // seen, the test after the export loop comes before the tool.
    std::thread watcher([this, &cancel] {
        WaitUntil([this] {
            const HdProgress::Record record = progress.Snapshot();
            return record.phase == HdPhase::Exporting && record.done > 0;
        });
        cancel.Cancel();
    });
    EXPECT_THROW(Make(sources, UpscaleModel::General, 2, cancel), OperationCanceledException);
    watcher.join();
    EXPECT_TRUE(Engine::Upscale::Tests::Starts(tools.Path()).empty());
    EXPECT_EQ(progress.Snapshot().phase, HdPhase::Exporting);
    EXPECT_EQ(manifest.entries.Count(), 0);
}

} // namespace
} // namespace Qor::Game::HdTextures::Tests
