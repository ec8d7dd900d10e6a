// The demo campaign's data folder read back through the game's own readers: the archives, the
// fonts, the pictures, the sounds, the fall's models and every level, whose arenas must pass the
// collision tree check; and the generator's output is the same for the same seed.

#include "formats/geometry/Model.h"
#include "formats/geometry/ModelAnimation.h"
#include "formats/geometry/Mto.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/levels/Cmi.h"
#include "formats/media/Flc.h"
#include "formats/levels/Dti.h"
#include "formats/media/Sni.h"
#include "formats/media/Wave.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Font.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/Palette.h"
#include "formats/pictures/SpriteAnimation.h"
#include "formats/pictures/Texture.h"
#include "game/player/YeltSprite.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "tools/authoring/level/BspCheck.h"

#include "DemoData.h"

#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace Qor {
namespace {

namespace fs = std::filesystem;

// The level numbers as they stand in folder and file names; the tests loop over them, so a level
// added to the demo must be added here.
constexpr std::array<std::int32_t, 6> Levels = {3, 4, 5, 6, 7, 8};
// Used in two ways: as the expected size of the bare palette entries, and as the argument that
// Texture::Read takes for the full-screen and loading pictures.
constexpr std::int32_t PictureRgbSize = 768;

// Every file below the folder with its bytes, by relative name.
std::map<std::string, std::vector<std::uint8_t>> FilesOf(const std::string& folder) {
    // An ordered map keyed by relative path, so that two folders can be compared with one ==,
    // names and bytes together, wherever the folders lie.
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders themselves are passed over, so an empty one makes no difference to the
        // comparison.
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = Tests::ReadFile(entry.path().string());
        }
    }
    return files;
}

std::string LevelFile(std::int32_t level, std::string_view suffix) {
    // Level 3 with suffix "S.MTI" gives TRAVERSE/LEVEL3/LEVEL3S.MTI below the demo folder.
    return Tests::DemoFile(fmt::format("TRAVERSE/LEVEL{}/LEVEL{}{}", level, level, suffix));
}

void ExpectWave(const Formats::ByteVector& bytes, const std::string& name) {
    const auto pcm = Formats::Wave::Parse(bytes);
    // The fatal assertion leaves this helper alone; the calling test goes on to its next sound.
    ASSERT_TRUE(pcm.has_value()) << name;
}

void ExpectSoundArchive(const std::string& path) {
    const auto archive = Formats::Sni::Load(path);
    // Checked on its own, because the loop below would pass an archive without entries.
    EXPECT_FALSE(archive->Entries().empty()) << path;
    for (const auto& entry : archive->Entries()) {
        ExpectWave(archive->GetBytes(entry), path + ": " + entry.Name);
    }
}

// Three copies are compared: the shared folder from the set-up test, a fresh run with the same
// seed and a run with another seed.
TEST(DemoCampaignTests, GeneratorWritesTheSameBytesForTheSameSeedAndOtherLevelsForAnother) {
    const Tests::TempFolder tree;
    // Both runs must succeed before their folders are read, or the comparisons would be about
    // half-written trees.
    ASSERT_EQ(Tests::RunTool(QOR_DEMO_DATA_PROGRAM, {tree / "same", "--seed=1"}), 0);
    ASSERT_EQ(Tests::RunTool(QOR_DEMO_DATA_PROGRAM, {tree / "other", "--seed=2"}), 0);
    const auto shared = FilesOf(Tests::DemoDataFolder());
    const auto same = FilesOf(tree / "same");
    const auto other = FilesOf(tree / "other");
    EXPECT_EQ(same, shared) << "the set-up test writes the default seed, 1";
    std::size_t bytes = 0;
    for (const auto& [name, data] : same) {
        bytes += data.size();
    }
    // Keeps the whole demo below 100 million bytes, summed over the files of one run.
    EXPECT_LT(bytes, 100u * 1000 * 1000);
    // Another seed may change contents but not the number of files. Fatal, since the lookups below
    // expect the same names in both maps.
    ASSERT_EQ(other.size(), same.size());
    for (const std::int32_t level : Levels) {
        const std::string arenas = fmt::format("TRAVERSE/LEVEL{}/LEVEL{}O.MTO", level, level);
        // The arenas are what must differ between seeds; nothing is asked of the other files,
        // which may be equal. at() throws if a level's file is missing from either run.
        EXPECT_NE(other.at(arenas), same.at(arenas)) << arenas;
    }
}

