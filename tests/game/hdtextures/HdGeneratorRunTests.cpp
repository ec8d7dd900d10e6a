// Whole runs of the generator over the campaign fixture with the stand-in upscaler, which
// enlarges with nearest-neighbour pixels: what the first run makes and reports, the made pictures
// as Pillow reads them, and what later runs make, keep and delete.

#include "HdFixture.h"

#include "formats/data/GameFiles.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"
#include "game/audio/SoundBank.h"
#include "game/level/LevelData.h"
#include "game/assets/AssetSources.h"
#include "game/mods/ContentKey.h"
#include "game/mods/ModFiles.h"
#include "game/mods/ModImages.h"
#include "game/mods/ModInfo.h"
#include "runtime/core/Exceptions.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/File.h"

#include "fixtures/PilImage.h"
#include "fixtures/RecordingWriter.h"

#include <fmt/format.h>

#include <regex>
#include <set>
#include <unordered_map>

namespace Qor::Game::HdTextures::Tests {
namespace {

using SourceMap = std::unordered_map<std::string, HdSource>;

// A null keys pointer adds the pictures to the map only. The set receives a key even when the map
// already has it, so a level's set also holds pictures that an earlier level listed first.
void AddAll(SourceMap& map, std::set<std::string>* keys, const std::vector<HdSource>& list) {
    for (const HdSource& source : list) {
        // emplace leaves an existing key alone, so the first source listed for a key is the one
        // later checks compare with, including its name and level.
        map.emplace(source.key, source);
        if (keys) {
            keys->insert(source.key);
        }
    }
}

// Every picture of the campaign as the asset lists give it, by content key, and the keys of each level.
struct CampaignSources {
    // One source per content key, so its size is the number of pictures a full run has to make.
    SourceMap byKey;
    // The distinct keys of one level across textures, sprite frames and HUD images. The sets of
    // two levels may overlap, so their sizes can add up to more than byKey holds.
    std::map<std::int32_t, std::set<std::string>> levelKeys;

