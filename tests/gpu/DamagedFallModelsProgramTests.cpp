// The program on the synthetic campaign, started on the free fall, with one of the fall's models
// or animations damaged inside the fall's archive: written backwards, cut short, or a model and
// its animation stored in each other's place. The fall reads them only when it first draws them;
// whatever it finds, the run never aborts: the fall either plays on to its picture or is reported
// as a fall that could not start, naming the archive, and the main menu takes over. Every folder
// is in the test's tree.

#include "runtime/io/Directory.h"

#include "ProgramProcess.h"

#include "fixtures/Campaign.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Qor {
namespace {

constexpr std::int32_t TimeLimitMs = 90000;
constexpr std::string_view CouldNotStart = "Could not start the free fall: FALL3D/FALL3D.BNI: ";

using Entries = std::vector<Authoring::ArchiveEntry>;

Authoring::ArchiveEntry& EntryOf(Entries& entries, const std::string& name) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const Authoring::ArchiveEntry& entry) { return entry.Name == name; });
    if (found == entries.end()) {
        throw std::invalid_argument("no fall entry " + name);
    }
    return *found;
}

struct FallDamage {
    const char* Label;
    std::function<void(Entries&)> Apply;
    // The damage is one that the fall's reader must see (rather than read as some other shape).
    bool MustFail;
};

std::function<void(Entries&)> Reversed(const char* name) {
    return [name](Entries& entries) {
        auto& data = EntryOf(entries, name).Data;
        std::reverse(data.begin(), data.end());
    };
}

std::function<void(Entries&)> CutToHalf(const char* name) {
    return [name](Entries& entries) {
        auto& data = EntryOf(entries, name).Data;
        data.resize(data.size() / 2);
    };
}

// The entry's first count (of a model's materials, of an animation's frames) far past its bytes.
std::function<void(Entries&)> CountOutOfRange(const char* name) {
    return [name](Entries& entries) {
        auto& data = EntryOf(entries, name).Data;
        data.resize(std::max<std::size_t>(data.size(), 4));
        const Authoring::Bytes count = {0xFF, 0xFF, 0xFF, 0x7F};
        std::copy(count.begin(), count.end(), data.begin());
    };
}

std::function<void(Entries&)> Swapped(const char* model, const char* animation) {
    return [model, animation](Entries& entries) {
        std::swap(EntryOf(entries, model).Data, EntryOf(entries, animation).Data);
    };
}

void PrintTo(const FallDamage& damage, std::ostream* out) { *out << damage.Label; }

class DamagedFallModelsProgramTests : public ::testing::TestWithParam<FallDamage> {};

TEST_P(DamagedFallModelsProgramTests, TheFallPlaysOnOrIsReportedAndTheMainMenuTakesOver) {
    Tests::TempFolder tree;
    Tests::DataFolderBuilder data;
    Tests::CampaignFixture campaign = Tests::Campaign();
    GetParam().Apply(campaign.Fall);
    data.Campaign(campaign);
    const Tests::ScopedEnvironmentVariable dataFolder("QOR_DATA_DIR", data.Root().c_str());
    const Tests::ScopedEnvironmentVariable user("QOR_USER_DIR", (tree / "user").c_str());
    const Tests::ScopedEnvironmentVariable roaming("XDG_DATA_HOME", (tree / "roaming").c_str());
    const Tests::ScopedEnvironmentVariable local("XDG_STATE_HOME", (tree / "local").c_str());
    const Tests::ScopedEnvironmentVariable temp("TMPDIR", (tree / "tmp").c_str());
    Directory::CreateDirectory(tree / "work");
    Directory::CreateDirectory(tree / "tmp");

    // Ten frames a second. The player opens and closes the fall's pause menu during its intro,
    // which draws the fall's models at once. The fall that plays on ends the run with its
    // picture; a main menu that took over quits on Back and Yes, or ends it with its picture.
    const Tests::ProgramResult result = Tests::RunProgramProcess(
        QOR_PROGRAM,
        {"--fall=7", "--hidden", "--mute", "--size=320x240", "--fps=10", "--press=Menu.Back@2,Menu.Accept@2.5",
         "--screenshot=end.bmp", "--wait=8"},
        tree / "work", TimeLimitMs);
    const std::string output = result.Out + result.Error;
    ASSERT_TRUE(result.Ended) << output;
    EXPECT_EQ(output.find("Unhandled exception"), std::string::npos) << output;
    EXPECT_EQ(result.Code, 0u) << output;
    const bool reported = result.Error.find(CouldNotStart) != std::string::npos;
    if (GetParam().MustFail) {
        EXPECT_TRUE(reported) << output;
    }
    const bool mainMenu = result.Out.find("\nMenu: New Game | ") != std::string::npos;
    EXPECT_EQ(mainMenu, reported) << "the main menu follows the report, and only the report:\n" << output;
    if (!reported) {
        EXPECT_NE(result.Out.find("\nSaved end.bmp\n"), std::string::npos) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FallModels, DamagedFallModelsProgramTests,
    ::testing::Values(FallDamage{"PlayerReversed", Reversed("YELT"), false},
                      FallDamage{"PlayerCountOutOfRange", CountOutOfRange("YELT"), true},
                      FallDamage{"PlayerCutToHalf", CutToHalf("YELT"), false},
                      FallDamage{"FallingAnimationReversed", Reversed("YELTANIM"), true},
                      FallDamage{"FallingAnimationCountOutOfRange", CountOutOfRange("YELTANIM"), false},
                      FallDamage{"FallingAnimationCutToHalf", CutToHalf("YELTANIM"), false},
                      FallDamage{"HitAnimationReversed", Reversed("YELT_HIT"), true},
                      FallDamage{"PlayerAndItsAnimationSwapped", Swapped("YELT", "YELTANIM"), true},
                      FallDamage{"ZibboReversed", Reversed("ZIBBO"), false},
                      FallDamage{"ZibboCountOutOfRange", CountOutOfRange("ZIBBO"), false},
                      FallDamage{"ZibboAnimationReversed", Reversed("ZIBBOANM"), true},
                      FallDamage{"ChuteReversed", Reversed("CHUTE"), false},
                      FallDamage{"MissileReversed", Reversed("MISSILE"), false},
                      FallDamage{"ExplosionReversed", Reversed("EXPLODE"), false}),
    [](const ::testing::TestParamInfo<FallDamage>& info) { return std::string(info.param.Label); });

} // namespace
} // namespace Qor
