#include "runtime/compression/ZipFile.h"

#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"

#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace Qor::Compression {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kOutside =
    "Extracting Zip entry would have resulted in a file outside the specified destination directory.";

// An archive written by Python's zipfile; see tests/fixtures/zip/make_zip.py for the entry forms.
std::string MakeZip(const Tests::TempFolder& folder, const std::string& name, std::vector<std::string> entries,
                    bool bzip2 = false) {
    std::string path = folder / name;
    std::vector<std::string> words = {Tests::Python, Tests::FixturePath("zip/make_zip.py")};
    if (bzip2) {
        words.push_back("--bzip2");
    }
    words.push_back(path);
    words.insert(words.end(), entries.begin(), entries.end());
    Tests::ToolRun run = Tests::RunTool(words);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    return path;
}

std::string Text(const std::string& path) { return File::ReadAllText(path); }

template <typename Exception = IOException>
std::string FailureOf(const std::string& zip, const std::string& destination, bool overwrite) {
    try {
        ZipFile::ExtractToDirectory(zip, destination, overwrite);
    } catch (const Exception& e) {
        return e.what();
    }
    return "no exception";
}

// Every path below the folder, relative to it, sorted.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        paths.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(ZipFileTests, ExtractsFilesFoldersAndEmptyEntries) {
    Tests::TempFolder folder;
    std::string longText(5000, 'q');
    std::string zip = MakeZip(folder, "p.zip",
                              {"a/b/c.txt=hello", "empty.txt", "d/", "flagged=@folder", "top.txt=" + longText,
                               "a/../b.txt=up and back", "w\\in.txt=back slash"});
    std::string dest = folder / "out/deeper";
    ZipFile::ExtractToDirectory(zip, dest, false);
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"a", "a/b", "a/b/c.txt", "b.txt", "d", "empty.txt", "flagged",
                                                     "top.txt", "w", "w/in.txt"}));
    EXPECT_EQ(Text(dest + "/a/b/c.txt"), "hello");
    EXPECT_EQ(File::GetLength(dest + "/empty.txt"), 0);
    EXPECT_TRUE(fs::is_directory(dest + "/d"));
    EXPECT_TRUE(fs::is_directory(dest + "/flagged"));
    EXPECT_EQ(Text(dest + "/top.txt"), longText);
    EXPECT_EQ(Text(dest + "/b.txt"), "up and back");
    EXPECT_EQ(Text(dest + "/w/in.txt"), "back slash");
}

TEST(ZipFileTests, ExtractsAnArchiveOfTheZipTool) {
    Tests::TempFolder folder;
    fs::create_directories(folder / "tree/sub/inner");
    File::WriteAllText(folder / "tree/sub/inner/x.txt", "x");
    File::WriteAllText(folder / "tree/y.txt", "yy");
    std::string zip = folder / "tool.zip";
    Tests::ToolRun run = Tests::RunTool({"sh", "-c", "cd \"$0\" && zip -qr \"$1\" tree", folder.Path(), zip});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    ZipFile::ExtractToDirectory(zip, folder / "out", false);
    EXPECT_EQ(Tree(folder / "out"),
              (std::vector<std::string>{"tree", "tree/sub", "tree/sub/inner", "tree/sub/inner/x.txt", "tree/y.txt"}));
    EXPECT_EQ(Text(folder / "out/tree/y.txt"), "yy");
}

TEST(ZipFileTests, EntriesLeavingTheDestinationAreRefusedBeforeAnythingIsWritten) {
    Tests::TempFolder folder;
    std::string absolute = folder / "abs.txt";
    // An absolute name is refused even when it points inside the destination.
    std::string absoluteInside = folder / "dest/inside.txt";
    for (const std::string& bad : {std::string("../x"), std::string("a/../../x"), absolute, absoluteInside,
                                   std::string("../up/"), std::string("ok/../../../x"), std::string("..\\x"),
                                   std::string("\\") + absoluteInside.substr(1)}) {
        SCOPED_TRACE(bad);
        std::string dest = folder / "dest";
        fs::remove_all(dest);
        std::string zip = MakeZip(folder, "slip.zip", {"first.txt=1", bad + "=evil", "after.txt=2"});
        EXPECT_EQ(FailureOf(zip, dest, true), kOutside);
        EXPECT_EQ(Tree(dest), std::vector<std::string>{"first.txt"});
        EXPECT_FALSE(fs::exists(folder / "x"));
        EXPECT_FALSE(fs::exists(folder / "up"));
        EXPECT_FALSE(fs::exists(absolute));
    }
}

TEST(ZipFileTests, EntriesThroughLinksInsideTheDestinationAreRefused) {
    Tests::TempFolder folder;
    std::string outside = folder / "outside";
    fs::create_directories(outside);
    File::WriteAllText(outside + "/target.txt", "keep");
    std::string dest = folder / "dest";
    fs::create_directories(dest + "/sub");
    fs::create_directory_symlink(outside, dest + "/a");
    fs::create_directory_symlink(outside, dest + "/sub/link");
    fs::create_symlink(outside + "/target.txt", dest + "/file");
    for (std::string name : {"a/x", "sub/link/y/z", "file", "a/"}) {
        SCOPED_TRACE(name);
        std::string zip = MakeZip(folder, "link.zip", {name + "=boom"});
        EXPECT_EQ(FailureOf(zip, dest, true), kOutside);
    }
    EXPECT_EQ(Tree(outside), std::vector<std::string>{"target.txt"});
    EXPECT_EQ(Text(outside + "/target.txt"), "keep");
    // Entries that do not pass through a link are unaffected by it.
    ZipFile::ExtractToDirectory(MakeZip(folder, "fine.zip", {"sub/fine.txt=ok", "b/x=ok"}), dest, false);
    EXPECT_EQ(Text(dest + "/sub/fine.txt"), "ok");
    EXPECT_EQ(Text(dest + "/b/x"), "ok");
}