    // The campaign is read once, on the first call, and the same constant object serves every
    // later test in the process.
    static const CampaignSources& Get() {
        static const CampaignSources sources = [] {
            CampaignSources made;
            const Formats::QorData data(HdCampaignFolder().Root());
            const auto traverse = Formats::Bni::Load(data.GetPath(Formats::GameFiles::SpriteArchive));
            for (const std::int32_t number : Qor::Tests::CampaignLevels) {
                Level::LevelData level(data, number);
                const auto scripts = Formats::Cmi::Load(data.GetPath(
                    Formats::GameFiles::LevelFile(number, Formats::GameFiles::LevelScriptsSuffix)));
                // The bank is captured by reference in the lambda below, so it has to stay alive
                // until YeltSpriteFrames has returned.
                const auto bank = Audio::SoundBank::LoadWithSounds(data, number, {});
                // All three lists of a level go into this one set, so a key that appears in two of
                // them counts once, as the level's report line is expected to count it.
                std::set<std::string>& keys = made.levelKeys[number];
                AddAll(made.byKey, &keys, Mods::AssetSources::LevelTextures(level, *scripts));
                AddAll(made.byKey, &keys,
                       Mods::AssetSources::YeltSpriteFrames(
                           level, *traverse, [&bank](const std::string& name) { return bank->GetSpriteAnimation(name); }));
                AddAll(made.byKey, &keys, Mods::AssetSources::HudImages(level, *traverse));
            }
            // These images belong to no level, hence the null: they count towards the total made
            // but towards no LEVEL line.
            AddAll(made.byKey, nullptr, Mods::AssetSources::GameImages(data, 1));
            return made;
        }();
        return sources;
    }
};

// Both counts stay at -1 when the text does not have the expected form, a value no real count can
// equal, so a changed summary fails the comparisons instead of passing as 0.
struct Summary {
    std::int64_t made = -1;
    std::int64_t inMod = -1;
};

Summary ParseSummary(const std::string& text) {
    std::smatch match;
    Summary summary;
    // regex_match needs the whole text to fit, so extra words before or after fail too. The
    // megabytes and seconds must be numbers, but their values are not kept because they differ
    // between runs and machines.
    if (std::regex_match(text, match, std::regex(R"((\d+) textures made, (\d+) in the mod, (\d+) MB on disk, (\d+) s)"))) {
        summary.made = std::stoll(match[1]);
        summary.inMod = std::stoll(match[2]);
    }
    return summary;
}

// The made picture of the entry read with Pillow: the source's size times the scale, every frame
// stacked; RGBA exactly when the source shows index 0; over each opaque pixel of a frame the colour
// of that pixel's palette entry (the stand-in enlarges by repeating pixels, and so the box means
// of the scaling down meet the colours exactly); and alpha 0 or 255 only for alpha mode 0.
void ExpectMadeFromItsSource(const std::string& modFolder, const HdManifest::Entry& entry, std::int32_t scale) {
    // A failed ASSERT in this helper returns from the helper only; the calling test goes on with
    // its next entry.
    const auto found = CampaignSources::Get().byKey.find(entry.Key);
    ASSERT_NE(found, CampaignSources::Get().byKey.end()) << entry.Name;
    const HdSource& source = found->second;
    const Formats::Texture& image = *source.image;
    // The level comes from the entry and the name, key and kind from the source, so the recorded
    // path must agree with both.
    EXPECT_EQ(entry.File, HdGenerator::MadePath(entry.Level, source.name, source.key, source.isImage));
    EXPECT_EQ(entry.Width, image.Width);
    EXPECT_EQ(entry.Height, image.Height);
    EXPECT_EQ(entry.Frames, image.FrameCount);

    const Qor::Tests::PilRgbaImage made = Qor::Tests::ReadRgbaWithPil(Path::Combine(modFolder, entry.File));
    ASSERT_TRUE(made.Ok) << made.Output;
    EXPECT_EQ(made.Format, "PNG");
    // For example, a 4 x 2 picture with 3 frames at scale 2 must be 8 wide and 2 x 2 x 3 = 12
    // high.
    ASSERT_EQ(made.Width, scale * image.Width) << entry.Name;
    ASSERT_EQ(made.Height, scale * image.Height * image.FrameCount) << entry.Name;
    // Searches the pixels of all frames: a single 0 in any frame gives the whole stacked picture
    // an alpha channel.
    const bool showsIndexZero = std::find(image.Pixels.begin(), image.Pixels.end(), 0) != image.Pixels.end();
    EXPECT_EQ(made.Mode, showsIndexZero ? "RGBA" : "RGB") << entry.Name;

    const auto& colours = source.palette->Colours;
    for (int y = 0; y < made.Height; ++y) {
        for (int x = 0; x < made.Width; ++x) {
            // Integer division leads back to the source pixel that was repeated. Frames lie one
            // after another in Pixels, so the row simply runs on into the next frame. With width
            // 4, height 4 and scale 2, the made pixel (5, 9) gives 4 x 4 + 2 = 18: row 4 is the
            // first row of the second frame, column 2.
            const std::size_t index = static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(image.Width) +
                                      static_cast<std::size_t>(x / scale);
            const std::uint8_t i = image.Pixels[index];
            const std::vector<std::uint8_t> pixel = made.At(x, y);
            // Where the source has index 0 the colour is not compared, only the alpha below.
            if (i != 0) {
                // A palette entry takes four bytes, of which the first three are compared: index
                // 10 reads bytes 40, 41 and 42.
                const std::vector<std::uint8_t> expected{colours[i * 4u], colours[i * 4u + 1], colours[i * 4u + 2]};
                ASSERT_EQ(std::vector<std::uint8_t>(pixel.begin(), pixel.begin() + 3), expected)
                    << entry.Name << " at " << x << ", " << y;
            }
            // Alpha mode 1 is the one value that may have levels between 0 and 255; for every
            // other mode a soft edge is a failure.
            if (source.alphaMode != 1) {
                ASSERT_TRUE(pixel[3] == 0 || pixel[3] == 255) << entry.Name << " at " << x << ", " << y;
            }
        }
    }
}

class HdGeneratorRunTests : public HdRunFixture {};

TEST_F(HdGeneratorRunTests, TheFirstRunMakesEveryPictureOnceReportsEachLevelAndWritesTheMod) {
    Qor::Tests::OutputCapture output;
    const std::string summary = Run(Options());

    const std::vector<std::string> lines = Qor::File::SplitLines(output.Out.Text);
    // The loop below uses the line number as an index into CampaignLevels, so a wrong count has to
    // stop the test here.
    ASSERT_EQ(lines.size(), 6u) << output.Out.Text;
    const std::regex levelLine(R"(LEVEL(\d): (\d+) textures, colour textures \d+ MB, HD \d+ MB)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, levelLine)) << lines[i];
        const std::int32_t level = Qor::Tests::CampaignLevels[i];
        EXPECT_EQ(std::stoi(match[1]), level);
        // The line counts a level's distinct keys whether or not an earlier level already had them
        // made.
        EXPECT_EQ(std::stoul(match[2]), CampaignSources::Get().levelKeys.at(level).size()) << lines[i];
    }
    EXPECT_EQ(output.Error.Text, "");

    const Summary counts = ParseSummary(summary);
    // The total is compared with the distinct keys of the whole campaign, game images included,
    // and not with the sum of the level lines, which counts shared pictures repeatedly.
    EXPECT_EQ(counts.made, static_cast<std::int64_t>(CampaignSources::Get().byKey.size())) << summary;
    EXPECT_EQ(counts.inMod, counts.made);
    EXPECT_EQ(progress.Snapshot(), (HdProgress::Record{HdPhase::Done, counts.made, counts.made, summary}));
    // One start of the tool covers all levels of the run.
    EXPECT_EQ(Records("start").size(), 1u);
    EXPECT_FALSE(Directory::Exists(WorkFolder()));

    const Mods::ModInfo info =
        Mods::ModInfo::Parse("hd-textures", File::ReadAllText(Path::Combine(ModFolder(), "mod.txt")));
    EXPECT_EQ(info.Name, "HD textures (Real-ESRGAN)");
    EXPECT_EQ(info.Author, "made on this computer");
    EXPECT_EQ(info.Description, "realesrgan-x4plus, 2x");
    EXPECT_EQ(info.Priority, -100);

    const std::shared_ptr<HdManifest> manifest = Manifest();
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->model, "realesrgan-x4plus");
    EXPECT_EQ(manifest->scale, 2);
    EXPECT_EQ(manifest->entries.Count(), counts.made);
    // A picture that several levels show is made once, under the first level of the scan; the
    // later levels' lines count it as well.
    const auto& levelKeys = CampaignSources::Get().levelKeys;
    // Counts the shared pictures that are textures, so the checks in the loop cannot pass merely
    // because the two levels have nothing in common.
    std::int32_t shared = 0;
    for (const std::string& key : levelKeys.at(4)) {
        if (levelKeys.at(3).contains(key)) {
            const HdManifest::Entry& entry = manifest->entries.At(key);
            EXPECT_EQ(entry.Level, 3) << entry.Name;
            EXPECT_TRUE(entry.File.find("/LEVEL3/") != std::string::npos) << entry.File;
            shared += CampaignSources::Get().byKey.at(key).isImage ? 0 : 1;
        }
    }
    EXPECT_GT(shared, 0) << "no texture of level 3 is shown in level 4 as well";
}

TEST_F(HdGeneratorRunTests, MadePicturesAreTheirFramesEnlargedWithTheirOwnColoursAndAlpha) {
    struct Row {
        UpscaleModel model;
        std::int32_t scale;
    };
    // General at scale 2: the tool makes four times larger and each 2 x 2 box becomes one pixel;
    // Anime at scale 4: the tool makes four times larger and no boxes are averaged.
    for (const Row row : {Row{UpscaleModel::General, 2}, Row{UpscaleModel::Anime, 4}}) {
        // A fresh folder for each row, so that the second row meets no manifest or pictures of the
        // first and makes everything itself.
        TempFolder own;
        HdProgress runProgress;
        HdGenerator::Run(*Data(), own.Path(), Options({3, 4, 5, 6, 7, 8}, row.model, row.scale), runProgress,
                         CancellationToken());
        const std::string modFolder = HdGenerator::ModFolder(own.Path());
        const std::shared_ptr<HdManifest> manifest = HdManifest::Load(modFolder);
        ASSERT_TRUE(manifest);
        // Without this count, the loop over the entries would also pass for a manifest that lacks
        // some pictures.
        ASSERT_EQ(manifest->entries.Count(), static_cast<std::int32_t>(CampaignSources::Get().byKey.size()));
        for (const auto& [key, entry] : manifest->entries) {
            ExpectMadeFromItsSource(modFolder, entry, row.scale);
        }
    }
}

TEST_F(HdGeneratorRunTests, ATextureWithAnOddNameLandsUnderItsSafeNameAndKeyAndModImagesFindsIt) {
    Run(Options({3}));
    const Formats::QorData data(HdCampaignFolder().Root());
    Level::LevelData level(data, 3);
    const Formats::Arena& hall = *level.Arenas[0];
    const std::shared_ptr<const Formats::Texture> odd = Mods::AssetSources::FindTexture(OddName, level.TextureArchivesFor(hall));
    ASSERT_TRUE(odd);
    // The key is worked out here from the texture and its arena's palette, independently of the
    // manifest, so the test checks the file name rather than repeating it.
    const std::string key = Mods::ContentKey(*odd, level.PaletteFor(hall)->Colours);
    // The safe name alone would not be unique: "ST 1.B" and "ST_1_B" both become ST_1_B. The key
    // after the "@" keeps such files apart.
    const std::string file = "textures/LEVEL3/ST_1_B@" + key + ".png";
    ASSERT_TRUE(File::Exists(Path::Combine(ModFolder(), file)));
    ASSERT_TRUE(Manifest()->entries.ContainsKey(key));
    EXPECT_EQ(Manifest()->entries.At(key).File, file);

    // The mod's images answer the texture by its content key with the made picture.
    const auto images = Mods::ModImages::Load({Mods::FolderFiles::Make(ModFolder())}, 3);
    // The lookup gets the original odd name, not the safe one, together with the pixels and
    // palette that the key is made from.
    const std::optional<Mods::ModImage> found =
        images->Find(Mods::ModImages::Kind::Textures, OddName, *odd, level.PaletteFor(hall)->Colours);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Width, 8);
    EXPECT_EQ(found->Height, 4);
    const Formats::Png::Image made = Formats::Png::Decode(File::ReadAllBytes(Path::Combine(ModFolder(), file)));
    EXPECT_EQ(found->Pixels, made.Pixels); // opaque, so premultiplying changes nothing

