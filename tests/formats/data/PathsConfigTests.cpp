/*
 * Covers the small settings file that can name the data folder. FindValue searches a text for a
 * key in the paths section, Unquote undoes the quoting of a value, and GetValue applies the search
 * to the file in the program folder.
 */
#include "formats/data/PathsConfig.h"

#include "runtime/core/AppContext.h"

#include "fixtures/DataFolderBuilder.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

TEST(PathsConfigTests, ValuesComeOnlyFromThePathsSection) {
    struct Case {
        const char* Text;
        const char* Expected;
    };
    // Section and key names are trimmed but must match in letter case, and the first usable line
    // for a key wins. A line without an equals sign is passed over. Only the first equals sign
    // splits, so "a = b" survives as a value.
    const Case cases[] = {
        {"[paths]\nqor = D:\\Data\n", "D:\\Data"},
        {"[paths]\r\nqor=/games/qor\r\nbeta=/x\r\n", "/games/qor"},
        {"[  paths  ]\nqor = /a\n", "/a"},
        {"[Paths]\nqor = /a\n", ""},
        {"qor = /before\n[paths]\n", ""},
        {"[other]\nqor = /a\n[paths]\nbeta = /b\n", ""},
        {"[paths]\nqor = /first\nqor = /second\n", "/first"},
        {"[paths]\nqor\nqor = /after\n", "/after"},
        {"[paths]\n# qor = /comment\n; qor = /comment\nqor = /real\n", "/real"},
        {"[paths\nqor = /a\n", ""},              // not a section line, and no "paths" section
        {"[paths]\n[paths = x\nqor = /a\n", "/a"}, // a key "[paths" inside the section
        {"[paths]\n  qor  =  a = b  \n", "a = b"},
        {"[paths]\nQOR = /upper\n", ""},
        {"[paths]\nqor =\n", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathsConfig::FindValue(c.Text, "qor"), c.Expected) << c.Text;
    }
    EXPECT_EQ(PathsConfig::FindValue("[paths]\nqor = /a\nbeta = /b\n", "beta"), "/b");
}

TEST(PathsConfigTests, QuotedValuesAreUnescaped) {
    EXPECT_EQ(PathsConfig::Unquote(R"("C:\\Games\\QOR")"), R"(C:\Games\QOR)");
    EXPECT_EQ(PathsConfig::Unquote(R"("say \"hi\"")"), R"(say "hi")");
    EXPECT_EQ(PathsConfig::Unquote(R"(D:\Data)"), R"(D:\Data)");
    // A value counts as quoted only with a separate quote at each end, so a lone quote stays as it
    // is.
    EXPECT_EQ(PathsConfig::Unquote(R"(")"), R"(")");
    EXPECT_EQ(PathsConfig::Unquote(R"("")"), "");
    EXPECT_EQ(PathsConfig::Unquote(R"("a)"), R"("a)");
    EXPECT_EQ(PathsConfig::FindValue("[paths]\nqor = \"/my games/\\\\qor\"\n", "qor"), "/my games/\\qor");
}

TEST(PathsConfigTests, TheFileLiesNextToTheProgram) {
    Tests::DataFolderBuilder folder;
    folder.Folder("bin");
    AppContext::ScopedOverride program({folder.PathOf("bin"), {}, {}});
    // A missing file gives an empty value and no failure. The same call finds the value once the
    // file is written, so the first answer must not be kept.
    EXPECT_EQ(PathsConfig::GetValue("qor"), "");
    // The text starts with a UTF-8 byte order mark, which has to be skipped or the first line
    // would not be read as the section.
    std::string text = "\xEF\xBB\xBF[paths]\r\nqor = /from/file\r\n";
    folder.File("bin/qor_paths.cfg", Authoring::Bytes(text.begin(), text.end()));
    EXPECT_EQ(PathsConfig::GetValue("qor"), "/from/file");
    EXPECT_EQ(PathsConfig::GetValue("beta"), "");
}

} // namespace
} // namespace Qor::Formats
