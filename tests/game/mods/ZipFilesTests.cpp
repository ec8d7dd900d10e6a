/*
 * Exercises the two sources a mod's files can come from, a zip archive and a folder, starting with
 * single rules and ending with real archives. The rules on names, root folder, sizes and totals
 * are first called directly on plain values, then met again through Open on archives built in a
 * temporary folder. A refused archive comes back as null with a console line, a refused entry is
 * left out of an archive that still opens, and a failed read throws. The console capture has to
 * exist before the calls whose messages a test compares.
 */
#include "game/mods/ZipFiles.h"

#include "ModFixtures.h"

#include "../flow/ConsoleCapture.h"

#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace Qor::Game::Mods {
namespace {

using Strings = std::vector<std::string>;
using Entry = ZipFiles::Entry;
constexpr std::int64_t MB = ZipFiles::Megabyte;

std::string Text(const Formats::ByteVector& bytes) { return {bytes.begin(), bytes.end()}; }

// Only the named exception type, or one derived from it, is turned into its message. Any other
// type leaves the function and fails the test. The text "no exception" marks a read that
// succeeded, so callers can test against it.
template <typename Exception>
std::string FailureOf(const ModFiles& files, const std::string& path) {
    try {
        files.ReadAll(path);
    } catch (const Exception& e) {
        return e.what();
    }
    return "no exception";
}

TEST(ZipFilesTests, NameTestKeepsOnlyNamesInsideTheMod) {
    // The no-break space (C2 A0) is allowed, while the control characters tab, 7F and C2 85 are
    // not. Literals are split after an escape because a hex escape takes in every hex digit that
    // follows: "\xA0b" would read the b as part of the number.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"textures/a.png", true},   {"mod.txt", true},         {"a\xC2\xA0" "b.png", true},
        {"../evil.png", false},     {"a//b.png", false},       {"./a.png", false},
        {"/abs.png", false},        {"C:x.png", false},        {"a\\b.png", false},
        {"a\tb.png", false},        {"a\xC2\x85" "b.png", false}, {"", false},
        {"a/..", false},            {"a\x7F" "b.png", false},  {"a/./b.png", false}};
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(ZipFiles::IsSafeName(name), safe) << name;
    }
}

TEST(ZipFilesTests, RootIsTheOneTopFolderThatHoldsTheDescription) {
    // An empty root means the names are used as stored. That is the result when the description is
    // at the top, is missing, or when anything lies outside the one folder. Case is ignored in the
    // comparison, and in the mixed-case example the root keeps the spelling found beside the
    // description.
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
        {{"MyMod/mod.txt", "MyMod/textures/a.png"}, "MyMod/"},
        {{"MyMod/textures/a.png"}, ""},
        {{"mod.txt", "MyMod/mod.txt", "MyMod/textures/a.png"}, ""},
        {{"A/mod.txt", "B/mod.txt"}, ""},
        {{"top.png", "A/mod.txt"}, ""},
        {{"MyMod/MOD.TXT", "mymod/textures/a.png"}, "MyMod/"},
        {{}, ""}};
    for (const auto& [names, root] : cases) {
        EXPECT_EQ(ZipFiles::FindRoot(names), root) << fmt::format("{}", fmt::join(names, " "));
    }
}