    // The next run finds it made.
    const std::int64_t written = File::GetLastWriteTime(Path::Combine(ModFolder(), file));
    // The count shows that nothing was reported as made, and the unchanged write time that the
    // file was not silently written again.
    EXPECT_EQ(ParseSummary(Run(Options({3}))).made, 0);
    EXPECT_EQ(File::GetLastWriteTime(Path::Combine(ModFolder(), file)), written);
}

TEST_F(HdGeneratorRunTests, ASecondRunWithTheSameOptionsMakesNothingAndNeverStartsTheTool) {
    Run(Options());
    // Taken after the first run, which may itself have fetched the tool; the server is shared by
    // the tests, so only the difference counts.
    const std::int32_t requests = ToolServer::Instance().Requests();
    const std::map<std::string, std::int64_t> before = ModFiles();
    const std::string summary = Run(Options());
    const Summary counts = ParseSummary(summary);
    EXPECT_EQ(counts.made, 0) << summary;
    EXPECT_EQ(counts.inMod, static_cast<std::int64_t>(CampaignSources::Get().byKey.size()));
    EXPECT_EQ(progress.Snapshot(), (HdProgress::Record{HdPhase::Done, 0, 0, summary}));
    // The single start is the one of the first run.
    EXPECT_EQ(Records("start").size(), 1u);
    EXPECT_EQ(ToolServer::Instance().Requests(), requests);
    std::map<std::string, std::int64_t> after = ModFiles();
    // Only the two files every run writes are new.
    for (const char* rewritten : {"manifest.txt", "mod.txt"}) {
        // Erasing a missing key does nothing, so the file's presence is checked first.
        EXPECT_TRUE(after.contains(rewritten));
        after.erase(rewritten);
    }
    std::map<std::string, std::int64_t> kept = before;
    kept.erase("manifest.txt");
    kept.erase("mod.txt");
    // Comparing the maps covers paths and write times at once: an added, deleted or rewritten file
    // makes them differ.
    EXPECT_EQ(after, kept);
}