// One command line for the generator, without the program itself; Message need only occur
// somewhere in the output.
struct ArgumentCase {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Message;
};

TEST(DemoCampaignTests, GeneratorRefusesWhatItCannotDoAndSaysWhy) {
    const Tests::TempFolder tree;
    // An ordinary file in the place where the last case asks for a folder. That case fails while
    // running and exits with 1, while the bad command lines exit with 2.
    Tests::WriteFile(tree / "file", {1});
    const std::vector<ArgumentCase> cases = {
        {{}, 2, "Usage: qor-demo-data DIR [--seed=N]"},
        {{tree / "a", "--seed=x"}, 2, "--seed=x: not a whole number"},
        {{tree / "a", "--seed="}, 2, "--seed=: not a whole number"},
        {{tree / "a", "--seed=99999999999999999999999"}, 2, "not a whole number"},
        {{tree / "a", "--fast"}, 2, "Unknown argument --fast"},
        {{tree / "a", tree / "b"}, 2, "Unknown argument " + (tree / "b")},
        // A file where the folder should be.
        {{tree / "file"}, 1, tree / "file"},
    };
    for (const ArgumentCase& c : cases) {
        // The program has to be the first word, with the case's arguments behind it; the first
        // case adds none and so gets the usage text.
        std::vector<std::string> words = {QOR_DEMO_DATA_PROGRAM};
        words.insert(words.end(), c.Arguments.begin(), c.Arguments.end());
        const Tests::ToolRun run = Tests::RunTool(words);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Output;
        EXPECT_NE(run.Output.find(c.Message), std::string::npos) << run.Output;
    }
}

TEST(DemoCampaignTests, SpriteArchiveHoldsEveryAnimationOfThePlayerAndTheHud) {
    const auto sprites = Formats::Bni::Load(Tests::DemoFile("TRAVERSE/TRAVSPRT.BNI"));
    // A set, because the names gathered below may repeat one another or these. Taking the rest
    // from YeltSprite's own tables means that an animation added to the game fails here until the
    // demo has it.
    std::set<std::string> names = {"K_CHUTEC", "K_MUZZF", "K_SURF", "K_SURFJ", "K_TAKEOF",
                                   "PICKUPS",  "CROSS",   "SNIPERGA", "BOMBTARG"};
    for (const auto& entry : Game::Yelt::YeltSprite::StateAnimations()) {
        names.insert(entry.second.Name);
    }
    for (const std::string& name : Game::Yelt::YeltSprite::RideAnimations()) {
        names.insert(name);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Fatal, so the first missing name ends the test; the trace above says which it was.
        ASSERT_TRUE(sprites->Contains(name));
        const auto animation = sprites->GetSpriteAnimation(name);
        ASSERT_GT(animation->FrameCount(), 0u);
        for (std::uint32_t f = 0; f < animation->FrameCount(); ++f) {
            const auto& pixels = animation->GetFrame(static_cast<std::int32_t>(f)).Texture->Pixels;
            // Pixel 0 counts as blank, so a frame of the right size with nothing drawn in it
            // fails.
            EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](auto p) { return p != 0; }), 0) << f;
        }
    }
    // These are read as single textures through GetTexture, not as animations.
    for (const std::string name : {"SC_STAT", "SC_BSTAT", "SKULL", "SNIP_TXT", "SNIP_RNG", "SNIP_WEP", "SNIP_W1"}) {
        EXPECT_GT(sprites->GetTexture(name)->Width, 0) << name;
    }
}