TEST(ZipFileTests, ExistingTargetsStopTheExtractionUnlessOverwriteIsAllowed) {
    Tests::TempFolder folder;
    std::string zip = MakeZip(folder, "p.zip", {"f/", "f/one.txt=1", "two.txt=2"});
    std::string dest = folder / "dest";
    ZipFile::ExtractToDirectory(zip, dest, false);
    File::WriteAllText(dest + "/f/one.txt", "changed");
    File::WriteAllText(dest + "/two.txt", "changed");
    EXPECT_EQ(FailureOf(zip, dest, false), "The file '" + dest + "/f/one.txt' already exists.");
    EXPECT_EQ(Text(dest + "/f/one.txt"), "changed");
    ZipFile::ExtractToDirectory(zip, dest, true);
    EXPECT_EQ(Text(dest + "/f/one.txt"), "1");
    EXPECT_EQ(Text(dest + "/two.txt"), "2");
    // A folder in the way counts as existing too.
    fs::remove(dest + "/two.txt");
    fs::create_directory(dest + "/two.txt");
    std::string onlyTwo = MakeZip(folder, "two.zip", {"two.txt=2"});
    EXPECT_EQ(FailureOf(onlyTwo, dest, false), "The file '" + dest + "/two.txt' already exists.");
    EXPECT_EQ(FailureOf(onlyTwo, dest, true), "Could not create file '" + dest + "/two.txt'");
}

TEST(ZipFileTests, RelativeDestinationIsTakenFromTheCurrentFolder) {
    Tests::TempFolder folder;
    std::string zip = MakeZip(folder, "p.zip", {"n.txt=rel"});
    fs::path before = fs::current_path();
    fs::current_path(folder.Path());
    ZipFile::ExtractToDirectory("p.zip", "./rel//dest/", false);
    fs::current_path(before);
    EXPECT_EQ(Text(folder / "rel/dest/n.txt"), "rel");
}

TEST(ZipFileTests, BrokenArchivesAndEntriesAreReported) {
    Tests::TempFolder folder;
    std::string missing = folder / "missing.zip";
    EXPECT_EQ(FailureOf<FileNotFoundException>(missing, folder / "d", false), "Could not find file '" + missing + "'.");

    std::string junk = folder / "junk.zip";
    File::WriteAllText(junk, "this is not a zip archive at all, just text");
    EXPECT_EQ(FailureOf(junk, folder / "d", false), junk + ": Not a zip archive");

    // Damaged entry data fails the checksum.
    std::string zip = MakeZip(folder, "crc.zip", {"good.txt=fine", "bad.txt=" + std::string(300, 'z')});
    Bytes bytes = File::ReadAllBytes(zip);
    std::size_t local = 0;
    for (std::size_t seen = 0, i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4 && seen++ == 1) {
            local = i;
            break;
        }
    }
    ASSERT_NE(local, 0u);
    std::size_t data = local + 30 + bytes[local + 26] + bytes[local + 28];
    bytes[data + 2] ^= 0x01;
    File::WriteAllBytes(zip, bytes);
    std::string failure = FailureOf(zip, folder / "d", false);
    EXPECT_EQ(failure.rfind(zip + ": bad.txt: ", 0), 0u) << failure;
    EXPECT_EQ(Text(folder / "d/good.txt"), "fine"); // no rollback

    std::string bzip = MakeZip(folder, "bz.zip", {"b.txt=bzip2 data"}, true);
    EXPECT_EQ(FailureOf(bzip, folder / "e", false), bzip + ": b.txt: Compression method not supported");
}

TEST(ZipFileTests, StatedSizesBeyondTheCompressedDataAreRefused) {
    Tests::TempFolder folder;
    std::string zip = MakeZip(folder, "big.zip", {"big.txt=" + std::string(100, 'b')});
    Bytes bytes = File::ReadAllBytes(zip);
    // Claim 2 GiB in the local and the central header (uncompressed size at 22 and 24).
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && (bytes[i + 2] == 3 || bytes[i + 2] == 1)) {
            std::size_t at = i + (bytes[i + 2] == 3 ? 22 : 24);
            bytes[at] = 0, bytes[at + 1] = 0, bytes[at + 2] = 0, bytes[at + 3] = 0x80;
        }
    }
    File::WriteAllBytes(zip, bytes);
    EXPECT_EQ(FailureOf(zip, folder / "d", false), zip + ": big.txt: Zip archive inconsistent");
    EXPECT_FALSE(fs::exists(folder / "d/big.txt"));
}

} // namespace
} // namespace Qor::Compression