TEST_F(HdGeneratorRunTests, APictureDeletedByHandIsTheOnlyOneMadeAgain) {
    Run(Options());
    // Copied by value, because the manifest loaded here is a temporary. The picture is one that
    // level 6 shows, though its entry may stand under an earlier level.
    const HdManifest::Entry victim = Manifest()->entries.At(*CampaignSources::Get().levelKeys.at(6).begin());
    File::Delete(Path::Combine(ModFolder(), victim.File));
    const std::map<std::string, std::int64_t> before = ModFiles();
    EXPECT_EQ(ParseSummary(Run(Options())).made, 1);
    // One start from each of the two runs.
    EXPECT_EQ(Records("start").size(), 2u);
    std::map<std::string, std::int64_t> after = ModFiles();
    ASSERT_TRUE(after.contains(victim.File));
    for (const auto& [file, time] : before) {
        if (file != "manifest.txt" && file != "mod.txt") {
            // at() throws for a file that is gone, so this also catches a picture the second run
            // deleted.
            EXPECT_EQ(after.at(file), time) << file;
        }
    }
    ExpectMadeFromItsSource(ModFolder(), Manifest()->entries.At(victim.Key), 2);
}

TEST_F(HdGeneratorRunTests, AnotherModelOrScaleDeletesAndRemakesEveryPicture) {
    struct Row {
        UpscaleModel model;
        std::int32_t scale;
        const char* description;
    };
    // Each row changes one option against the first run's General at scale 2: first the model
    // alone, then the scale alone.
    for (const Row row : {Row{UpscaleModel::Anime, 2, "realesr-animevideov3, 2x"},
                          Row{UpscaleModel::General, 4, "realesrgan-x4plus, 4x"}}) {
        TempFolder own;
        HdProgress runProgress;
        const auto run = [&](const HdOptions& options) {
            return HdGenerator::Run(*Data(), own.Path(), options, runProgress, CancellationToken());
        };
        run(Options());
        const std::string modFolder = HdGenerator::ModFolder(own.Path());
        const std::shared_ptr<HdManifest> first = HdManifest::Load(modFolder);
        // A picture of the first run that the next one would not make again under its name.
        File::WriteAllText(Path::Combine(modFolder, "textures/LEVEL3/stray@0000000000000000.png"), "x");
        // The stray gets an entry as well as a file, so to the next run it looks like a picture
        // the generator made earlier.
        first->entries.GetOrAdd("0000000000000000") = {"0000000000000000", 3, "stray", 1, 1, 1,
                                                       "textures/LEVEL3/stray@0000000000000000.png"};
        // Has to be on disk before the next run, which reads the manifest from the folder.
        first->Save(modFolder);

        const Summary counts = ParseSummary(run(Options({3, 4, 5, 6, 7, 8}, row.model, row.scale)));
        // One less than the first manifest, since the stray was added to it by hand and has no
        // source in the campaign.
        EXPECT_EQ(counts.made, first->entries.Count() - 1) << row.description;
        EXPECT_EQ(counts.inMod, counts.made);
        EXPECT_FALSE(File::Exists(Path::Combine(modFolder, "textures/LEVEL3/stray@0000000000000000.png")));
        const std::shared_ptr<HdManifest> second = HdManifest::Load(modFolder);
        EXPECT_EQ(second->model, Engine::Upscale::RealEsrgan::ModelName(row.model));
        EXPECT_EQ(second->scale, row.scale);
        for (const auto& [key, entry] : second->entries) {
            // Neither model nor scale is part of a made file's path, so an old picture would sit
            // under the same name; at scale 4 the size check tells it from a new one.
            ExpectMadeFromItsSource(modFolder, entry, row.scale);
        }
        const Mods::ModInfo info =
            Mods::ModInfo::Parse("hd-textures", File::ReadAllText(Path::Combine(modFolder, "mod.txt")));
        EXPECT_EQ(info.Description, row.description);
    }
}

