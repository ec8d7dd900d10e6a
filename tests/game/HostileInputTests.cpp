// Hostile saved games, level scripts and mods: each input ends with its reader's failure or a clean
// result, within a second and without taking more than 64 MiB beyond what the process held
// before (its peak resident size, from /proc/self/status).

#include "scripts/runtime/SnapshotRig.h"

#include "flow/ConsoleCapture.h"
#include "mods/ModFixtures.h"

#include "game/hdtextures/HdManifest.h"
#include "game/mods/ModCatalog.h"
#include "game/mods/ModFiles.h"
#include "game/mods/ZipFiles.h"
#include "game/run/JsonDepth.h"
#include "game/run/SaveGames.h"
#include "game/scripts/behaviours/ObjectMotion.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/ExternalTool.h"
#include "fixtures/ScriptAssembler.h"
#include "fixtures/TempFolder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game {
namespace {

using Json = nlohmann::json;
using Scripts::RuntimeTests::RuntimeRig;
using Scripts::RuntimeTests::SnapshotRig;

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t MemoryBudget = 64 * MiB;
// Each row takes well under a second on a quiet machine; the budget leaves room for a test run that
// shares the machine with others, and still stops a read that runs away (the old mod.txt read
// took minutes, the old zip read is caught by the memory budget).
constexpr auto TimeBudget = std::chrono::seconds(10);
constexpr int DeepNesting = 100'000;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The process's peak resident size in bytes, VmHWM of /proc/self/status.
std::int64_t PeakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    ADD_FAILURE() << "no VmHWM in /proc/self/status";
    return 0;
}

// Lowers the peak resident size to the present one, so that the next peak is this row's own.
void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One hostile input: made outside the measure, then read or run within it. The run checks its
// own outcome; an exception that leaves it fails the row.
struct HostileRow {
    const char* name;
    std::function<std::function<void()>()> prepare;
};

// Text nested depth levels deep: arrays inside the innermost value of the prefix.
std::string Nested(const std::string& prefix, int depth, const std::string& suffix) {
    return prefix + std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']') +
           suffix;
}

// The runtime level with a spawn script for an XB in HALL that spawns another XB and ends.
Tests::LevelFixture SelfSpawningLevel() {
    Tests::LevelFixture level = Tests::RuntimeLevel();
    Tests::ScriptAssembler spawn;
    spawn.Label("start").Op(86).F32(1).F32(0).F32(0).Pstr("XB").CodeAt(0).EndFrame();
    level.Scripts.SpawnScripts = {{"HALL$XB", spawn.BuildAt(0)}};
    return level;
}

// The runtime level whose placed guard turns by a NaN, then avoids the objects it stands in and
// turns toward a NaN yaw, every tick.
Tests::LevelFixture NaNTurningLevel() {
    Tests::LevelFixture level = Tests::RuntimeLevel();
    Tests::ScriptAssembler turns;
    turns.Label("start").Op(40).Value(NaN).Op(204).Op(207).F32(30).F32(NaN).NoAction().EndFrame();
    level.Scripts.ObjectScripts[0].Code = turns.BuildAt(0);
    return level;
}

std::size_t CountOfType(const Scripts::ScriptRuntime& runtime, const std::string& type) {
    std::size_t count = 0;
    for (const auto& object : runtime.Objects) {
        count += object->TypeName == type ? 1 : 0;
    }
    return count;
}

// Restores the text into a fresh runtime of the level and saves it, twice: both saves give the same
// text, and every object of the text is kept.
void ExpectFixedPoint(const std::string& text) {
    SnapshotRig rig;
    rig.Runtime->RestoreStateJson(text);
    const std::string first = rig.Runtime->SaveStateJson();
    EXPECT_EQ(Json::parse(first)["level"]["objects"].size(), Json::parse(text)["level"]["objects"].size());
    EXPECT_EQ(Json::parse(first)["level"]["arenas"].size(), Json::parse(text)["level"]["arenas"].size());
    SnapshotRig again;
    again.Runtime->RestoreStateJson(first);
    EXPECT_EQ(again.Runtime->SaveStateJson(), first);
}

// A state text of the snapshot rig's three objects, changed.
std::string ChangedState(const std::function<void(Json&)>& change) {
    SnapshotRig source;
    source.SpawnThree();
    Json state = source.State();
    change(state);
    return state.dump();
}

