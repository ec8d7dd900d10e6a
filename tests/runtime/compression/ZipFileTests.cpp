/*
 * Extracts archives with ZipFile::ExtractToDirectory into a temporary folder and compares the
 * resulting tree, the file contents or the text of the exception. The archives come from a Python
 * script or the zip tool, and some are then damaged byte by byte. Together the tests fix these
 * rules: entries are handled in archive order, a failure stops the run but keeps what was already
 * extracted, nothing lands outside the destination, and a failed write leaves neither a partial
 * target nor a temporary file. Several tests rely on Linux features such as /proc and tmpfs.
 */
#include "runtime/compression/ZipFile.h"

#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"

#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor::Compression {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Compared as a whole, so that this refusal cannot be confused with another IOException, such as
// the one for an existing file.
constexpr const char* kOutside =
    "Extracting Zip entry would have resulted in a file outside the specified destination directory.";

// An archive written by Python's zipfile; see tests/fixtures/zip/make_zip.py for the entry forms.
std::string MakeZip(const Tests::TempFolder& folder, const std::string& name, std::vector<std::string> entries,
                    bool bzip2 = false) {
    std::string path = folder / name;
    std::vector<std::string> words = {Tests::Python, Tests::FixturePath("zip/make_zip.py")};
    // The script takes its option first, then the archive's path, then the entries.
    if (bzip2) {
        words.push_back("--bzip2");
    }
    words.push_back(path);
    words.insert(words.end(), entries.begin(), entries.end());
    Tests::ToolRun run = Tests::RunTool(words);
    // An ASSERT cannot be used in a function that returns a value, so the path is returned even if
    // the tool failed.
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    return path;
}

std::string Text(const std::string& path) { return File::ReadAllText(path); }

// Turns the outcome into a string that a test can compare. Success gives "no exception", which
// matches none of the expected messages, and an exception of a type other than the requested one
// passes through and fails the test.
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
    // The iterator lists links to folders but does not descend into them. Its order is
    // unspecified, hence the sort below.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        paths.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Covers the entry forms that need translation: "a/../b.txt" ends up as b.txt, the backslash in
// "w\in.txt" separates a folder from a file, and "flagged" becomes a folder although its name has
// no trailing slash. The destination's parent does not exist beforehand either, so extraction has
// to create both levels.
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
    // With sh -c, the arguments after the script start at $0, so $0 is the folder and $1 the
    // archive. Passing them this way, in quotes, keeps paths with spaces whole. The cd makes the
    // stored names start at "tree".
    Tests::ToolRun run = Tests::RunTool({"sh", "-c", "cd \"$0\" && zip -qr \"$1\" tree", folder.Path(), zip});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    ZipFile::ExtractToDirectory(zip, folder / "out", false);
    EXPECT_EQ(Tree(folder / "out"),
              (std::vector<std::string>{"tree", "tree/sub", "tree/sub/inner", "tree/sub/inner/x.txt", "tree/y.txt"}));
    EXPECT_EQ(Text(folder / "out/tree/y.txt"), "yy");
}

// The bad entry sits between two good ones. Afterwards first.txt exists and after.txt does not,
// which shows that the check happens when the entry's turn comes and ends the extraction there.
TEST(ZipFileTests, EntriesLeavingTheDestinationAreRefusedBeforeAnythingIsWritten) {
    Tests::TempFolder folder;
    std::string absolute = folder / "abs.txt";
    // An absolute name is refused even when it points inside the destination.
    std::string absoluteInside = folder / "dest/inside.txt";
    // The names climb out directly, after entering a folder, as a folder entry and with
    // backslashes. In "a/../../x" the depth goes 1, 0, -1, so it would land beside the
    // destination. The last name starts with a backslash in place of the slash and is absolute
    // only once backslashes count as separators.
    for (const std::string& bad : {std::string("../x"), std::string("a/../../x"), absolute, absoluteInside,
                                   std::string("../up/"), std::string("ok/../../../x"), std::string("..\\x"),
                                   std::string("\\") + absoluteInside.substr(1)}) {
        SCOPED_TRACE(bad);
        std::string dest = folder / "dest";
        // Each case starts without a destination, so a file left by the previous one cannot hide a
        // mistake.
        fs::remove_all(dest);
        std::string zip = MakeZip(folder, "slip.zip", {"first.txt=1", bad + "=evil", "after.txt=2"});
        EXPECT_EQ(FailureOf(zip, dest, true), kOutside);
        EXPECT_EQ(Tree(dest), std::vector<std::string>{"first.txt"});
        EXPECT_FALSE(fs::exists(folder / "x"));
        EXPECT_FALSE(fs::exists(folder / "up"));
        EXPECT_FALSE(fs::exists(absolute));
    }
}