TEST_F(HdGeneratorRunTests, ARunOverFewerLevelsKeepsTheOtherLevelsPicturesAndEntries) {
    Run(Options());
    const std::shared_ptr<HdManifest> before = Manifest();
    const std::map<std::string, std::int64_t> files = ModFiles();
    // Level 3 is not scanned next: its missing picture, which level 5 does not show, stays
    // missing, and its entry stays.
    const auto& levelKeys = CampaignSources::Get().levelKeys;
    // The key must not be in level 5 as well, or the run over level 5 would find its file missing
    // and make it again.
    const auto own = std::find_if(levelKeys.at(3).begin(), levelKeys.at(3).end(),
                                  [&levelKeys](const std::string& key) { return !levelKeys.at(5).contains(key); });
    // Stops before the iterator is read if level 5 shows every picture of level 3.
    ASSERT_NE(own, levelKeys.at(3).end());
    const HdManifest::Entry level3 = before->entries.At(*own);
    File::Delete(Path::Combine(ModFolder(), level3.File));

    EXPECT_EQ(ParseSummary(Run(Options({5}))).made, 0);
    const std::shared_ptr<HdManifest> after = Manifest();
    EXPECT_EQ(after->entries.Count(), before->entries.Count());
    for (const auto& [key, entry] : before->entries) {
        ASSERT_TRUE(after->entries.ContainsKey(key)) << entry.Name;
        // Compares the whole entry, so a run over level 5 may not move a shared picture from its
        // first level to level 5.
        EXPECT_EQ(after->entries.At(key), entry);
        // The file deleted above has no write time to compare.
        if (key != level3.Key) {
            EXPECT_EQ(File::GetLastWriteTime(Path::Combine(ModFolder(), entry.File)), files.at(entry.File)) << entry.File;
        }
    }
    EXPECT_FALSE(File::Exists(Path::Combine(ModFolder(), level3.File)));
}

TEST_F(HdGeneratorRunTests, ScaleThreeIsRefusedBeforeAnyFolderExistsOrAnyRequest) {
    const std::int32_t requests = ToolServer::Instance().Requests();
    // One value between the two allowed scales, one below them and one above.
    for (const std::int32_t scale : {3, 1, 8}) {
        try {
            Run(Options({3}, UpscaleModel::General, scale));
            // Reached only when Run returns normally. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "scale " << scale << " was taken";
        } catch (const ArgumentException& error) {
            EXPECT_STREQ(error.what(), "HD textures are made 2 or 4 times larger");
        }
    }
    EXPECT_TRUE(Directory::GetFiles(user.Path(), "*", true).empty());
    // Checked apart from the files, because an empty folder left behind would not show up in the
    // list of files.
    EXPECT_TRUE(Directory::GetDirectories(user.Path()).empty());
    EXPECT_EQ(ToolServer::Instance().Requests(), requests);
}

} // namespace
} // namespace Qor::Game::HdTextures::Tests
