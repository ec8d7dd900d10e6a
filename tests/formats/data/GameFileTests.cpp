/*
 * Checks the wrapper that ties a failed read to the game file it concerns. FailureOf runs a
 * throwing function inside WithGameFile and turns whatever comes out into an Outcome, which a
 * table of exceptions is compared with. The second test runs ReadGameFile on a real temporary
 * folder, where the name is first resolved to a path and then handed to the loader.
 */
#include "formats/data/GameFile.h"
#include "formats/data/QorData.h"
#include "formats/pictures/Fti.h"

#include "runtime/core/Exceptions.h"

#include "fixtures/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Formats {
namespace {

// Only a label for the messages: no test creates this file, and WithGameFile runs its function all
// the same.
constexpr std::string_view Dti = "TRAVERSE/LEVEL3/LEVEL3.DTI";

// The text a failure leaves WithGameFile with, and the file it names when it left as a
// GameFileException (empty otherwise).
struct Outcome {
    std::string File;
    std::string Text;
};

// Handlers are tried in order, so the specific one has to stand before the general one, or the
// file name would be lost. The last return is reached only if nothing was thrown, and its text
// matches no expected outcome.
Outcome FailureOf(const std::function<void()>& fail) {
    try {
        WithGameFile(Dti, fail);
    } catch (const GameFileException& failure) {
        return {failure.File(), failure.what()};
    } catch (const std::exception& failure) {
        return {"", failure.what()};
    }
    return {"", "nothing thrown"};
}

TEST(GameFileTests, AReadersFailureNamesTheFileAndAFaultOfTheProgramPassesUnchanged) {
    struct Case {
        const char* Name;
        std::function<void()> Fail;
        Outcome Expected;
    };
    const std::string dti(Dti);
    const std::string prefix = dti + ": ";
    // Failures that bad or missing data can cause are expected with the file name in front,
    // including both out-of-range texts. The last three entries stand for faults of the program
    // and must arrive with their text unchanged and no file.
    const std::vector<Case> cases{
        {"out of range", [] { throw std::out_of_range(Messages::OutOfRange); }, {dti, prefix + Messages::OutOfRange}},
        {"absent key", [] { throw std::out_of_range(Messages::KeyNotFound); }, {dti, prefix + Messages::KeyNotFound}},
        {"missing file", [] { throw FileNotFoundException("Could not find file '/d/x'."); },
         {dti, prefix + "Could not find file '/d/x'."}},
        {"missing folder", [] { throw DirectoryNotFoundException("no folder"); }, {dti, prefix + "no folder"}},
        {"unreadable", [] { throw IOException("not read"); }, {dti, prefix + "not read"}},
        {"bad data", [] { throw InvalidDataException("bad"); }, {dti, prefix + "bad"}},
        {"bad text", [] { throw FormatException("Not an integer: 'x'"); }, {dti, prefix + "Not an integer: 'x'"}},
        // A file read inside names itself, not the outer one.
        {"nested", [] { throw GameFileException("MISC/QORFONT.FTI", "inner"); },
         {"MISC/QORFONT.FTI", "MISC/QORFONT.FTI: inner"}},
        {"logic error", [] { throw InvalidOperationException("a fault"); }, {"", "a fault"}},
        {"bad argument", [] { throw ArgumentException("an argument"); }, {"", "an argument"}},
        {"other runtime error", [] { throw std::runtime_error("other"); }, {"", "other"}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = FailureOf(c.Fail);
        EXPECT_EQ(outcome.File, c.Expected.File) << c.Name;
        EXPECT_EQ(outcome.Text, c.Expected.Text) << c.Name;
    }
}

TEST(GameFileTests, TheReadGetsTheFullPathFoundWithoutRegardToCaseAndItsResultComesBack) {
    Tests::DataFolderBuilder folder;
    folder.FontArchive("misc/QorFont.fti");
    const QorData data(folder.Root());
    const std::shared_ptr<Fti> archive =
        ReadGameFile(data, "MISC/QORFONT.FTI", [](const std::string& path) { return Fti::Load(path); });
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->Contains("FONTBIG"));
    // The result of the function is passed through, whatever its type.
    EXPECT_EQ(WithGameFile(Dti, [] { return 7; }), 7);

    try {
        ReadGameFile(data, "MISC/OPTIONS.BNI", [](const std::string& path) { return Fti::Load(path); });
        ADD_FAILURE() << "a missing file was read";
    } catch (const GameFileException& failure) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the message is left open because it holds the path of the temporary
        // folder.
        EXPECT_EQ(std::string(failure.what()).rfind("MISC/OPTIONS.BNI: Could not find file '", 0), 0u)
            << failure.what();
    }
}

} // namespace
} // namespace Qor::Formats