// The names themselves stay inside the destination; the links that already lie there lead out of
// it. A check on the text of the path alone would let them pass.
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
    // The link is in turn the first folder, a deeper folder with missing folders below it, the
    // target file itself, and the target of a folder entry.
    for (std::string name : {"a/x", "sub/link/y/z", "file", "a/"}) {
        SCOPED_TRACE(name);
        std::string zip = MakeZip(folder, "link.zip", {name + "=boom"});
        // Overwriting is allowed here so that the refusal cannot come from the target already
        // existing.
        EXPECT_EQ(FailureOf(zip, dest, true), kOutside);
    }
    EXPECT_EQ(Tree(outside), std::vector<std::string>{"target.txt"});
    EXPECT_EQ(Text(outside + "/target.txt"), "keep");
    // Entries that do not pass through a link are unaffected by it.
    ZipFile::ExtractToDirectory(MakeZip(folder, "fine.zip", {"sub/fine.txt=ok", "b/x=ok"}), dest, false);
    EXPECT_EQ(Text(dest + "/sub/fine.txt"), "ok");
    EXPECT_EQ(Text(dest + "/b/x"), "ok");
}

// Without overwrite the second run passes the existing folder "f/" and stops at the first existing
// file, f/one.txt. With overwrite both files get the archive's contents back.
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
    // Overwrite replaces files but not folders, so the same obstacle gives a different message
    // here.
    EXPECT_EQ(FailureOf(onlyTwo, dest, true), "Could not create file '" + dest + "/two.txt'");
}

// One zip64 entry written by hand: SIZE zero bytes, or (with a claim) random bytes under a larger
// stated size; see tests/fixtures/zip/make_zip.py.
std::string MakeLargeZip(const Tests::TempFolder& folder, const std::string& name, const std::string& entry,
                         std::uint64_t size, std::uint64_t claimed = 0) {
    std::string path = folder / name;
    std::vector<std::string> words = {Tests::Python, Tests::FixturePath("zip/make_zip.py")};
    // Zero means that no size is claimed, and the entry then consists of zero bytes. The script
    // expects the mode first, then size, path and entry name.
    if (claimed != 0) {
        words.insert(words.end(), {"--claim", std::to_string(claimed)});
    } else {
        words.push_back("--zeros");
    }
    words.insert(words.end(), {std::to_string(size), path, entry});
    Tests::ToolRun run = Tests::RunTool(words);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    return path;
}

// The names in a folder that are temporary files of a write.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> found;
    // Looks at the folder's direct children only and throws if the folder does not exist, so a
    // caller also relies on the extraction having created it.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".qor-tmp-") != std::string::npos) {
            found.push_back(entry.path().filename().string());
        }
    }
    return found;
}

// A field of /proc/self/status in KiB.
std::uint64_t StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) {
            // The value follows the colon after white space and ends in " kB"; stoull skips the
            // former and stops at the latter. A field that is not found gives 0.
            return std::stoull(line.substr(field.size() + 1));
        }
    }
    return 0;
}