TEST(ZipFilesTests, SizeTestRefusesLargeEntriesAndHighRatiosAboveOneMegabyte) {
    struct Case {
        // The sizes need 64 bits: 4096 MB is 2^32 bytes, which would wrap to 0 in 32 bits.
        std::int64_t Unpacked, Packed;
        std::optional<std::string> Reason;
    };
    const std::string ratio = "unpacks over 100 times its size";
    // Both limits are inclusive. The ratio counts only above one megabyte, so MB to 100 passes
    // although it is over 10,000 to 1. 100 * 10'486 = 1'048'600 is just above a megabyte and
    // exactly at the ratio, and one byte more is refused. A packed size of 0 must not lead to a
    // division. Reported megabytes are rounded down, hence "256 MB, over 256 MB".
    const std::vector<Case> cases = {
        {256 * MB, 256 * MB / 100 + 1, std::nullopt},
        {256 * MB + 1, 256 * MB, "is 256 MB unpacked, over 256 MB"},
        {4096 * MB, 4096 * MB, "is 4096 MB unpacked, over 256 MB"},
        {2 * MB, 20'000, ratio},
        {MB, 100, std::nullopt},
        {100 * 10'486, 10'486, std::nullopt},
        {100 * 10'486 + 1, 10'486, ratio},
        {MB + 1, 0, ratio},
        {0, 0, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZipFiles::CheckSize(c.Unpacked, c.Packed), c.Reason) << c.Unpacked << " " << c.Packed;
    }
}

TEST(ZipFilesTests, IndexLimitsOnCountsAndTotals) {
    Tests::ScopedConsoleCapture console;
    // Folder entries and repeated names count too: 100,000 copies of "a/" are just allowed, and
    // one more entry refuses the archive.
    std::vector<Entry> entries(100'000, Entry{"a/", 0, 0});
    EXPECT_TRUE(ZipFiles::BuildIndex("x.zip", entries));
    entries.push_back({"b.png", 0, 0});
    EXPECT_FALSE(ZipFiles::BuildIndex("x.zip", entries));

    std::vector<Entry> large;
    // Eight entries of 256 MB reach the total of 2048 MB exactly. Packed at 3 MB each, they have a
    // ratio of about 85 and pass the size test.
    for (int i = 0; i < 8; ++i) {
        large.push_back({fmt::format("e{}.png", i), 256 * MB, 3 * MB});
    }
    EXPECT_TRUE(ZipFiles::BuildIndex("x.zip", large)); // exactly 2048 MB
    // A later spelling of the same path is unreachable but its size still counts.
    large.back().StoredName = "Textures/A.png";
    large.push_back({"textures/a.png", 1, 1});
    EXPECT_FALSE(ZipFiles::BuildIndex("x.zip", large));
    large.push_back({"big.png", 256 * MB + 1, 256 * MB}); // refused entries do not count
    // Removes the one-byte duplicate and leaves the oversized entry last. The total is back at
    // 2048 MB, so the index is built only if the refused entry adds nothing to it.
    large.erase(large.end() - 2);
    const std::optional<ZipFiles::Index> index = ZipFiles::BuildIndex("x.zip", large);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->Names.size(), 8u);
    EXPECT_EQ(console.Error(), "Mod x.zip: over 100000 entries, ignored\n"
                               "Mod x.zip: 2048 MB unpacked, over 2048 MB, ignored\n"
                               "Mod x.zip: big.png is 256 MB unpacked, over 256 MB, ignored\n");
}

TEST(ZipFilesTests, RootRuleDecidesThePaths) {
    Tests::TempFolder folder;
    struct Case {
        // An entry is written as name=content, and a name ending in a slash is a folder.
        Strings Entries;
        std::string Folder;
        Strings Listed;
        std::string Exists;
    };
    const std::vector<Case> cases = {
        {{"MyMod/", "MyMod/mod.txt=x", "MyMod/textures/a.png=a"}, "textures", {"textures/a.png"}, "mod.txt"},
        {{"MyMod/", "MyMod/textures/a.png=a"}, "textures", {}, "MyMod/textures/a.png"},
        {{"mod.txt=x", "MyMod/textures/a.png=a"}, "MyMod/textures", {"MyMod/textures/a.png"}, "mod.txt"},
        {{"A/mod.txt=x", "B/textures/a.png=a"}, "B", {"B/textures/a.png"}, "A/mod.txt"},
        {{"top.png=t", "A/mod.txt=x"}, "A", {"A/mod.txt"}, "top.png"},
        {{"MyMod/MOD.TXT=x", "mymod/textures/a.png=a"}, "textures", {"textures/a.png"}, "MOD.TXT"}};
    // Gives each case an archive name of its own within the shared folder.
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = Tests::MakeModZip(folder / fmt::format("m{}.zip", n++), c.Entries);
        const std::shared_ptr<ZipFiles> zip = ZipFiles::Open(path);
        ASSERT_TRUE(zip) << path;
        // When the root is found it is stripped from the paths. Without a description, or with
        // other entries beside the folder, the same folder stays part of the path.
        EXPECT_EQ(zip->List(c.Folder), c.Listed) << path;
        EXPECT_TRUE(zip->Exists(c.Exists)) << path;
        // An empty folder name lists nothing rather than the whole mod.
        EXPECT_TRUE(zip->List("").empty());
    }
}

