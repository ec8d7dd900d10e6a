/*
 * Keeps the option list, its printed tables and the README in step. The README test cuts out the
 * text between two markers and compares it exactly with the generated table, so a change to an
 * option or key also needs the README changed; the failure message prints the text to put there.
 * The other test checks the list itself and then the options reader against it.
 */
#include "game/flow/OptionList.h"

#include "game/flow/GameOptions.h"
#include "runtime/io/File.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Qor::Game::Flow;

// The README's text between the two marker lines.
std::string ReadmeSection(const std::string& readme, const std::string& name) {
    // The line break belongs to the begin marker but not to the end marker, so a section starts on
    // the line after its marker and keeps its own last line break.
    const std::string begin = "<!-- " + name + " -->\n";
    const std::string end = "<!-- end of " + name + " -->";
    const auto from = readme.find(begin);
    const auto to = readme.find(end);
    // A missing or misplaced marker gives a readable text that fails the comparison, instead of
    // passing npos to substr.
    if (from == std::string::npos || to == std::string::npos || to < from) {
        return "(no section " + name + ")";
    }
    // With "key table" the begin marker has 19 characters; found at 100, with the end at 150, the
    // section starts at 119 and is 31 long.
    return readme.substr(from + begin.size(), to - from - begin.size());
}

TEST(OptionListTests, TheReadmeShowsEveryOptionAndKey) {
    const std::string readme = Qor::File::ReadAllText(std::string(QOR_SOURCE_DIR) + "/README.md");
    EXPECT_EQ(ReadmeSection(readme, "option table"), OptionTableText())
        << "README.md's option table is out of date; it should read:\n" << OptionTableText();
    EXPECT_EQ(ReadmeSection(readme, "key table"), DeveloperKeyTableText())
        << "README.md's key table is out of date; it should read:\n" << DeveloperKeyTableText();
}

TEST(OptionListTests, NamesAreListedOnceAndTheKeysHaveNames) {
    for (const char* name : {"help", "download-test", "upscale-textures", "hd-model", "hd-scale", "export-assets",
                             "level", "frames", "press", "console", "perf", "wait", "screenshot"}) {
        EXPECT_TRUE(IsListedOption(name)) << name;
    }
    // Names are matched by exact case.
    EXPECT_FALSE(IsListedOption("Level"));
    EXPECT_FALSE(IsListedOption(""));
    const auto options = OptionList();
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_FALSE(options[i].Meaning.empty()) << options[i].Name;
        // Starting at i + 1 compares each pair once and no option with itself.
        for (std::size_t j = i + 1; j < options.size(); ++j) {
            EXPECT_NE(options[i].Name, options[j].Name);
        }
    }
    const std::string keys = DeveloperKeyTableText();
    // Markdown needs double backticks around a code span that holds a backtick, hence the odd
    // first entry.
    for (const char* key : {"| `` ` `` |", "| `F3` |", "| `F12` |", "| `F1` |", "| `F2` |", "| `F9` |"}) {
        EXPECT_NE(keys.find(key), std::string::npos) << key << "\n" << keys;
    }
    // A key without a binding would show as "-".
    EXPECT_EQ(keys.find("| `-` |"), std::string::npos) << keys;
    // Every option that the options record reads is in the list: reading them all from an empty
    // table would fail on an unlisted one.
    EXPECT_NO_THROW(GameOptions::FromArguments(GameOptions::ReadArguments({})));
}

} // namespace
