/*
 * Creates files with mixed-case names in a temporary folder and asks PathResolver for them in
 * other spellings. Resolve goes through a relative name one component at a time and takes the
 * spelling on disk, as FindEntry does for a single folder. Neither fails on a missing entry; the
 * caller's own spelling comes back instead.
 */
#include "formats/data/PathResolver.h"

#include "fixtures/DataFolderBuilder.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

TEST(PathResolverTests, ComponentsTakeTheCaseOnDisk) {
    Tests::DataFolderBuilder data;
    data.File("Traverse/TravSprt.bni", {1});
    std::string expected = data.Root() + "/Traverse/TravSprt.bni";
    // Both kinds of slash separate components, and leading, doubled and trailing ones add nothing
    // to the result.
    for (const char* name : {"TRAVERSE/TRAVSPRT.BNI", "traverse\\travsprt.bni", "//TRAVERSE//TRAVSPRT.BNI/",
                             "\\Traverse/TravSprt.bni\\"}) {
        EXPECT_EQ(PathResolver::Resolve(data.Root(), name), expected) << name;
    }
    EXPECT_EQ(PathResolver::Resolve(data.Root(), ""), data.Root());
    EXPECT_EQ(PathResolver::Resolve(data.Root(), "//"), data.Root());
    EXPECT_EQ(PathResolver::Resolve(data.Root() + "/", "traverse"), data.Root() + "/Traverse");
}

TEST(PathResolverTests, UnmatchedComponentsKeepTheCallersLetters) {
    Tests::DataFolderBuilder data;
    data.File("Traverse/TravSprt.bni", {1});
    EXPECT_EQ(PathResolver::Resolve(data.Root(), "MISC/QorFont.FTI"), data.Root() + "/MISC/QorFont.FTI");
    // Each component is settled on its own: the folder takes its spelling from disk although the
    // file in it does not exist.
    EXPECT_EQ(PathResolver::Resolve(data.Root(), "traverse/Missing.BNI"), data.Root() + "/Traverse/Missing.BNI");
    EXPECT_EQ(PathResolver::Resolve(data.Root() + "/nowhere", "A/b"), data.Root() + "/nowhere/A/b");
    EXPECT_EQ(PathResolver::FindEntry(data.Root() + "/nowhere", "x"), "x");
    // A file is not a folder to look into.
    EXPECT_EQ(PathResolver::FindEntry(data.Root() + "/Traverse/TravSprt.bni", "X"), "X");
}

TEST(PathResolverTests, ExactMatchesWinOverFoldedOnes) {
    Tests::DataFolderBuilder data;
    // The two names can exist side by side only on a case-sensitive file system.
    data.File("dup/TRAVSPRT.BNI", {1}).File("dup/travsprt.bni", {2});
    std::string folder = data.PathOf("dup");
    EXPECT_EQ(PathResolver::FindEntry(folder, "TRAVSPRT.BNI"), "TRAVSPRT.BNI");
    EXPECT_EQ(PathResolver::FindEntry(folder, "travsprt.bni"), "travsprt.bni");
    // Neither name matches exactly and a folder is listed in no fixed order, so either answer is
    // accepted.
    std::string mixed = PathResolver::FindEntry(folder, "TravSprt.Bni");
    EXPECT_TRUE(mixed == "TRAVSPRT.BNI" || mixed == "travsprt.bni") << mixed;
}

TEST(PathResolverTests, OnlyAsciiLettersFold) {
    Tests::DataFolderBuilder data;
    data.File("x/\xC3\xA9t\xC3\xA9.txt", {1}); // "été" in lower case
    std::string folder = data.PathOf("x");
    EXPECT_EQ(PathResolver::FindEntry(folder, "\xC3\xA9T\xC3\xA9.TXT"), "\xC3\xA9t\xC3\xA9.txt");
    // The accented capitals differ from the stored letters in their second byte, 0x89 against
    // 0xA9, and are not folded. Nothing matches, and the name comes back as given.
    EXPECT_EQ(PathResolver::FindEntry(folder, "\xC3\x89T\xC3\x89.TXT"), "\xC3\x89T\xC3\x89.TXT"); // "ÉTÉ"
}

} // namespace
} // namespace Qor::Formats