TEST(ZipFilesTests, UnsafeNamesAreCountedInOneLineAndLeftOut) {
    Tests::TempFolder folder;
    Tests::ScopedConsoleCapture console;
    const std::string path =
        Tests::MakeModZip(folder / "x.zip", {"../evil.png=e", "a//b.png=e", "./a.png=e", "/abs.png=e", "C:x.png=e",
                                             "w\\in.png=e", "t\tab.png=e", "c\xC2\x85" "1.png=e",
                                             "n\xC2\xA0" "b.png=kept", "ok.png=ok"});
    const std::shared_ptr<ZipFiles> zip = ZipFiles::Open(path);
    ASSERT_TRUE(zip);
    // Eight of the ten entries are refused, and they share a single line instead of one each.
    EXPECT_EQ(console.Error(), "Mod x.zip: 8 entries outside the mod ignored\n");
    EXPECT_EQ(Text(zip->ReadAll("n\xC2\xA0" "b.png")), "kept");
    EXPECT_FALSE(zip->Exists("../evil.png"));
    // A refused name is not tidied up: "a//b.png" does not become reachable as "a/b.png".
    EXPECT_FALSE(zip->Exists("a/b.png"));
    // The key is the archive's file name without its extension.
    EXPECT_EQ(zip->Key, "x");
}

TEST(ZipFilesTests, PathsIgnoreCaseAndKeepTheirStoredSpelling) {
    Tests::TempFolder folder;
    const std::string path = Tests::MakeModZip(
        folder / "PACK.ZIP", {"Textures/A.png=first", "textures/a.png=second", "textures/b/c.png=c", "notes.txt=n"});
    const std::shared_ptr<ZipFiles> zip = ZipFiles::Open(path);
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->Key, "PACK");
    // Of two names that differ only in case, the one stored first wins, and the other appears in
    // neither reads nor listings.
    EXPECT_EQ(Text(zip->ReadAll("textures/a.png")), "first");
    EXPECT_EQ(Text(zip->ReadAll("TEXTURES/A.PNG")), "first");
    // Listing goes down into subfolders and returns the stored spelling, whatever case the folder
    // was asked for in.
    EXPECT_EQ(zip->List("TEXTURES"), (Strings{"Textures/A.png", "textures/b/c.png"}));
    EXPECT_EQ(FailureOf<FileNotFoundException>(*zip, "textures/none.png"), "no textures/none.png");
    EXPECT_EQ(zip->FullPath("notes.txt"), path + ":notes.txt");
    // The path is put together from the strings given, so it needs neither an index entry nor an
    // archive on disk.
    EXPECT_EQ(ZipFiles("x", "mods/x.zip", {}).FullPath("a.png"), "mods/x.zip:a.png");
}

TEST(ZipFilesTests, ArchiveIsOpenOnlyFromTheFirstReadUntilClose) {
    Tests::TempFolder folder;
    const std::string path = Tests::MakeModZip(folder / "x.zip", {"a.png=one", "b.png=two"});
    const std::shared_ptr<ZipFiles> zip = ZipFiles::Open(path);
    ASSERT_TRUE(zip);
    // Open has read the list of entries by now, yet it does not keep the archive open.
    EXPECT_FALSE(zip->IsOpen());
    EXPECT_EQ(Text(zip->ReadAll("a.png")), "one");
    EXPECT_TRUE(zip->IsOpen());
    zip->Close();
    EXPECT_FALSE(zip->IsOpen());
    // A read after Close opens the archive again by itself.
    EXPECT_EQ(Text(zip->ReadAll("b.png")), "two");
    File::Delete(path);
    // With the file gone, closing forces the next read to open the path again. The index still
    // knows a.png, so the failure is an IOException from opening and not a missing entry.
    zip->Close();
    EXPECT_EQ(FailureOf<IOException>(*zip, "a.png"), fmt::format("Could not open '{}'", path));
}

