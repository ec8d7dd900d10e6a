/*
 * Checks File and the TemporaryFile class through their visible effects on disk: exact message
 * texts, file contents, modes, times, links and the entries left in a folder. The tests build
 * files in a TempFolder, act through File, and often look at the result through std::filesystem or
 * POSIX calls so that File is not its only witness. A recurring theme is that a write shows up
 * whole or not at all, which the test with killed child processes tries under real interruption.
 * Small helpers turn text into bytes, list a folder and catch an exception for its message.
 */
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/io/TemporaryFile.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Qor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A plain C string converts to a view that ends at its first NUL, so content holding a NUL needs a
// view with an explicit length.
Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The order of a directory iterator is unspecified, so callers compare a single entry, count the
// entries or filter them. Names with a leading dot are included, which is what makes leftover
// temporary files visible.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The exception type has to be given by the caller, while the action's type is deduced. Derived
// exceptions are caught as well; an unrelated one passes through and fails the test in the
// framework. If nothing is thrown, the failure is recorded and an empty string lets the test go
// on.
template <typename Exception, typename Action>
std::string MessageOf(Action action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

TEST(FileTests, MissingFilesAndFoldersGiveTheNotFoundTexts) {
    Tests::TempFolder folder;
    const std::string missing = folder / "none.bin";
    const std::string expected = "Could not find file '" + missing + "'.";
    EXPECT_EQ(MessageOf<FileNotFoundException>([&] { File::ReadAllBytes(missing); }), expected);
    EXPECT_EQ(MessageOf<FileNotFoundException>([&] { File::ReadAllText(missing); }), expected);
    EXPECT_EQ(MessageOf<FileNotFoundException>([&] { File::ReadAllLines(missing); }), expected);
    EXPECT_EQ(MessageOf<FileNotFoundException>([&] { File::GetLength(missing); }), expected);
    // The text from OpenRead has no full stop at its end, unlike the others, and the comparison is
    // exact.
    EXPECT_EQ(MessageOf<FileNotFoundException>([&] { File::OpenRead(missing); }),
              "Could not find file '" + missing + "'");
    // A folder is no file, and the message quotes the path exactly as given.
    const std::string asGiven = folder.Path() + "\\.";
    EXPECT_EQ(MessageOf<FileNotFoundException>([&] { File::ReadAllBytes(asGiven); }),
              "Could not find file '" + asGiven + "'.");
    EXPECT_THROW(File::GetLength(folder.Path()), FileNotFoundException);
    EXPECT_THROW(File::OpenRead(folder.Path()), FileNotFoundException);
}

TEST(FileTests, ExistsDeleteAndTimesNeverThrow) {
    Tests::TempFolder folder;
    const std::string file = folder / "a.txt";
    EXPECT_FALSE(File::Exists(file));
    // A missing file gives time 0 instead of an exception, so a caller cannot tell it from a file
    // dated at the epoch.
    EXPECT_EQ(File::GetLastWriteTime(file), 0);
    EXPECT_NO_THROW(File::Delete(file));

    File::WriteAllText(file, "abc");
    EXPECT_TRUE(File::Exists(file));
    EXPECT_FALSE(File::Exists(folder.Path()));
    EXPECT_EQ(File::GetLength(file), 3);

    const std::string link = folder / "link";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    EXPECT_TRUE(File::Exists(link));
    // The length is that of the file behind the link, not the length of the link's own text.
    EXPECT_EQ(File::GetLength(link), 3);

    // The first entry is the access time and the second the write time. The nanoseconds are as
    // high as they go, so rounding would give 1234567891; the expected value shows that the
    // fraction is cut off.
    const timespec times[2] = {{1000000000, 0}, {1234567890, 999999999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(File::GetLastWriteTime(file), 1234567890);

    // Deleting a folder through File does nothing and reports nothing.
    File::Delete(folder.Path());
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
    File::Delete(file);
    EXPECT_FALSE(File::Exists(file));
}

// The mark counts only when all three bytes stand at the very start: alone they read as empty
// text, while the first two bytes by themselves, or a mark after "ok", stay in the text. Reading
// bytes never drops it.
TEST(FileTests, ByteOrderMarkIsDroppedOnlyWhenTextFollows) {
    Tests::TempFolder folder;
    const struct {
        const char* content;
        const char* text;
    } cases[] = {
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB", "\xEF\xBB"},
        {"\xEF\xBB\xBFok", "ok"},
        {"ok\xEF\xBB\xBF", "ok\xEF\xBB\xBF"},
    };
    for (const auto& c : cases) {
        const std::string file = folder / "t.txt";
        File::WriteAllText(file, c.content);
        EXPECT_EQ(File::ReadAllText(file), c.text);
        EXPECT_EQ(File::ReadAllBytes(file), ToBytes(c.content));
    }
}

TEST(FileTests, LinesAreWrittenWithCrLfAndSplitAtEveryLineBreak) {
    Tests::TempFolder folder;
    const std::string file = folder / "lines.txt";
    File::WriteAllLines(file, {"a", "b"});
    // Every line gets its ending, the last one included, so two one-letter lines make six bytes
    // and an empty list makes an empty file.
    EXPECT_EQ(File::ReadAllBytes(file), ToBytes("a\r\nb\r\n"));
    EXPECT_EQ(File::ReadAllLines(file), (std::vector<std::string>{"a", "b"}));
    File::WriteAllLines(file, {});
    EXPECT_EQ(File::GetLength(file), 0);

    // A break ends a line and does not open another, so "\n" is one empty line and empty text has
    // none. "\r\n" counts as one break: "a\r\r\nb" splits at the lone "\r" and then at the pair,
    // leaving an empty line between, whereas "\n\r" is two breaks. A NUL is ordinary content.
    const struct {
        std::string_view text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\nb\rc\n", {"a", "b", "c"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {std::string_view("x\0y", 3), {std::string("x\0y", 3)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(File::SplitLines(c.text), c.lines) << c.text;
    }
}

TEST(FileTests, WriteReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
    Tests::TempFolder folder;
    const std::string file = folder / "settings.cfg";
    Bytes large(3 << 20);
    for (std::size_t i = 0; i < large.size(); ++i) {
        // The division keeps the pattern from repeating every 256 bytes. Data displaced by 4096
        // bytes, for example, would be off by 16 or 17 in each value and so fail the comparison.
        large[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    File::WriteAllBytes(file, large);
    EXPECT_EQ(File::ReadAllBytes(file), large);
    // The replacing file must take over the mode of the one it replaces; 0640 differs from what a
    // usual mask such as 022 gives a new file.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    File::WriteAllText(file, "new");
    EXPECT_EQ(File::ReadAllText(file), "new");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"settings.cfg"});

    // A new file gets the usual mode for new files (0666 less the creation mask), not 0600.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // The mask can only be read by setting it, hence the two calls above, the second of which puts
    // it back. With a mask of 022 the expected mode is 0644.
    File::WriteAllText(folder / "fresh", "x");
    EXPECT_EQ(std::filesystem::status(folder / "fresh").permissions(), std::filesystem::perms(0666 & ~mask));
}

TEST(FileTests, WriteFollowsLinksAndWritesSpecialFilesInPlace) {
    Tests::TempFolder folder;
    const std::string real = folder / "real.cfg";
    const std::string link = folder / "link.cfg";
    File::WriteAllText(real, "old");
    // The target is relative to the folder of the link, not to the current directory of the
    // process.
    ASSERT_EQ(::symlink("real.cfg", link.c_str()), 0);
    File::WriteAllText(link, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(File::ReadAllText(real), "new");

    const std::string pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening the reading end without blocking returns at once although no writer exists yet. With
    // a reader present, the write below can open the pipe without waiting, and its seven bytes
    // stay in the pipe until they are read.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    File::WriteAllText(pipe, "through");
    char received[16] = {};
    EXPECT_EQ(::read(reader, received, sizeof(received)), 7);
    ::close(reader);
    EXPECT_STREQ(received, "through");
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST(FileTests, WriteThroughADanglingLinkKeepsTheLinkAndCreatesItsFile) {
    Tests::TempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    const std::string link = folder / "link.cfg";
    // The system walks through "sub" before going up again, so that folder has to exist for the
    // link to lead to made.cfg.
    ASSERT_EQ(::symlink("sub/../made.cfg", link.c_str()), 0);
    File::WriteAllText(link, "first");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(File::ReadAllText(folder / "made.cfg"), "first");

    // A chain of links ends at the file the last one names, here in another folder.
    const std::string chain = folder / "chain.cfg";
    ASSERT_EQ(::symlink((folder / "sub/next.cfg").c_str(), chain.c_str()), 0);
    // This name is relative to "sub", where the second link lies. Resolving it against the folder
    // of the first link would create end.cfg in the wrong place.
    ASSERT_EQ(::symlink("end.cfg", (folder / "sub/next.cfg").c_str()), 0);
    File::WriteAllText(chain, "second");
    EXPECT_TRUE(std::filesystem::is_symlink(chain));
    EXPECT_EQ(File::ReadAllText(folder / "sub/end.cfg"), "second");

    const std::string loop = folder / "loop.cfg";
    ASSERT_EQ(::symlink("loop.cfg", loop.c_str()), 0);
    // A link to itself has no final file, so the write has to give up with an error rather than
    // follow it forever or replace the link.
    EXPECT_THROW(File::WriteAllText(loop, "never"), IOException);
    EXPECT_TRUE(std::filesystem::is_symlink(loop));
}

TEST(FileTests, PathsWithANulCharacterAreRefused) {
    Tests::TempFolder folder;
    const std::string kept = folder / "a";
    File::WriteAllText(kept, "kept");
    std::filesystem::create_directory(folder / "d");
    // The explicit length keeps the NUL in the string. A system call would stop reading there and
    // act on "a", the file that has to survive.
    const std::string file = kept + std::string("\0b", 2);
    const std::string directory = (folder / "d") + std::string("\0x", 2);
    // Even the calls that otherwise report failure quietly, such as Exists and both Delete
    // functions, have to throw here.
    const std::vector<std::function<void()>> actions = {
        [&] { File::Delete(file); },
        [&] { File::Exists(file); },
        [&] { File::WriteAllText(file, "x"); },
        [&] { File::ReadAllBytes(file); },
        [&] { File::Copy(kept, file, true); },
        [&] { File::Move(file, kept); },
        [&] { File::Create(file); },
        [&] { Directory::Delete(directory, true); },
        [&] { Directory::CreateDirectory(directory); },
        [&] { Directory::GetFiles(directory); },
    };
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // The lambdas have no names, so the index tells which action failed.
        SCOPED_TRACE(i);
        EXPECT_THROW(actions[i](), ArgumentException);
    }
    // Had a path been cut at its NUL, Delete would have removed this file, or the write would have
    // left "x" in it.
    EXPECT_EQ(File::ReadAllText(kept), "kept");
    EXPECT_TRUE(Directory::Exists(folder / "d"));
}

// The temporary files of a target left in its folder.
std::vector<std::string> TemporaryFilesOf(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& entry : Entries(folder)) {
        // This fixes the naming scheme: a dot, the target's name, the marker and then a suffix. A
        // change to the scheme in TemporaryFile has to be made here too, or the counts below drop
        // to zero.
        if (entry.starts_with("." + name + ".qor-tmp-")) {
            found.push_back(entry);
        }
    }
    return found;
}

TEST(FileTests, StaleTemporaryFilesAreRemovedAndHeldOnesStay) {
    Tests::TempFolder folder;
    const std::string target = folder / "save.dat";
    // Left by a killed writer: nobody holds its lock.
    File::WriteAllText(folder / ".save.dat.qor-tmp-0", "stale");
    File::WriteAllText(folder / ".save.dat.qor-tmp-3", "stale");
    {
        // A running writer of the same target, in this process.
        TemporaryFile running(target);
        ASSERT_EQ(running.Error(), 0);
        // This second writer of the same target has to leave the running one's file alone while it
        // clears away a stale one.
        File::WriteAllText(target, "written");
        EXPECT_EQ(File::ReadAllText(target), "written");
        EXPECT_TRUE(File::Exists(running.Name()));
        // Two stale files and the running one would make three, so exactly one stale file is gone
        // after this write.
        EXPECT_EQ(TemporaryFilesOf(folder.Path(), "save.dat").size(), 2u) << "the running one and one stale";
        running.Write(ToBytes("from the running writer"));
        // The running writer commits last, so its content replaces "written", which was complete
        // in the meantime.
        running.Commit(target, true);
        EXPECT_EQ(running.Error(), 0);
    }
    EXPECT_EQ(File::ReadAllText(target), "from the running writer");
    File::WriteAllText(target, "again");
    EXPECT_EQ(TemporaryFilesOf(folder.Path(), "save.dat").size(), 1u);
    // Many writers of one target at once each get a file of their own.
    std::vector<std::unique_ptr<TemporaryFile>> writers;
    for (int i = 0; i < 20; ++i) {
        writers.push_back(std::make_unique<TemporaryFile>(target));
        ASSERT_EQ(writers.back()->Error(), 0);
    }
    // Exactly 20 means that the stale file still there before the loop is gone or has been taken
    // over, and that no two writers share a file.
    EXPECT_EQ(TemporaryFilesOf(folder.Path(), "save.dat").size(), 20u);
    // Destroying a writer that has not committed removes its file.
    writers.clear();
    EXPECT_TRUE(TemporaryFilesOf(folder.Path(), "save.dat").empty());
    // A long name is cut in the temporary name, at a character boundary.
    const std::string longName = std::string(199, 'x') + "\xC3\xA4" + std::string(40, 'y');
    // The name has 241 bytes, and its two-byte character sits at offsets 199 and 200. A cut after
    // 200 bytes would split it and leave a name that is not valid UTF-8.
    File::WriteAllText(folder / longName, "long");
    EXPECT_EQ(File::ReadAllText(folder / longName), "long");
}

TEST(FileTests, WritersKilledAtRandomMomentsLeaveWholeTargetsAndAtMostOneStaleFileEach) {
    Tests::TempFolder folder;
    const std::vector<std::string> names = {"one.dat", "two.dat"};
    // The contents differ in both letter and length, so a truncated or mixed file equals neither
    // of them.
    const std::vector<Bytes> contents = {Bytes(150000, 'a'), Bytes(70000, 'b')};
    for (const std::string& name : names) {
        File::WriteAllBytes(folder / name, contents[0]);
    }
    // The fixed seed repeats the same delays in each run, although the moment a kill really lands
    // still depends on scheduling.
    std::mt19937 random(18);
    std::uniform_int_distribution<int> delay(0, 2000);
    // Counts the rounds in which a kill left a temporary file. Without the lower bound at the end,
    // the test would also pass if every kill missed the writes and nothing had been tried.
    int roundsWithStaleFiles = 0;
    for (int round = 0; round < 200; ++round) {
        // The pipe tells the parent when the child has finished its first write, so the random
        // delay starts with the child already in its loop.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // The child never leaves this loop, so it cannot run on into the rest of the test. The
            // indexes go through all pairs in four steps: first content to one.dat, then to
            // two.dat, then the second content to each.
            for (std::size_t i = 0;; ++i) {
                File::WriteAllBytes(folder / names[i % 2], contents[(i / 2) % 2]);
                if (i == 0) {
                    (void)!::write(ready[1], "r", 1);
                }
            }
        }
        ::close(ready[1]);
        // The parent has closed its own writing end by now, so if the child dies early the read
        // ends instead of waiting forever.
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        // Waiting makes sure that the child is gone and its locks are released before the folder
        // is examined, and it keeps dead processes from piling up over 200 rounds.
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        bool stale = false;
        for (const std::string& name : names) {
            const Bytes now = File::ReadAllBytes(folder / name);
            ASSERT_TRUE(now == contents[0] || now == contents[1]) << name << " torn in round " << round;
            // All rounds share one folder, so the limit of one holds only if later writers clear
            // away what earlier kills left behind.
            const std::size_t left = TemporaryFilesOf(folder.Path(), name).size();
            ASSERT_LE(left, 1u) << name << " in round " << round;
            stale = stale || left > 0;
        }
        roundsWithStaleFiles += stale ? 1 : 0;
    }
    // The kills did land in the middle of writes.
    EXPECT_GT(roundsWithStaleFiles, 20);
}

TEST(FileTests, FailedWritesThrowAndChangeNothing) {
    Tests::TempFolder folder;
    const std::string inMissing = folder / "missing/x.bin";
    EXPECT_EQ(MessageOf<IOException>([&] { File::WriteAllText(inMissing, "x"); }),
              "Could not write '" + inMissing + "'.");
    // A write does not create missing parent folders.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

    const std::string sub = folder / "sub";
    std::filesystem::create_directory(sub);
    EXPECT_THROW(File::WriteAllBytes(sub, {}), IOException);
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_EQ(MessageOf<IOException>([&] { File::Create(sub); }), "Could not create file '" + sub + "'");

    // A read-only file is not replaced behind its back (the super-user may write anything).
    const std::string locked = folder / "locked.cfg";
    File::WriteAllText(locked, "locked");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    // The super-user passes the permission check, so the expected outcome depends on who runs the
    // test.
    if (::geteuid() == 0) {
        File::WriteAllText(locked, "root");
        EXPECT_EQ(File::ReadAllText(locked), "root");
    } else {
        EXPECT_THROW(File::WriteAllText(locked, "changed"), IOException);
        // Source and target are the same file. Copying a writable file onto itself succeeds in the
        // copy test, so it is the missing write permission that counts here.
        EXPECT_THROW(File::Copy(folder / "locked.cfg", locked, true), IOException);
        EXPECT_EQ(File::ReadAllText(locked), "locked");
    }
    // Only "sub" and locked.cfg remain, so the failed writes left no temporary files.
    EXPECT_EQ(Entries(folder.Path()).size(), 2u);
}

TEST(FileTests, CopyRefusesAnExistingTargetUnlessAskedAndKeepsModeAndTime) {
    Tests::TempFolder folder;
    const std::string source = folder / "a";
    const std::string target = folder / "b";
    File::WriteAllText(source, "source");
    File::WriteAllText(target, "target");
    // Overwriting is off by default, and the message ends with the system's text for the reason.
    EXPECT_EQ(MessageOf<IOException>([&] { File::Copy(source, target); }),
              "Could not copy '" + source + "' to '" + target + "': " + std::strerror(EEXIST));
    EXPECT_EQ(File::ReadAllText(target), "target");

    // A usual creation mask would not produce 0604, so finding it on the target shows that the
    // mode was copied.
    ASSERT_EQ(::chmod(source.c_str(), 0604), 0);
    const timespec times[2] = {{1500000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    File::Copy(source, target, true);
    EXPECT_EQ(File::ReadAllText(target), "source");
    EXPECT_EQ(File::GetLastWriteTime(target), 1600000000);
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0604));

    const std::string fresh = folder / "c";
    File::Copy(source, fresh);
    EXPECT_EQ(File::ReadAllText(fresh), "source");
    // Copying a file onto itself must not empty it before it has been read.
    File::Copy(fresh, fresh, true);
    EXPECT_EQ(File::ReadAllText(fresh), "source");

    const std::string missing = folder / "none";
    EXPECT_EQ(MessageOf<IOException>([&] { File::Copy(missing, target, true); }),
              "Could not copy '" + missing + "' to '" + target + "': " + std::strerror(ENOENT));
    EXPECT_THROW(File::Copy(folder.Path(), folder / "d"), IOException);
    // The three entries are a, b and c: the refused copy of a folder created no "d", and no
    // temporary file is left.
    EXPECT_EQ(Entries(folder.Path()).size(), 3u);
}

TEST(FileTests, MoveReplacesTheTargetAndAFailedMoveKeepsIt) {
    Tests::TempFolder folder;
    const std::string source = folder / "a";
    const std::string target = folder / "b";
    // Both values of the flag give the same result here: the target is replaced even when
    // overwrite is false.
    for (const bool overwrite : {true, false}) {
        File::WriteAllText(source, "moved");
        File::WriteAllText(target, "old");
        File::Move(source, target, overwrite);
        EXPECT_FALSE(File::Exists(source));
        EXPECT_EQ(File::ReadAllText(target), "moved");
    }
    // The source is missing: the move fails and the target survives, with or without the flag.
    for (const bool overwrite : {true, false}) {
        // The target must not be removed ahead of the rename, or a missing source would cost the
        // caller both files.
        EXPECT_EQ(MessageOf<IOException>([&] { File::Move(source, target, overwrite); }),
                  "Could not move '" + source + "' to '" + target + "': " + std::strerror(ENOENT));
        EXPECT_EQ(File::ReadAllText(target), "moved");
    }
}

TEST(FileTests, MoveAcrossFileSystemsCopiesThenRemovesTheSource) {
    Tests::TempFolder folder;
    struct stat here {};
    struct stat shared {};
    // On a single file system a plain rename would do, and the path that copies would go untested,
    // so the test is skipped when the device numbers are equal.
    if (::stat("/dev/shm", &shared) != 0 || ::stat(folder.Path().c_str(), &here) != 0 ||
        here.st_dev == shared.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    }
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/dev/shm/qor-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string other = pattern;
    const std::string source = Path::Combine(other, "a");
    const std::string target = folder / "b";
    File::WriteAllText(source, "across");
    File::WriteAllText(target, "old");
    const timespec times[2] = {{1500000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    File::Move(source, target);
    EXPECT_FALSE(File::Exists(source));
    EXPECT_EQ(File::ReadAllText(target), "across");
    // The copy has to carry the write time along, since a rename would have kept it.
    EXPECT_EQ(File::GetLastWriteTime(target), 1600000000);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"b"});

    // As with a rename, a link in the target's place is replaced, not written through.
    const std::string linked = folder / "linked";
    File::WriteAllText(linked, "kept");
    ASSERT_EQ(::symlink("linked", (folder / "link").c_str()), 0);
    File::WriteAllText(source, "second");
    File::Move(source, folder / "link");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(File::ReadAllText(folder / "link"), "second");
    EXPECT_EQ(File::ReadAllText(linked), "kept");
    // This folder lies outside the TempFolder, so it is removed by hand.
    std::filesystem::remove_all(other);
}

TEST(FileTests, StreamsAndUnannouncedLengthsReadWhole) {
    Tests::TempFolder folder;
    const std::string file = folder / "stream.bin";
    {
        // The inner block closes the stream, which flushes its buffer before the file is read
        // back.
        std::ofstream out = File::Create(file);
        out << "line\r\n" << '\0' << "end";
    }
    std::ifstream in = File::OpenRead(file);
    // These iterators take every character as it is, whereas reading with >> would skip the white
    // space.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, std::string("line\r\n\0end", 10));

    // Files under /proc report no length but still read whole.
    EXPECT_NE(File::ReadAllText("/proc/self/status").find("Umask:"), std::string::npos);
}

} // namespace
} // namespace Qor