TEST(DemoCampaignTests, FontsHoldEveryPrintableGlyphOverTheSystemPalette) {
    const auto fonts = Formats::Fti::Load(Tests::DemoFile("MISC/QORFONT.FTI"));
    ASSERT_EQ(fonts->GetBytes("SYS_PAL").size(), static_cast<std::size_t>(PictureRgbSize));
    for (const std::string name : {"FONTBIG", "FONTSML"}) {
        SCOPED_TRACE(name);
        const auto font = Formats::Font::Read(fonts->GetBytes(name), 6);
        // Codes 32 to 126, 95 glyphs; 127 is left out.
        for (int c = 32; c < 127; ++c) {
            const auto& glyph = font->Glyphs[static_cast<std::size_t>(c)];
            ASSERT_TRUE(glyph.Present) << static_cast<char>(c);
            const bool inked = std::any_of(glyph.Pixels.begin(), glyph.Pixels.end(), [](auto p) { return p != 0; });
            // The space must be present but blank, and the other 94 must have ink. A glyph that is
            // missing altogether has already ended the test above.
            EXPECT_EQ(inked, c != ' ') << static_cast<char>(c);
        }
        // Letters of one font share their rows, so that a line of text keeps one baseline.
        EXPECT_EQ(font->Glyphs['A'].Ascent, font->Glyphs['g'].Ascent);
        // Eight characters against four: the longer text must measure wider, which fails if the
        // glyphs carry no width.
        EXPECT_GT(Formats::Font::TextWidth(*font, "New Game"), Formats::Font::TextWidth(*font, "Quit"));
    }
    // The record starts after four bytes, as in the entries that SpriteEntry writes.
    const auto arrow = Formats::SpriteAnimation::Create(
        "ARROW", std::make_shared<const Formats::ByteVector>(fonts->GetBytes("ARROW")), 4);
    EXPECT_EQ(arrow->FrameCount(), 1u);
    ExpectWave(fonts->GetBytes("SND_PUSH"), "SND_PUSH");
}

TEST(DemoCampaignTests, MenuPicturesAndSoundsReadBack) {
    const auto options = Formats::Bni::Load(Tests::DemoFile("MISC/OPTIONS.BNI"));
    // The picture is unpacked from the archive's raw bytes; the movie test reads the same entry as
    // the title movie's expected last frame.
    const auto picture = Formats::Texture::Read("QOROPT", options->GetBytes("QOROPT"), PictureRgbSize);
    EXPECT_EQ(picture->Width, 640);
    EXPECT_EQ(picture->Height, 480);
    ExpectWave(options->GetBytes("MAINSONG"), "MAINSONG");
    ExpectSoundArchive(Tests::DemoFile("MISC/QORSOUND.SNI"));
    ExpectSoundArchive(Tests::DemoFile("TRAVERSE/TRAVERSE.SNI"));
    for (const std::int32_t level : Levels) {
        const std::string name = fmt::format("MISC/LOAD_{}.LBB", level);
        // Loading pictures are files of their own, so their bytes go straight to the reader
        // without an archive in between.
        const auto loading = Formats::Texture::Read(name, File::ReadAllBytes(Tests::DemoFile(name)), PictureRgbSize);
        // The loading screen draws it at its own size from the menu canvas's (200, 25), above
        // its message at y 260.
        EXPECT_EQ(loading->Width, 200) << name;
        // From y 25 a height of 230 ends at 255, five rows above the message. A taller picture
        // would run into it.
        EXPECT_EQ(loading->Height, 230) << name;
    }
}

TEST(DemoCampaignTests, FallModelsAnimationsAndPicturesReadBack) {
    const auto fall = Formats::Bni::Load(Tests::DemoFile("FALL3D/FALL3D.BNI"));
    // Models and animations are read in place, from the archive's whole byte block at the offset
    // that the index finds for their name.
    const auto& index = fall->Index();
    // The fall reads these by name as multi-part models, without a flag word; the rest carry one.
    for (const std::string name : {"YELT", "ZIBBO", "CHUTE", "MISSILE", "SW_DUMMY"}) {
        const auto model = Formats::Model::Read(name, *index->Bytes(), index->Find(name).Offset, true);
        EXPECT_FALSE(model->Parts.empty()) << name;
    }
    for (const std::string name : {"EXPLODE", "SW_H25", "SW_HBOMB"}) {
        const auto model = Formats::Model::Read(name, *index->Bytes(), index->Find(name).Offset);
        EXPECT_FALSE(model->Parts.empty()) << name;
    }
    for (const std::string name : {"YELTANIM", "YELT_HIT", "ZIBBOANM"}) {
        const auto animation = Formats::ModelAnimation::Read(name, index->Bytes(), index->Find(name).Offset);
        // A single frame would parse as well but show no movement, so at least two are asked for.
        EXPECT_GT(animation->FrameCount, 1) << name;
    }
    // The fall counts its pictures from 1 to 5, apart from the level numbers 3 to 8; for n = 1 the
    // loop reads FALLP1, LEVEL1 and FALL3D_1.MTI.
    for (std::int32_t n = 1; n <= 5; ++n) {
        EXPECT_EQ(fall->GetBytes(fmt::format("FALLP{}", n)).size(), static_cast<std::size_t>(PictureRgbSize));
        EXPECT_EQ(fall->GetTexture(fmt::format("LEVEL{}", n))->Width, 1024);
        const auto textures = Formats::TextureArchive::Load(Tests::DemoFile(fmt::format("FALL3D/FALL3D_{}.MTI", n)), true);
        EXPECT_TRUE(textures->Textures.ContainsKey("SKIN"));
    }
    ExpectSoundArchive(Tests::DemoFile("FALL3D/FALL3D.SNI"));
}

