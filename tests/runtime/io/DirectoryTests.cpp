/*
 * Exercises the static Directory functions against real folders: pattern matching, sorted and
 * recursive listings, creation, deletion and the writability probe. Apart from the pattern table,
 * which touches no disk, each test fills a TempFolder of its own and then compares complete result
 * vectors, so the order and spelling of the paths are checked along with their presence. Raw POSIX
 * calls stand in for File where a link or an unusual name is needed.
 */
#include "runtime/io/Directory.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Qor {
namespace {

using Paths = std::vector<std::string>;

TEST(DirectoryTests, MatchPatternTable) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.png", "*.png", true},     {"A.PNG", "*.png", true},    {"a.png.bak", "*.png", false},
        {"x", "*", true},             {"x", "*.*", false},         {"a.b", "*.*", true},
        {"", "", true},               {"a", "", false},            {"", "*", true},
        {"", "?", false},             {"ab", "?", false},          {"ab", "??", true},
        {"\xC3\xA9", "?", false},     {"\xC3\xA9", "??", true},    {"abcabd", "*abd", true},
        {"abcab", "*ab*c", false},    {"mississippi", "m*iss*ppi", true}, {"ZIP", "z?p", true},
        {"\xC3\xA9", "\xC3\x89", false}, {"level1.cmi", "LEVEL*.CMI", true}, {"ab", "a**", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Directory::MatchPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST(DirectoryTests, ListingsAreFilteredAndSortedByteWise) {
    Tests::TempFolder folder;
    for (const char* name : {"b.PNG", "a.png", "c.txt", "x", "B.png"}) {
        File::WriteAllText(folder / name, "");
    }
    // This folder fits "*.png" as well, so the file listings below also prove that folders are
    // left out by kind and not by name.
    Directory::CreateDirectory(folder / "dir.png");
    Directory::CreateDirectory(folder / "Sub");

    const std::string root = folder.Path();
    // Byte order puts "B" (0x42) before "a" (0x61) and "b" (0x62), so the case-blind matching must
    // not carry over into the sorting.
    EXPECT_EQ(Directory::GetFiles(root, "*.png"), (Paths{root + "/B.png", root + "/a.png", root + "/b.PNG"}));
    EXPECT_EQ(Directory::GetFiles(root, "*"),
              (Paths{root + "/B.png", root + "/a.png", root + "/b.PNG", root + "/c.txt", root + "/x"}));
    // The dot in "*.*" is literal: four of the five files have one, while "x" does not.
    EXPECT_EQ(Directory::GetFiles(root, "*.*").size(), 4u);
    EXPECT_EQ(Directory::GetDirectories(root), (Paths{root + "/Sub", root + "/dir.png"}));
    EXPECT_EQ(Directory::GetDirectories(root, "s*"), (Paths{root + "/Sub"}));

    // The folder text is kept as given, with "\" turned into "/" and one separator added.
    EXPECT_EQ(Directory::GetFiles(root + "/", "x"), (Paths{root + "/x"}));
    EXPECT_EQ(Directory::GetFiles(root + "\\.", "x"), (Paths{root + "/./x"}));
}

TEST(DirectoryTests, RecursiveListingWalksSubfoldersButNotLinksToFolders) {
    Tests::TempFolder folder;
    const std::string root = folder.Path();
    Directory::CreateDirectory(folder / "a/b");
    Directory::CreateDirectory(folder / "z");
    File::WriteAllText(folder / "a/b/deep.txt", "");
    File::WriteAllText(folder / "a/top.txt", "");
    File::WriteAllText(folder / "z/last.TXT", "");
    File::WriteAllText(folder / "root.txt", "");
    File::WriteAllText(folder / "other.bin", "");
    // Were this link followed, deep.txt and top.txt would turn up a second time below "linked",
    // and a link to a parent folder could make the walk endless.
    ASSERT_EQ(::symlink((folder / "a").c_str(), (folder / "linked").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "root.txt").c_str(), (folder / "alias.txt").c_str()), 0);
    // The name fits "*.txt", but the link leads nowhere, so it counts as neither file nor folder
    // and is absent from the listings below.
    ASSERT_EQ(::symlink((folder / "gone").c_str(), (folder / "dangling.txt").c_str()), 0);

    // The order is that of the whole paths: "a/top.txt" comes before "alias.txt" because "/"
    // (0x2F) is less than "l" (0x6C).
    EXPECT_EQ(Directory::GetFiles(root, "*.txt", true),
              (Paths{root + "/a/b/deep.txt", root + "/a/top.txt", root + "/alias.txt", root + "/root.txt",
                     root + "/z/last.TXT"}));
    EXPECT_EQ(Directory::GetFiles(root, "*.txt", false), (Paths{root + "/alias.txt", root + "/root.txt"}));
    // A link to a folder is not entered by the recursive walk, yet it is still listed as a folder
    // here.
    EXPECT_EQ(Directory::GetDirectories(root), (Paths{root + "/a", root + "/linked", root + "/z"}));
}

// Linux names may hold ":" and "\", so a listed name can look like a drive or a rooted path; the
// listing still puts the folder in front of it.
TEST(DirectoryTests, ListedNamesThatLookRootedKeepTheirFolder) {
    Tests::TempFolder folder;
    const std::string root = folder.Path();
    Directory::CreateDirectory(folder / "sub");
    for (const char* name : {"/c:x.txt", "/\\back.txt", "/sub/e:f.txt"}) {
        // The file is made with creat because the path conversion would turn the backslash into a
        // separator and name a different file.
        ASSERT_EQ(::close(::creat((root + name).c_str(), 0600)), 0) << name;
    }

    // The backslash in the name comes back as "/", which gives the double slash in the first path.
    // Path::Combine would drop the folder for names like these, so the listing cannot be built on
    // it.
    EXPECT_EQ(Directory::GetFiles(root, "*", true),
              (Paths{root + "//back.txt", root + "/c:x.txt", root + "/sub/e:f.txt"}));
    EXPECT_EQ(Directory::GetFiles(root + "/", "c*"), (Paths{root + "/c:x.txt"}));
    EXPECT_EQ(Directory::GetFiles(folder / "sub", "*"), (Paths{root + "/sub/e:f.txt"}));
}

TEST(DirectoryTests, ListingsOfMissingFoldersOrFilesThrow) {
    Tests::TempFolder folder;
    const std::string missing = folder / "missing";
    const std::string file = folder / "file";
    File::WriteAllText(file, "");
    // A plain file in the folder's place is reported exactly like a missing folder.
    for (const std::string& path : {missing, file}) {
        try {
            Directory::GetFiles(path, "*");
            ADD_FAILURE() << "no exception for " << path;
        } catch (const DirectoryNotFoundException& error) {
            EXPECT_EQ(std::string(error.what()), "Could not find a part of the path '" + path + "'.");
        }
        EXPECT_THROW(Directory::GetDirectories(path, "*"), DirectoryNotFoundException);
        EXPECT_THROW(Directory::GetFiles(path, "*", true), DirectoryNotFoundException);
    }
}

TEST(DirectoryTests, NamesWithoutUtf8FormFailTheListing) {
    Tests::TempFolder folder;
    File::WriteAllText(folder / "ok.txt", "");
    // The byte FF never occurs in UTF-8, so this name cannot be returned as text. One such name
    // fails the whole listing, although ok.txt beside it is fine.
    const std::string bad = folder.Path() + "/bad\xFF.txt";
    ASSERT_EQ(::close(::creat(bad.c_str(), 0600)), 0);
    EXPECT_THROW(Directory::GetFiles(folder.Path(), "*"), std::runtime_error);
    EXPECT_THROW(File::Exists(bad), std::runtime_error);

    // A folder listing may leave such names out instead.
    Directory::CreateDirectory(folder / "ok");
    ASSERT_EQ(::mkdir((folder.Path() + "/bad\xFF").c_str(), 0700), 0);
    EXPECT_THROW(Directory::GetDirectories(folder.Path()), std::runtime_error);
    EXPECT_EQ(Directory::GetDirectories(folder.Path(), "*", Directory::NamesWithoutUtf8::Skip),
              std::vector<std::string>{folder / "ok"});
}

// Failures of the file system are swallowed here, so callers have to ask Exists for the outcome.
// Paths with a NUL character are the exception and still throw, as the file tests show.
TEST(DirectoryTests, CreateAndDeleteNeverThrow) {
    Tests::TempFolder folder;
    const std::string deep = folder / "x/y/z";
    Directory::CreateDirectory(deep);
    EXPECT_TRUE(Directory::Exists(deep));
    EXPECT_NO_THROW(Directory::CreateDirectory(deep));
    File::WriteAllText(folder / "file", "");
    EXPECT_NO_THROW(Directory::CreateDirectory(folder / "file/sub"));
    EXPECT_FALSE(Directory::Exists(folder / "file"));
    EXPECT_FALSE(Directory::Exists(folder / "none"));

    File::WriteAllText(folder / "x/y/z/f", "");
    // Without the recursive flag a folder that still has entries stays, and the caller is not
    // told.
    Directory::Delete(folder / "x");
    EXPECT_TRUE(Directory::Exists(folder / "x"));
    Directory::Delete(folder / "x", true);
    EXPECT_FALSE(Directory::Exists(folder / "x"));
    EXPECT_NO_THROW(Directory::Delete(folder / "x", true));
    EXPECT_NO_THROW(Directory::Delete(folder / "x"));

    Directory::CreateDirectory(folder / "empty");
    Directory::Delete(folder / "empty");
    EXPECT_FALSE(Directory::Exists(folder / "empty"));
    // A plain file at the path is removed too, not only an empty folder.
    Directory::Delete(folder / "file");
    EXPECT_FALSE(File::Exists(folder / "file"));
}

TEST(DirectoryTests, WritabilityProbeLeavesNothingBehind) {
    Tests::TempFolder folder;
    EXPECT_TRUE(Directory::IsWritable(folder.Path()));
    // The probe has to clean up its own file, and for a missing folder it must not create that
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_FALSE(Directory::IsWritable(folder / "missing"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    // A folder in the probe's place makes the probe fail and is left alone.
    Directory::CreateDirectory(folder / "busy/.write-test");
    EXPECT_FALSE(Directory::IsWritable(folder / "busy"));
    EXPECT_TRUE(Directory::Exists(folder / "busy/.write-test"));
}

} // namespace
} // namespace Qor