// Opening the existing target for writing would change outside.txt through the shared inode, or
// hang on the pipe for lack of a reader. The new content must therefore arrive as a separate file
// that takes over the name.
TEST(ZipFileTests, AHardLinkOrAPipeAtATargetIsReplacedNotWrittenThrough) {
    Tests::TempFolder folder;
    const std::string outside = folder / "outside.txt";
    File::WriteAllText(outside, "secret");
    const std::string dest = folder / "dest";
    fs::create_directories(dest);
    ASSERT_EQ(::link(outside.c_str(), (dest + "/linked.txt").c_str()), 0);
    const std::string pipe = dest + "/pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string zip = MakeZip(folder, "p.zip", {"linked.txt=from the zip", "pipe.txt=no longer a pipe"});
    EXPECT_EQ(FailureOf(zip, dest, false), "The file '" + dest + "/linked.txt' already exists.");
    // Runs on another thread so that a hang can be noticed. The future's destructor waits for that
    // thread, which is why the pipe has to be released before the test can return.
    auto extraction = std::async(std::launch::async, [&] { ZipFile::ExtractToDirectory(zip, dest, true); });
    if (extraction.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Free the blocked writer so that the test can end.
        ::close(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK));
        FAIL() << "the extraction blocked on the pipe";
    }
    // Rethrows whatever the extraction threw, which fails the test here.
    extraction.get();
    EXPECT_EQ(Text(dest + "/linked.txt"), "from the zip");
    EXPECT_EQ(Text(outside), "secret");
    // The file had two names before; once linked.txt has been replaced, one is left.
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    EXPECT_TRUE(fs::is_regular_file(pipe));
    EXPECT_EQ(Text(pipe), "no longer a pipe");
    EXPECT_TRUE(TemporaryFiles(dest).empty());
}

// The new content is 1 MiB of zeros and the file system holds 512 KiB, so the write must fail
// halfway. The 100000 old bytes fit and have to survive, which rules out truncating the target
// first.
TEST(ZipFileTests, AFullFileSystemLeavesTheOldFileWhole) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    Tests::TempFolder folder;
    const std::string dest = folder / "small";
    fs::create_directories(dest);
    if (::mount("tmpfs", dest.c_str(), "tmpfs", 0, "size=512k") != 0) {
        GTEST_SKIP() << "no tmpfs could be mounted here";
    }
    // Locals are destroyed in reverse order, so the unmount runs before the destructor of the
    // folder that holds the mount point, on early returns too. MNT_DETACH detaches the mount even
    // if something still uses it.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{dest};
    const std::string old(100000, 'o');
    File::WriteAllText(dest + "/big.bin", old);
    const std::string zip = MakeLargeZip(folder, "big.zip", "big.bin", 1 << 20);
    EXPECT_EQ(FailureOf(zip, dest, true), "Could not write '" + dest + "/big.bin'");
    EXPECT_EQ(Text(dest + "/big.bin"), old);
    EXPECT_TRUE(TemporaryFiles(dest).empty());
}

// Holding the whole entry in memory would raise the peak by about 1 GiB. The limit is 64 << 10 =
// 65536 KiB, that is 64 MiB, above the resident size measured just before.
TEST(ZipFileTests, AHighlyCompressedGibibyteExtractsInBoundedMemory) {
    Tests::TempFolder folder;
    constexpr std::uint64_t kSize = 1ull << 30;
    const std::string zip = MakeLargeZip(folder, "zeros.zip", "zeros.bin", kSize);
    const std::uint64_t before = StatusKiB("VmRSS");
    // Resets the peak resident size to the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
    ZipFile::ExtractToDirectory(zip, folder / "out", false);
    const std::uint64_t peak = StatusKiB("VmHWM");
    EXPECT_EQ(File::GetLength(folder / "out/zeros.bin"), static_cast<std::int64_t>(kSize));
    // Taking the smaller value keeps the unsigned difference from wrapping round if the peak is
    // below the earlier reading; it is then 0.
    EXPECT_LT(peak - std::min(peak, before), 64u << 10) << "peak " << peak << " KiB, before " << before << " KiB";
}