TEST(ZipFilesTests, CentralDirectoryLimitsOnEntries) {
    Tests::TempFolder folder;
    Tests::ScopedConsoleCapture console;
    // The sizes given after --declare are stated sizes, and the entries really hold one byte. Open
    // judges by what is stated, without unpacking. 2684355 * 100 = 268435500 just covers 256 MB,
    // while 20000 * 100 = 2000000 falls short of 2097152.
    const std::string sizes = Tests::MakeModZip(
        folder / "sizes.zip", {"exact.png=a", "--declare", "exact.png=268435456,2684355", "big.png=b", "--declare",
                               "big.png=268435457,2684355", "ratio.png=c", "--declare", "ratio.png=2097152,20000",
                               "small.png=d", "--declare", "small.png=1048576,100"});
    const std::shared_ptr<ZipFiles> zip = ZipFiles::Open(sizes);
    ASSERT_TRUE(zip);
    EXPECT_TRUE(zip->Exists("exact.png"));
    EXPECT_TRUE(zip->Exists("small.png"));
    EXPECT_FALSE(zip->Exists("big.png"));
    EXPECT_FALSE(zip->Exists("ratio.png"));
    Strings total;
    // Each entry passes by itself, since 3000000 * 100 is more than 268435456. Only the sum, 9 *
    // 256 = 2304 MB, is over the limit.
    for (int i = 0; i < 9; ++i) {
        total.push_back(fmt::format("e{}.png=e", i));
        total.push_back("--declare");
        total.push_back(fmt::format("e{}.png=268435456,3000000", i));
    }
    EXPECT_FALSE(ZipFiles::Open(Tests::MakeModZip(folder / "total.zip", total)));
    EXPECT_EQ(console.Error(), "Mod sizes.zip: big.png is 256 MB unpacked, over 256 MB, ignored\n"
                               "Mod sizes.zip: ratio.png unpacks over 100 times its size, ignored\n"
                               "Mod total.zip: 2304 MB unpacked, over 2048 MB, ignored\n");
}

TEST(ZipFilesTests, EntryCountLimitInRealArchives) {
    Tests::TempFolder folder;
    Tests::ScopedConsoleCapture console;
    const std::shared_ptr<ZipFiles> full =
        ZipFiles::Open(Tests::MakeModZip(folder / "full.zip", {"--empties", "99999", "textures/"}));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->List("textures/LEVEL3").size(), 99'999u);
    EXPECT_FALSE(ZipFiles::Open(Tests::MakeModZip(folder / "over.zip", {"--empties", "100000", "textures/"})));
    EXPECT_EQ(console.Error(), "Mod over.zip: over 100000 entries, ignored\n");
}