TEST(DemoCampaignTests, StreamRideModelsAnimationsAndSoundsReadBack) {
    const auto stream = Formats::Bni::Load(Tests::DemoFile("STREAM/STREAM.BNI"));
    const auto& index = stream->Index();
    // Each model with the animation that moves it. The animation names follow no common rule
    // (YELTANIM, but SWHANM), so they are written out rather than built from the model's name.
    const std::vector<std::pair<std::string, std::string>> riders = {
        {"YELT", "YELTANIM"}, {"ZIBBO", "ZIBBOANIM"}, {"SWH150", "SWHANM"}, {"PELMA", "PELMANIM"}};
    for (const auto& [model, animation] : riders) {
        // The last argument true reads a multi-part model without a flag word, as for the riders
        // of the fall.
        EXPECT_FALSE(Formats::Model::Read(model, *index->Bytes(), index->Find(model).Offset, true)->Parts.empty()) << model;
        EXPECT_GT(Formats::ModelAnimation::Read(animation, index->Bytes(), index->Find(animation).Offset)->FrameCount, 1)
            << animation;
    }
    EXPECT_EQ(stream->GetBytes("PAL").size(), static_cast<std::size_t>(PictureRgbSize));
    EXPECT_GT(stream->GetTexture("BG")->Width, 0);
    for (const std::string name : {"WIND", "HITSIDE", "APPLE", "RESCUE", "HURT1", "HURT7"}) {
        ExpectWave(stream->GetBytes(name), name);
    }
    const auto textures = Formats::TextureArchive::Load(Tests::DemoFile("STREAM/STREAM.MTI"), true);
    EXPECT_TRUE(textures->Textures.ContainsKey("SKIN"));
}

TEST(DemoCampaignTests, BriefingPagesAndTextsReadBack) {
    const auto stats = Formats::Bni::Load(Tests::DemoFile("MISC/STATS.BNI"));
    const auto fonts = Formats::Fti::Load(Tests::DemoFile("MISC/QORFONT.FTI"));
    // For n = 1 this asks for the picture L1_MAP in the statistics archive and for the texts
    // BRIEF1 and DEB1S in the font archive. Both archives have to hold the whole series from 1 to
    // 6.
    for (std::int32_t n = 1; n <= 6; ++n) {
        const std::string map = fmt::format("L{}_MAP", n);
        EXPECT_EQ(Formats::Texture::Read(map, stats->GetBytes(map), PictureRgbSize)->Width, 640) << map;
        EXPECT_FALSE(fonts->GetText(fmt::format("BRIEF{}", n)).empty()) << n;
        EXPECT_FALSE(fonts->GetText(fmt::format("DEB{}S", n)).empty()) << n;
    }
    for (const std::string name : {"DEBTOP", "DEBBOT", "ST_SCR", "SV_TITLE", "ABORT2", "ABORT3"}) {
        EXPECT_FALSE(fonts->GetText(name).empty()) << name;
    }
    ExpectWave(stats->GetBytes("TELETYPE"), "TELETYPE");
}

