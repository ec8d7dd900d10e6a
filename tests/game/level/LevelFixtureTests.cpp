// The tiny-level fixture's files read back with the game's own readers, so that later level
// tests can rely on what the builder writes.

#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/media/Sni.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/PalettedPicture.h"
#include "formats/pictures/SpriteAnimation.h"
#include "runtime/io/File.h"

#include "tools/authoring/levels/CmiWriter.h"
#include "fixtures/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Game::Level {
namespace {

namespace Files = Formats::GameFiles;
using Names = std::vector<std::string>;

// Level number 3 is the tiny level's own number, so the file names, the loading picture and the
// resolver tests that load this level have to use the same one. The sizes and counts checked here
// are what the builder writes, so a change to the builder must be matched here.
TEST(LevelFixtureTests, TheTinyLevelsFilesAreFoundByTheGamesNames) {
    Tests::DataFolderBuilder builder;
    builder.Level(Tests::DataFolderBuilder::TinyLevel());
    const Formats::QorData data(builder.Root());
    EXPECT_TRUE(Formats::QorData::HoldsGameData(builder.Root()));
    for (const auto suffix : {Files::LevelDescriptionSuffix, Files::LevelArenasSuffix, Files::LevelTexturesSuffix,
                              Files::LevelSoundsSuffix, Files::LevelObjectsSuffix, Files::LevelScriptsSuffix}) {
        EXPECT_TRUE(File::Exists(data.GetPath(Files::LevelFile(3, suffix)))) << suffix;
    }
    EXPECT_EQ(Files::LevelFile(3, Files::LevelArenasSuffix), "TRAVERSE/LEVEL3/LEVEL3O.MTO");

    auto picture = Formats::PalettedPicture::Read("LOAD_3", data.ReadAllBytes(fmt::format(fmt::runtime(Files::LoadingPicture), 3)));
    EXPECT_EQ(picture.Texture->Width, 4);
    EXPECT_EQ(picture.Texture->Height, 2);

    auto sprites = Formats::Bni::Load(data.GetPath(Files::SpriteArchive));
    // Asserted rather than expected, because the next line dereferences the result and a null
    // would crash the test program instead of failing one test.
    ASSERT_TRUE(sprites->GetSpriteAnimation("K_TAKEOF"));
    EXPECT_EQ(sprites->GetSpriteAnimation("K_TAKEOF")->FrameCount(), 4u);
    EXPECT_EQ(sprites->GetTexture("SC_STAT")->Width, 4);
    EXPECT_TRUE(sprites->GetSpriteAnimation("YELT")) << "the archive's own entries stay";

    auto shared = Formats::Sni::Load(data.GetPath(Files::SharedSoundArchive));
    ASSERT_EQ(shared->Entries().size(), 1u);
    EXPECT_TRUE(shared->IsWave(shared->Entries()[0]));
}

// Writes a release-layout container with CmiWriter and reads it back with Cmi. Each list pairs a
// filled entry with an empty one where it can, so both the stored and the absent case are covered.
TEST(LevelFixtureTests, ReleaseScriptContainersReadBack) {
    Authoring::ModelFixture model;
    model.FlagWord = 0;
    model.Materials = {"SKIN"};
    model.Parts.push_back({"BODY", {}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Authoring::TriangleFixture{0, 1, 2}}, {}});
    Authoring::CmiFile file;
    file.ObjectScripts = {{"HALL$GUARD", {1, 2, 3}}, {"HALL$DOOR", {}}};
    file.Templates = {{"GUARD", model}, {"GHOST", std::nullopt}};
    file.SpawnScripts = {{"HALL$BAT", {4, 5}}};
    file.Arenas = {{"HALL", "TUNE1", {6, 7, 8}}, {"YARD", "", {}}};
    const Authoring::Bytes bytes = Authoring::BuildCmi(file);
    Formats::Cmi cmi(std::make_shared<const Formats::ByteVector>(bytes), Formats::Cmi::ReleaseLayout);

    // Script tables hold positions into the container, so a script is recognised by its first
    // byte: HALL$GUARD is written as 1, 2, 3 and its position must lead to 1. A position outside
    // the file makes at() throw, also a negative one, which the cast turns into a huge index.
    const auto at = [&](std::int32_t position) { return bytes.at(static_cast<std::size_t>(position)); };
    ASSERT_NE(cmi.ObjectScripts.At("HALL$GUARD"), 0);
    EXPECT_EQ(at(cmi.ObjectScripts.At("HALL$GUARD")), 1);
    // Position 0 stands for an empty script, which is why HALL$GUARD is first checked to be
    // non-zero.
    EXPECT_EQ(cmi.ObjectScripts.At("HALL$DOOR"), 0);
    EXPECT_EQ(at(cmi.SpawnScripts.At("HALL$BAT")), 4);
    EXPECT_EQ(at(cmi.ArenaScripts.At("HALL")), 6);
    EXPECT_EQ(cmi.ArenaScripts.At("YARD"), 0);
    EXPECT_EQ(cmi.MusicTracks.At("HALL"), "TUNE1");
    EXPECT_EQ(cmi.MusicTracks.At("YARD"), "");
    ASSERT_TRUE(cmi.Model("GUARD"));
    EXPECT_EQ(cmi.Model("GUARD")->Materials, (Names{"SKIN"}));
    // A template written without a model keeps its name but gives null.
    EXPECT_EQ(cmi.Model("GHOST"), nullptr);
    // Five scripts are written and two are empty; the count matches the three with bytes:
    // HALL$GUARD, HALL$BAT and HALL.
    EXPECT_EQ(cmi.EntryPoints.size(), 3u);
}

} // namespace
} // namespace Qor::Game::Level