// The claim is 960 times the real size (30 GiB / 32 MiB), just under the roughly 1032 to 1 that
// deflate can reach. A check on the ratio cannot catch it, so the failure has to come up while
// extracting, and cleanup is tested with it.
TEST(ZipFileTests, AStatedSizeThatCannotBeWrittenIsAnIOException) {
    Tests::TempFolder folder;
    // 30 GiB stated for 32 MiB of data: within what deflate could expand, so only the data's early
    // end shows that the size is wrong.
    const std::string zip = MakeLargeZip(folder, "claim.zip", "big.bin", 32u << 20, 30ull << 30);
    const std::string message = FailureOf(zip, folder / "out", false);
    EXPECT_EQ(message.rfind(zip + ": big.bin: ", 0), 0u) << message;
    EXPECT_FALSE(fs::exists(folder / "out/big.bin"));
    EXPECT_TRUE(TemporaryFiles(folder / "out").empty());
}

TEST(ZipFileTests, RelativeDestinationIsTakenFromTheCurrentFolder) {
    Tests::TempFolder folder;
    std::string zip = MakeZip(folder, "p.zip", {"n.txt=rel"});
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // result is read.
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
    // A file that is no archive is reported with its own path alone; the failures of single
    // entries below also carry the entry's name.
    EXPECT_EQ(FailureOf(junk, folder / "d", false), junk + ": Not a zip archive");

    // Damaged entry data fails the checksum.
    std::string zip = MakeZip(folder, "crc.zip", {"good.txt=fine", "bad.txt=" + std::string(300, 'z')});
    Bytes bytes = File::ReadAllBytes(zip);
    std::size_t local = 0;
    // Looks for the second local header, that of bad.txt. The counter moves only when the
    // signature matches, so the first match compares 0 with 1 and the second compares 1 with 1. As
    // the first header precedes it, an offset of 0 can only mean that none was found.
    for (std::size_t seen = 0, i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4 && seen++ == 1) {
            local = i;
            break;
        }
    }
    ASSERT_NE(local, 0u);
    // A local header has 30 fixed bytes, followed by the name and the extra field, whose lengths
    // stand at 26 and 28. Reading just the low byte of each is enough for lengths below 256, such
    // as the 7 of "bad.txt".
    std::size_t data = local + 30 + bytes[local + 26] + bytes[local + 28];
    bytes[data + 2] ^= 0x01;
    File::WriteAllBytes(zip, bytes);
    std::string failure = FailureOf(zip, folder / "d", false);
    // Only the archive and entry prefix is fixed; the reason after it may vary.
    EXPECT_EQ(failure.rfind(zip + ": bad.txt: ", 0), 0u) << failure;
    EXPECT_EQ(Text(folder / "d/good.txt"), "fine"); // no rollback

    std::string bzip = MakeZip(folder, "bz.zip", {"b.txt=bzip2 data"}, true);
    EXPECT_EQ(FailureOf(bzip, folder / "e", false), bzip + ": b.txt: Compression method not supported");
}

// A hundred bytes of data cannot expand to 2 GiB, as deflate gives about 1032 to 1 at best. Unlike
// the 30 GiB claim above, this one can be refused from the sizes alone.
TEST(ZipFileTests, StatedSizesBeyondTheCompressedDataAreRefused) {
    Tests::TempFolder folder;
    std::string zip = MakeZip(folder, "big.zip", {"big.txt=" + std::string(100, 'b')});
    Bytes bytes = File::ReadAllBytes(zip);
    // Claim 2 GiB in the local and the central header (uncompressed size at 22 and 24).
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
        // The third signature byte tells the headers apart: 3 for a local one, 1 for a central
        // one. Both are changed so that they still agree with each other and only the compressed
        // size contradicts them.
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && (bytes[i + 2] == 3 || bytes[i + 2] == 1)) {
            std::size_t at = i + (bytes[i + 2] == 3 ? 22 : 24);
            // Stored with the low byte first, 00 00 00 80 reads as 0x80000000, which is 2147483648
            // bytes.
            bytes[at] = 0, bytes[at + 1] = 0, bytes[at + 2] = 0, bytes[at + 3] = 0x80;
        }
    }
    File::WriteAllBytes(zip, bytes);
    EXPECT_EQ(FailureOf(zip, folder / "d", false), zip + ": big.txt: Zip archive inconsistent");
    EXPECT_FALSE(fs::exists(folder / "d/big.txt"));
}

} // namespace
} // namespace Qor::Compression