TEST(ZipFilesTests, BrokenEntriesAndArchivesAreTheirReadersErrors) {
    Tests::TempFolder folder;
    Tests::ScopedConsoleCapture console;
    const std::string longer = folder / "longer.zip";
    // The archive comes from an external script, so its exit code is asserted first and its output
    // shown if it fails.
    const Tests::ToolRun run =
        Tests::RunTool({Tests::Python, Tests::FixturePath("zip/make_zip.py"), "--claim", "1000", "2000", longer, "a.png"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const std::shared_ptr<ZipFiles> claim = ZipFiles::Open(longer);
    // Opening succeeds because the entry's contents are not unpacked yet. The mismatch shows when
    // ReadAll unpacks them.
    ASSERT_TRUE(claim);
    EXPECT_EQ(FailureOf<InvalidDataException>(*claim, "a.png"),
              "unpacks larger than it declares, or broken: Zip archive inconsistent");

    const std::shared_ptr<ZipFiles> flipped =
        ZipFiles::Open(Tests::MakeModZip(folder / "flip.zip", {"--stored", "a.png=some data", "--flip", "a.png"}));
    ASSERT_TRUE(flipped);
    EXPECT_EQ(FailureOf<InvalidDataException>(*flipped, "a.png"),
              "unpacks larger than it declares, or broken: CRC error");

    Tests::WriteText(folder / "x.zip", "not a zip at all");
    // Something that is no archive and a path that does not exist both give null and a console
    // line, never an exception.
    EXPECT_FALSE(ZipFiles::Open(folder / "x.zip"));
    EXPECT_FALSE(ZipFiles::Open(folder / "none.zip"));
    EXPECT_EQ(console.Error(), fmt::format("Mod x.zip: Not a zip archive\nMod none.zip: Could not open '{}'\n",
                                           folder / "none.zip"));
}

TEST(ModFilesTests, FolderServesFilesBelowItsRootOnly) {
    Tests::TempFolder folder;
    Tests::WriteText(folder / "mods/Castle/mod.txt", "name=C");
    Tests::WriteText(folder / "mods/Castle/textures/b.png", "b");
    Tests::WriteText(folder / "mods/Castle/textures/LEVEL3/a.png", "a");
    // This file really exists next to the mod, so the refusal below cannot come from a missing
    // file.
    Tests::WriteText(folder / "mods/secret.txt", "s");
    // The "." in the root is resolved: the key and the full paths below do not contain it.
    const ModFilesPtr mod = FolderFiles::Make(folder / "mods/./Castle");
    EXPECT_EQ(mod->Key, "Castle");
    EXPECT_EQ(mod->FullPath("textures/b.png"), folder / "mods/Castle/textures/b.png");
    EXPECT_EQ(mod->List("textures"), (Strings{"textures/LEVEL3/a.png", "textures/b.png"}));
    EXPECT_TRUE(mod->List("images").empty());
    EXPECT_TRUE(mod->Exists("mod.txt"));
    EXPECT_EQ(Text(mod->ReadAll("textures/LEVEL3/a.png")), "a");
    // Several of these lead to real files of the mod, such as "./mod.txt" and
    // "textures/../mod.txt". They are refused for their spelling, by Exists and by ReadAll alike.
    for (const std::string unsafe : {"../secret.txt", "/etc/hostname", "textures//b.png", "./mod.txt",
                                     "textures\\b.png", "textures/../mod.txt"}) {
        EXPECT_FALSE(mod->Exists(unsafe)) << unsafe;
        EXPECT_NE(FailureOf<FileNotFoundException>(*mod, unsafe), "no exception") << unsafe;
    }
    EXPECT_TRUE(mod->List("..").empty());
    EXPECT_NE(FailureOf<FileNotFoundException>(*mod, "none.png"), "no exception");
}

// The two sources have the same key and path but are separate objects, and their files still
// differ. The path is compared with case, although looking a file up in an archive ignores it.
// Equal files must have equal hashes to work as keys.
TEST(ModFilesTests, FilesAreEqualBySourceAndExactPath) {
    const ModFilesPtr a = std::make_shared<ZipFiles>("a", "a.zip", ZipFiles::Index{});
    const ModFilesPtr b = std::make_shared<ZipFiles>("a", "a.zip", ZipFiles::Index{});
    EXPECT_EQ((ModFile{a, "x.png"}), (ModFile{a, "x.png"}));
    EXPECT_EQ(ModFileHash{}(ModFile{a, "x.png"}), ModFileHash{}(ModFile{a, "x.png"}));
    EXPECT_NE((ModFile{a, "x.png"}), (ModFile{b, "x.png"}));
    EXPECT_NE((ModFile{a, "x.png"}), (ModFile{a, "X.png"}));
}

} // namespace
} // namespace Qor::Game::Mods
