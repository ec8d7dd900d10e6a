/*
 * Lays out mod folders and archives in a temporary folder, loads them with ModCatalog::Load and
 * checks the order of the mods, their sources and the lines written to the error console. The
 * console text is mostly compared as a whole, so an extra line fails as surely as a missing one;
 * the capture has to exist before the load. Further tests cover how settings choose among the
 * loaded mods, how mod.txt is parsed and written, how archives are closed, and the report's lines.
 */
#include "game/mods/ModCatalog.h"

#include "game/run/Settings.h"
#include "game/mods/ModImages.h"
#include "game/mods/ModsReport.h"
#include "game/mods/ZipFiles.h"

#include "ModFixtures.h"

#include "../flow/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Qor::Game::Mods {
namespace {

using Strings = std::vector<std::string>;

// Keeps the catalogue's order and the spelling of the keys, so one comparison checks which mods
// there are, their order and their letter case.
Strings Keys(const std::vector<ModInfo>& mods) {
    Strings keys;
    for (const ModInfo& info : mods) {
        keys.push_back(info.Key);
    }
    return keys;
}

TEST(ModCatalogTests, MissingFolderGivesAnEmptyCatalogueSilently) {
    Tests::TempFolder folder;
    Tests::ScopedConsoleCapture console;
    EXPECT_EQ(ModCatalog::Folder(folder.Path()), folder / "mods");
    // The mods folder was never created, and Load still returns a catalogue that can be used.
    const auto catalog = ModCatalog::Load(ModCatalog::Folder(folder.Path()));
    EXPECT_TRUE(catalog->Mods.empty());
    EXPECT_TRUE(catalog->EnabledFiles(Flow::Settings{}).empty());
    EXPECT_EQ(console.Error(), "");
}

// A mod.txt of the largest size is read, one byte more is refused before it is read whole, in a
// folder and in an archive alike; the mod stays with its defaults.
TEST(ModCatalogTests, ModTxtBeyondItsLargestSizeIsRefused) {
    Tests::TempFolder folder;
    Tests::ScopedConsoleCapture console;
    const std::string mods = folder / "mods";
    // "priority=3\n" has 11 characters, so the filler brings the text to exactly MaxFileSize. The
    // filler is a comment line and changes no value; the priority shows whether the file was read.
    const std::string largest = "priority=3\n" + std::string(ModInfo::MaxFileSize - 11, '#');
    Tests::WriteText(mods + "/edge/mod.txt", largest);
    Tests::WriteText(mods + "/over/mod.txt", largest + "#");
    // The texts for the archives lie outside the mods folder, where they can't be taken for mods
    // themselves.
    Tests::WriteText(folder / "zipped.txt", largest + "#");
    Tests::WriteText(folder / "edge.txt", largest);
    // The / binds tighter than the +, so the path is built first and then joined to the entry's
    // text.
    Tests::MakeModZip(mods + "/zover.zip", {"mod.txt=@" + folder / "zipped.txt"});
    Tests::MakeModZip(mods + "/zedge.zip", {"mod.txt=@" + folder / "edge.txt"});
    const auto catalog = ModCatalog::Load(mods);
    // The two files that were read give priority 3 and come first; the refused ones stay at the
    // default 0 and follow. Equal priorities are ordered by key.
    ASSERT_EQ(Keys(catalog->Mods), (Strings{"edge", "zedge", "over", "zover"}));
    EXPECT_EQ(catalog->Mods[0].Priority, 3);
    EXPECT_EQ(catalog->Mods[1].Priority, 3);
    EXPECT_EQ(console.Error(), "Mod over: mod.txt is too large\nMod zover: mod.txt is too large\n");
}

TEST(ModCatalogTests, FoldersAndArchivesInPriorityOrder) {
    Tests::TempFolder folder;
    Tests::ScopedConsoleCapture console;
    const std::string mods = folder / "mods";
    Tests::WriteText(mods + "/Castle/mod.txt", "priority=1");
    // Names that start with a dot are passed over, folder and archive alike: neither this one nor
    // .test.zip shows up, in spite of their high priorities.
    Tests::WriteText(mods + "/.old/mod.txt", "priority=50");
    Tests::WriteText(mods + "/zeta/mod.txt", "priority=5");
    Tests::WriteText(mods + "/a/x.txt", "");
    Tests::WriteText(mods + "/ab/x.txt", "");
    Tests::WriteText(mods + "/notes.txt", "");
    // The same key as the folder Castle, apart from letter case. The folder wins, and the
    // archive's priority of 99 is dropped with it, so Castle keeps 1.
    Tests::MakeModZip(mods + "/castle.zip", {"mod.txt=priority=99"});
    Tests::MakeModZip(mods + "/.test.zip", {"mod.txt=priority=99"});
    // The single top folder is taken off the names: the description is found and the image is
    // listed as textures/w.png.
    Tests::MakeModZip(mods + "/Alpha.zip", {"Top/mod.txt=priority=5", "Top/textures/w.png=w"});
    Tests::MakeModZip(mods + "/PACK.ZIP", {"mod.txt=priority=10\nname=Mid"});
    Tests::WriteText(mods + "/bad.zip", "not a zip");
    const auto catalog = ModCatalog::Load(mods);
    // Higher priorities come first: 10, then 5 twice, then 1, then 0 twice, with ties in key
    // order. The archive's key is its file name without the extension, whose letter case doesn't
    // matter.
    EXPECT_EQ(Keys(catalog->Mods), (Strings{"PACK", "Alpha", "zeta", "Castle", "a", "ab"}));
    EXPECT_EQ(catalog->Mods.front().Name, "Mid");
    EXPECT_EQ(catalog->Sources.size(), 6u);
    // Sources is looked up by the key in lower case, while the key in Mods keeps its spelling.
    EXPECT_TRUE(catalog->Sources.at("castle")->Exists("mod.txt"));
    EXPECT_EQ(catalog->Sources.at("alpha")->List("textures"), Strings{"textures/w.png"});
    EXPECT_EQ(console.Error(), "Mod bad.zip: Not a zip archive\nMod castle: the folder wins over castle.zip\n");
}

TEST(ModCatalogTests, NamesWithoutUtf8AreLeftOutWithOneLineAndTheOtherModsLoad) {
    Tests::TempFolder folder;
    Tests::ScopedConsoleCapture console;
    const std::string mods = folder / "mods";
    Tests::WriteText(mods + "/good/mod.txt", "priority=1");
    Tests::WriteText(mods + "/inner/textures/a.png", "");
    Tests::WriteText(mods + "/inner/textures/b.png", "");
    // The entry after the switch gets a name that isn't UTF-8, so only ok.png is left in the
    // archive's list.
    Tests::MakeModZip(mods + "/Packed.zip", {"textures/ok.png=x", "--not-utf8", "textures/~.png=x"});
    // Names that are bytes, not text: a mod folder, a file beside the mods, a folder inside a mod.
    const std::filesystem::path native(mods);
    // Neither 0xFF nor 0xFE can occur in UTF-8. The names go through std::filesystem because they
    // are to reach the disk as raw bytes.
    std::filesystem::create_directories(native / "\xff" / "textures");
    std::ofstream(native / "\xfe.zip") << "not a zip";
    std::filesystem::create_directories(native / "inner" / "textures" / "\xff");
    std::ofstream(native / "inner" / "textures" / "\xff" / "c.png") << "";
    std::ofstream(native / "inner" / "textures" / "d\xff.png") << "";

    const auto catalog = ModCatalog::Load(mods);
    EXPECT_EQ(Keys(catalog->Mods), (Strings{"good", "inner", "Packed"}));
    // The folder and the zip with unreadable names share one "Mods:" line. The zip isn't opened
    // either, or there would be a line saying that it is no archive. Nothing is said about inner
    // yet, since its contents are only walked when listed.
    EXPECT_EQ(console.Error(),
              "Mod Packed.zip: a name that is not UTF-8 was left out\n"
              "Mods: a name that is not UTF-8 was left out\n");
    EXPECT_EQ(catalog->Sources.at("packed")->List("textures"), Strings{"textures/ok.png"});

    // Inside a folder mod: the names that read, and the line once however often the mod is listed.
    const std::size_t seen = console.Error().size();
    // The catalogue owns the source, so the reference holds as long as the catalogue does.
    const ModFiles& inner = *catalog->Sources.at("inner");
    EXPECT_EQ(inner.List("textures"), (Strings{"textures/a.png", "textures/b.png"}));
    EXPECT_EQ(inner.List(""), (Strings{"textures/a.png", "textures/b.png"}));
    // Two names in inner were left out and it was listed twice, yet the line appears once. Only
    // the text written after the load is compared.
    EXPECT_EQ(console.Error().substr(seen), "Mod inner: a name that is not UTF-8 was left out\n");
}

TEST(ModCatalogTests, EnabledModsFollowTheSettings) {
    Tests::TempFolder folder;
    const std::string mods = folder / "mods";
    Tests::WriteText(mods + "/hd-textures/mod.txt", "priority=2");
    Tests::WriteText(mods + "/castle/mod.txt", "");
    const auto catalog = ModCatalog::Load(mods);
    Flow::Settings settings;
    // The settings name no mods yet, so a mod without an entry counts as enabled.
    EXPECT_EQ(Keys(catalog->EnabledMods(settings)), (Strings{"hd-textures", "castle"}));
    // The setting is matched without regard to letter case.
    settings.Mods["CASTLE"] = Flow::ModState::Off;
    EXPECT_EQ(Keys(catalog->EnabledMods(settings)), Strings{"hd-textures"});
    ASSERT_EQ(catalog->EnabledFiles(settings).size(), 1u);
    // Compares pointers: the enabled files are the catalogue's own sources and not copies.
    EXPECT_EQ(catalog->EnabledFiles(settings).front(), catalog->Sources.at("hd-textures"));
    // EnableOnly switches the named mods on and the other mods of the catalogue off. A name that
    // no mod has is ignored and leaves no entry, which the size of 2 below confirms.
    catalog->EnableOnly(settings, {"HD-Textures", "nosuch"});
    // In these values 1 is off and 0 is on.
    EXPECT_EQ(settings.ModValue("castle"), 1);
    EXPECT_EQ(settings.ModValue("hd-textures"), 0);
    // "CASTLE" and "castle" share one entry; otherwise there would be three.
    EXPECT_EQ(settings.Mods.size(), 2u);
    catalog->EnableOnly(settings, {"castle"});
    EXPECT_EQ(Keys(catalog->EnabledMods(settings)), Strings{"castle"});
}

TEST(ModCatalogTests, DescriptionsParseLeniently) {
    // One text with several oddities: an empty first line, spaces around name and value, a key in
    // capitals, a commented-out priority that must stay 0, and a line without an equals sign that
    // is skipped.
    const ModInfo marked = ModInfo::Parse("k", "\r\n  NAME = My Mod \r\n# priority=9\r\nno equals\r\n");
    EXPECT_EQ(marked.Name, "My Mod");
    EXPECT_EQ(marked.Priority, 0);
    EXPECT_EQ(marked.Key, "k");
    // An empty name falls back to the key, so a mod has something to be shown by.
    EXPECT_EQ(ModInfo::Parse("k", "name=").Name, "k");
    // Only the first equals sign separates; later ones belong to the value.
    EXPECT_EQ(ModInfo::Parse("k", "description=a=b").Description, "a=b");
    EXPECT_EQ(ModInfo::Parse("k", "name=one\nname=two").Name, "two");
    // A value has to be a whole number from end to end, apart from spaces around it: "7x" gives 0
    // and not 7, and 99999999999 gives 0 because it doesn't fit 32 bits.
    const std::vector<std::pair<std::string, std::int32_t>> priorities = {
        {"+7", 7}, {"-3", -3}, {"7x", 0}, {"99999999999", 0}, {"", 0}, {" 12 ", 12}};
    for (const auto& [text, value] : priorities) {
        EXPECT_EQ(ModInfo::Parse("k", "priority=" + text).Priority, value) << text;
    }
}

TEST(ModCatalogTests, WrittenDescriptionReadsBack) {
    const ModInfo info{"key", "X", "", "1.0", "D", 2};
    const std::string text = ModInfo::Write(info);
    // The key isn't written, since it comes from the folder or archive name. An empty author still
    // gets its line.
    EXPECT_EQ(text, "name=X\nauthor=\nversion=1.0\ndescription=D\npriority=2\n");
    // Parsed under a different key to show that the name comes from the text and not from the
    // fallback.
    const ModInfo back = ModInfo::Parse("other", text);
    EXPECT_EQ(back.Name, "X");
    EXPECT_EQ(back.Author, "");
    EXPECT_EQ(back.Version, "1.0");
    EXPECT_EQ(back.Description, "D");
    EXPECT_EQ(back.Priority, 2);
}

TEST(ModCatalogTests, DescriptionFileWithMarkOrBrokenEntry) {
    Tests::TempFolder folder;
    Tests::ScopedConsoleCapture console;
    const std::string mods = folder / "mods";
    Directory::CreateDirectory(mods + "/marked");
    // The first three bytes are the UTF-8 byte order mark. Were it kept, the first line's key
    // wouldn't be "name" and the mod would be called marked.
    File::WriteAllBytes(mods + "/marked/mod.txt",
                        std::vector<std::uint8_t>{0xEF, 0xBB, 0xBF, 'n', 'a', 'm', 'e', '=', 'M', '\r', '\n'});
    // Damages the stored entry so that its checksum no longer matches.
    Tests::MakeModZip(mods + "/broken.zip", {"--stored", "mod.txt=priority=4", "--flip", "mod.txt"});
    const auto catalog = ModCatalog::Load(mods);
    ASSERT_EQ(catalog->Mods.size(), 2u);
    EXPECT_EQ(catalog->Mods[0].Key, "broken");
    EXPECT_EQ(catalog->Mods[0].Name, "broken");
    // The 4 in the damaged entry isn't used: the mod stays in the catalogue with the defaults, its
    // key as the name and priority 0.
    EXPECT_EQ(catalog->Mods[0].Priority, 0);
    EXPECT_EQ(catalog->Mods[1].Name, "M");
    EXPECT_EQ(console.Error(), "Mod broken: unpacks larger than it declares, or broken: CRC error\n");
}

TEST(ModCatalogTests, CloseLetsArchivesGoOfTheirFiles) {
    Tests::TempFolder folder;
    Tests::MakeModZip(folder / "mods/pack.zip", {"mod.txt=name=P"});
    const auto catalog = ModCatalog::Load(folder / "mods");
    // The cast to a reference throws std::bad_cast if the source isn't a ZipFiles, which fails the
    // test at once.
    const auto& zip = dynamic_cast<const ZipFiles&>(*catalog->Sources.at("pack"));
    EXPECT_TRUE(zip.IsOpen());
    // Close releases the archive's file but keeps the source object, so the reference can still be
    // asked afterwards.
    catalog->Close();
    EXPECT_FALSE(zip.IsOpen());
}

TEST(ModsReportTests, SummaryAndLines) {
    // The fields are the number of mods, the image names and the model names. The summary gives
    // both counts even when zero, but a kind without names gets no line of its own.
    const ModsReport report{2, {"wall", "sky"}, {}};
    EXPECT_EQ(report.Lines(), (Strings{"mods 2: 2 images, 0 models", "images: wall sky"}));
    const ModsReport models{1, {}, {"cow"}};
    EXPECT_EQ(models.Lines(), (Strings{"mods 1: 0 images, 1 models", "models: cow"}));
}

} // namespace
} // namespace Qor::Game::Mods