TEST(DemoCampaignTests, MoviesPlayToTheirLastFrameAndTheTitleMovieEndsOnTheOptionsPicture) {
    for (const std::string name : {"MISC/FLIC/QOR12.FLC", "MISC/FLIC/QOREND.FLC"}) {
        SCOPED_TRACE(name);
        const auto movie = Formats::Flc::Open(Tests::DemoFile(name));
        EXPECT_EQ(movie->Width(), 640);
        EXPECT_GT(movie->FrameCount(), 30);
        // The body is empty because NextFrame does the decoding; the loop ends when it returns
        // false.
        while (movie->NextFrame()) {
        }
        // A movie that stops early leaves the loop as well, but with fewer frames decoded than it
        // announces.
        EXPECT_EQ(movie->FramesDecoded(), movie->FrameCount());
        if (name == "MISC/FLIC/QOR12.FLC") {
            const auto options = Formats::Bni::Load(Tests::DemoFile("MISC/OPTIONS.BNI"));
            const auto picture = Formats::Texture::Read("QOROPT", options->GetBytes("QOROPT"), PictureRgbSize);
            // Taken after the loop, when the movie still holds its last decoded picture. The span
            // must not be used after the movie is gone.
            const Formats::ByteSpan last = movie->Frame();
            // The form with both ends also compares the lengths, so a shorter frame fails instead
            // of matching a part. Pixel bytes are compared, not palettes.
            EXPECT_TRUE(std::equal(last.begin(), last.end(), picture->Pixels.begin(), picture->Pixels.end()));
        }
    }
    const auto finish = Formats::Bni::Load(Tests::DemoFile("MISC/FINISH.BNI"));
    for (const std::string name : {"DOGSHIP", "DROP", "FLYBY", "EXPLODE1", "ENDEXP"}) {
        ExpectWave(finish->GetBytes(name), name);
    }
}

TEST(DemoCampaignTests, EveryLevelReadsBackShapedLikeALevelAndItsArenasPassTheTreeCheck) {
    for (const std::int32_t level : Levels) {
        SCOPED_TRACE(level);
        const auto description = Formats::Dti::Read(LevelFile(level, ".DTI"));
        // Fatal, because the next line reads through Sky.
        ASSERT_TRUE(description->Sky);
        EXPECT_GT(description->Sky->Width, 1000);
        const auto textures = Formats::TextureArchive::Load(LevelFile(level, "S.MTI"), true);
        const auto arenas = Formats::Mto::Load(LevelFile(level, "O.MTO"));
        // Summed over the arenas of one level and started afresh for the next.
        std::size_t triangles = 0;
        ASSERT_FALSE(description->ArenaInfos.empty());
        for (const auto& info : description->ArenaInfos) {
            const auto arena = arenas->GetArena(info.Name);
            ASSERT_TRUE(arena) << info.Name;
            triangles += static_cast<std::size_t>(arena->TriangleCount());
            EXPECT_EQ(arena->PaletteRgb.size(), 336u);
            for (const std::string& material : arena->Materials) {
                // The level's own texture archive must hold each material its arenas name.
                EXPECT_TRUE(textures->Textures.ContainsKey(material)) << material;
            }
            for (std::int32_t t = 0; t < arena->TriangleCount(); ++t) {
                // Fatal, so an arena with many marked triangles gives one message instead of
                // thousands.
                ASSERT_FALSE(arena->IsTriangleMarked(t)) << t;
            }
            // The check from the authoring tools, Authoring::BspCheck, with a result object;
            // Tests::BspCheck is a separate class that returns a list of texts.
            const Authoring::BspCheckResult check = Authoring::BspCheck::Check(*arena);
            EXPECT_TRUE(check.Passed()) << check.Describe();
        }
        // The bounds hold for the level's total, both ends included, and not for a single arena.
        EXPECT_GE(triangles, 15000u);
        EXPECT_LE(triangles, 40000u);
        const auto scripts = Formats::Cmi::Load(LevelFile(level, ".CMI"));
        EXPECT_EQ(scripts->MusicTracks.Count(), 1);
        // A level has two sound archives beside its other files, told apart by the suffixes S and
        // O.
        ExpectSoundArchive(LevelFile(level, "S.SNI"));
        ExpectSoundArchive(LevelFile(level, "O.SNI"));
    }
}

} // namespace
} // namespace Qor