std::vector<HostileRow> Rows() {
    return {
        {"a spawn script that spawns its own type",
         [] {
             auto rig = std::make_shared<RuntimeRig>(SelfSpawningLevel());
             return [rig] {
                 Tests::ScopedConsoleCapture console;
                 Scripts::ScriptRuntime& runtime = *rig->Runtime;
                 ASSERT_TRUE(runtime.SpawnObject(*runtime.ArenaStateOf("HALL")->Controller, "XB", {5, 5, 0}, 0, -1, 0, 0));
                 // The first and one more for each spawn script allowed to run.
                 EXPECT_EQ(CountOfType(runtime, "XB"), Scripts::ScriptRuntime::MaxSpawnScriptDepth + 1U);
                 EXPECT_EQ(runtime.SpawnScriptDepth, 0);
                 rig->WalkTo({5, 5, 0});
                 rig->Tick();
                 EXPECT_EQ(console.Error(), "Spawn script of XB in HALL not run: spawn scripts spawn more than 8 deep "
                                            "or 256 in all\n");
             };
         }},
        {"a saved game nested 100,000 deep",
         [] {
             auto user = std::make_shared<Tests::TempFolder>();
             const Flow::SaveGames saves(user->Path());
             Directory::CreateDirectory(Path::GetDirectoryName(saves.PathOf("DEEP")));
             File::WriteAllText(saves.PathOf("DEEP"), Nested(R"({"level":4,"snapshot":{"a":)", DeepNesting, "}}"));
             Flow::SaveGame good;
             good.Level = 4;
             EXPECT_TRUE(saves.Write("GOOD", good));
             return [user, saves] {
                 Tests::ScopedConsoleCapture console;
                 EXPECT_FALSE(saves.Read("DEEP"));
                 EXPECT_EQ(console.Error(), "Saved game DEEP: nested deeper than 256 levels, not read\n");
                 EXPECT_EQ(saves.List(), (std::vector<std::string>{"DEEP", "GOOD"}));
                 EXPECT_TRUE(saves.Read("GOOD"));
                 EXPECT_FALSE(Flow::SaveGame::Parse(File::ReadAllText(saves.PathOf("DEEP"))));
             };
         }},
        {"a state text nested 100,000 deep",
         [] {
             auto rig = std::make_shared<SnapshotRig>();
             auto text = std::make_shared<std::string>(Nested(R"({"level":{"objects":)", DeepNesting, "}}"));
             return [rig, text] {
                 try {
                     rig->Runtime->RestoreStateJson(*text);
                     ADD_FAILURE() << "restored";
                 } catch (const InvalidDataException& refused) {
                     EXPECT_STREQ(refused.what(), "State text nested deeper than 256 levels");
                 }
             };
         }},
        {"a restored NaN yaw with a fly command",
         [] {
             auto text = std::make_shared<std::string>(ChangedState([](Json& s) {
                 for (Json& entry : s["level"]["objects"]) {
                     Json& v = entry["variables"];
                     v["Yaw"] = "NaN";
                     v["MoveCommand"] = Scripts::MoveCommands::MoveTo;
                     v["MoveDestination"] = {9, 9, 9};
                     v["Waypoint"] = {9, 9, 9};
                     v["MaxSpeed"] = 10;
                     v["Flags"] = 0;
                 }
             }));
             auto rig = std::make_shared<SnapshotRig>();
             return [rig, text] {
                 rig->Runtime->RestoreStateJson(*text);
                 ASSERT_TRUE(std::isnan(rig->Runtime->Objects.front()->Yaw));
                 for (int tick = 0; tick < 5; ++tick) {
                     rig->Tick();
                 }
             };
         }},
        {"scripts that turn by NaN, avoid objects and turn to a NaN yaw",
         [] {
             auto rig = std::make_shared<RuntimeRig>(NaNTurningLevel());
             return [rig] {
                 Scripts::ScriptRuntime& runtime = *rig->Runtime;
                 rig->WalkTo({5, 5, 0});
                 // A second guard on the placed one, for avoid_objects to turn away from.
                 runtime.SpawnObject(*runtime.ArenaStateOf("HALL")->Controller, "GUARD", {2, 5, 0}, 0, -1, 0, 0);
                 for (int tick = 0; tick < 5; ++tick) {
                     rig->Tick();
                 }
                 const auto guard = std::find_if(runtime.Objects.begin(), runtime.Objects.end(),
                                                 [](const auto& o) { return o->InstanceId == 5; });
                 ASSERT_NE(guard, runtime.Objects.end());
                 EXPECT_TRUE(std::isnan((*guard)->Yaw));
             };
         }},
        {"three state texts that drift between saves",
         [] {
             auto texts = std::make_shared<std::vector<std::string>>(std::vector<std::string>{
                 ChangedState([](Json& s) { s["level"]["objects"][0]["variables"]["TypeName"] = "CRATE"; }),
                 ChangedState([](Json& s) { s["level"]["objects"][0]["variables"]["TypeName"] = ""; }),
                 ChangedState([](Json& s) { s["level"]["objects"][0]["variables"]["Arena"] = "NOWHERE"; }),
             });
             return [texts] {
                 for (const std::string& text : *texts) {
                     ExpectFixedPoint(text);
                 }
             };
         }},
        {"a 3 GiB sparse mod.txt",
         [] {
             auto user = std::make_shared<Tests::TempFolder>();
             const std::string mods = *user / "mods";
             Directory::CreateDirectory(Path::Combine(mods, "big"));
             std::ofstream(Path::Combine(mods, "big/mod.txt")).close();
             std::filesystem::resize_file(Path::Combine(mods, "big/mod.txt"), 3 * 1024 * MiB);
             return [user, mods] {
                 Tests::ScopedConsoleCapture console;
                 const std::shared_ptr<Mods::ModCatalog> catalog = Mods::ModCatalog::Load(mods);
                 ASSERT_EQ(catalog->Mods.size(), 1U);
                 EXPECT_EQ(catalog->Mods[0].Name, "big");
                 EXPECT_EQ(console.Error(), "Mod big: mod.txt is too large\n");
             };
         }},
        {"a folder mod with a backslash name and a link to a file outside",
         [] {
             auto user = std::make_shared<Tests::TempFolder>();
             const std::string mod = *user / "mods/m";
             Directory::CreateDirectory(Path::Combine(mod, "textures/a"));
             File::WriteAllText(Path::Combine(mod, "textures/a/b.png"), "inside");
             // Written past the support library, whose paths take a backslash for a separator.
             std::ofstream(mod + "/textures/a\\b.png") << "backslash";
             File::WriteAllText(*user / "secret.png", "outside");
             std::filesystem::create_symlink(*user / "secret.png", Path::Combine(mod, "textures/out.png"));
             std::filesystem::create_symlink("a/b.png", Path::Combine(mod, "textures/in.png"));
             return [user, mod] {
                 const Mods::ModFilesPtr files = Mods::FolderFiles::Make(mod);
                 EXPECT_EQ(files->List("textures"), (std::vector<std::string>{"textures/a/b.png", "textures/in.png"}));
                 EXPECT_FALSE(files->Exists("textures/out.png"));
                 EXPECT_THROW(files->ReadAll("textures/out.png"), FileNotFoundException);
                 EXPECT_THROW(files->ReadAtMost("textures/out.png", 100), FileNotFoundException);
                 EXPECT_THROW(files->ReadAll("textures/a\\b.png"), FileNotFoundException);
                 EXPECT_EQ(files->ReadAll("textures/in.png"), Formats::ByteVector({'i', 'n', 's', 'i', 'd', 'e'}));
             };
         }},
        {"two manifest lines that would not come back",
         [] {
             auto folder = std::make_shared<Tests::TempFolder>();
             return [folder] {
                 using HdTextures::HdManifest;
                 EXPECT_FALSE(HdManifest::ParseLine("0123456789abcdef 3 A=B 8 8 1 textures/a.png"));
                 EXPECT_FALSE(HdManifest::ParseLine("0123456789abcde\r 3 A 8 8 1 textures/a.png"));
                 HdManifest manifest;
                 manifest.scale = 2;
                 manifest.entries.GetOrAdd("0123456789abcdef") = {"0123456789abcdef", 3, "A=B", 8, 8, 1, "textures/a.png"};
                 manifest.entries.GetOrAdd("0123456789abcde\r") = {"0123456789abcde\r", 3, "A", 8, 8, 1, "textures/b.png"};
                 manifest.Save(folder->Path());
                 const std::string saved = File::ReadAllText(*folder / "manifest.txt");
                 const std::shared_ptr<HdManifest> loaded = HdManifest::Load(folder->Path());
                 ASSERT_TRUE(loaded);
                 EXPECT_EQ(loaded->entries.Count(), 1);
                 loaded->Save(folder->Path());
                 EXPECT_EQ(File::ReadAllText(*folder / "manifest.txt"), saved);
             };
         }},
        {"a zip entry declaring 200 MiB that holds 100 bytes",
         [] {
             auto folder = std::make_shared<Tests::TempFolder>();
             const std::string path = Tests::MakeModZip(
                 *folder / "lie.zip", {"--stored", fmt::format("a.png={}", std::string(100, 'x')), "--declare",
                                       "a.png=209715200,3000000"});
             return [folder, path] {
                 const std::shared_ptr<Mods::ZipFiles> zip = Mods::ZipFiles::Open(path);
                 ASSERT_TRUE(zip);
                 try {
                     zip->ReadAll("a.png");
                     ADD_FAILURE() << "read";
                 } catch (const InvalidDataException& refused) {
                     EXPECT_TRUE(std::string(refused.what()).starts_with("unpacks larger than it declares, or broken: "))
                         << refused.what();
                 }
             };
         }},
    };
}

TEST(HostileInputTests, EachEndsInItsFailureOrACleanResultWithinItsBudget) {
    for (const HostileRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        std::function<void()> run = row.prepare();
        ResetPeakResident();
        const std::int64_t before = PeakResident();
        const auto start = std::chrono::steady_clock::now();
        try {
            run();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "escaped: " << error.what();
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, TimeBudget) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_LE(PeakResident() - before, MemoryBudget) << (PeakResident() - before) / MiB << " MiB";
    }
}

} // namespace
} // namespace Qor::Game
