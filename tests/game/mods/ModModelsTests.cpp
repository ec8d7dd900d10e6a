/*
 * Checks which GLB file of the loaded mods replaces a game model, and what happens when that file
 * is broken or its meshes match no part. The tests write small GLB files whose first corner has a
 * chosen x, load the mods with a list of game models, and read that x back from the swap to tell
 * which file won. A source that counts its reads shows which files were left unopened. Files
 * written through the fixture are validated once the test has run.
 */
#include "game/mods/ModModels.h"

#include "game/mods/Gltf.h"

#include "GltfFixtures.h"
#include "ModFixtures.h"
#include "ModModelFixtures.h"

#include "../flow/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

namespace Qor::Game::Mods {
namespace {

using Tests::GameModel;
using Tests::TriangleMesh;
using Models = std::vector<std::shared_ptr<const Formats::Model>>;
using Names = std::vector<std::string>;

// A folder source that counts its reads.
class CountingFiles final : public ModFiles {
public:
    // Passes everything on to a real folder source and counts only ReadAll, so listing a folder or
    // asking whether a file exists leaves Reads at 0.
    explicit CountingFiles(const std::string& folder) : ModFiles("counting"), m_inner(FolderFiles::Make(folder)) {}
    bool Exists(std::string_view path) const override { return m_inner->Exists(path); }
    std::vector<std::string> List(std::string_view folder) const override { return m_inner->List(folder); }
    Formats::ByteVector ReadAll(std::string_view path) const override {
        ++Reads;
        return m_inner->ReadAll(path);
    }
    std::string FullPath(std::string_view path) const override { return m_inner->FullPath(path); }
    mutable int Reads = 0;

private:
    ModFilesPtr m_inner;
};

class ModModelsTests : public ::testing::Test {
protected:
    std::string Mod(const std::string& path) const { return m_folder / ("mods/" + path); }
    ModFilesPtr Folder(const std::string& name) const { return FolderFiles::Make(Mod(name)); }

    // Writes a GLB of one triangle mesh per name, the first corner of each at x.
    void WriteGlb(const std::string& path, const Names& meshes, float x) {
        GltfModel gltf;
        for (const std::string& mesh : meshes) {
            gltf.Meshes.push_back(TriangleMesh(mesh, x));
        }
        // Writing an empty text first makes the folders, which the write of the bytes needs.
        Tests::WriteText(Mod(path), "");
        File::WriteAllBytes(Mod(path), Gltf::Write(gltf));
        m_written.push_back(Mod(path));
    }
    // Checks all GLB files of the test in one run of the validator, while the temporary folder
    // still exists. Files made broken on purpose are written with WriteText directly and so aren't
    // in the list.
    void TearDown() override {
        if (!m_written.empty()) {
            const Tests::ToolRun run = Tests::ValidateGlb(m_written);
            EXPECT_EQ(run.ExitCode, 0) << run.Output;
        }
    }

    Tests::TempFolder m_folder;
    std::vector<std::string> m_written;
};

// The first corner's x of part 0's replacement; NaN without a swap.
float SwapX(const ModModels& models, const Formats::Model& model) {
    const std::shared_ptr<ModelSwap> swap = models.Find(model);
    // The x axis is the same in glTF and in the game, so the x written comes back unchanged. NaN
    // equals nothing, so a missing swap fails any comparison with an expected x.
    return swap && swap->Parts[0] ? swap->Parts[0]->Positions[0].X : std::nanf("");
}

// The x tells the file: 3 from LEVEL3, 9 from the plain folder at level 4, 5 from the second mod.
// ROBOT exists only in LEVEL03, extra and LEVEL3/deep, none of which counts as the folder of level
// 3.
TEST_F(ModModelsTests, TheLevelsFolderBeatsTheModelsFolderAndOtherFoldersNeverApply) {
    WriteGlb("one/models/LEVEL3/GUARD.glb", {"GUARD"}, 3);
    WriteGlb("one/models/guard.GLB", {"GUARD"}, 9);
    WriteGlb("one/models/LEVEL03/ROBOT.glb", {"ROBOT"}, 1);
    WriteGlb("one/models/extra/ROBOT.glb", {"ROBOT"}, 1);
    WriteGlb("one/models/LEVEL3/deep/ROBOT.glb", {"ROBOT"}, 1);
    WriteGlb("two/models/Guard.glb", {"GUARD"}, 5);
    const auto guard = GameModel("GUARD", {""});
    const auto robot = GameModel("ROBOT", {""});
    struct Case {
        const char* mod;
        std::int32_t level;
        float x;
    };
    for (const Case c : {Case{"one", 3, 3}, Case{"one", 4, 9}, Case{"two", 3, 5}}) {
        const auto models = ModModels::Load({Folder(c.mod)}, c.level, {guard, robot});
        EXPECT_EQ(SwapX(*models, *guard), c.x) << c.mod << c.level;
        EXPECT_FALSE(models->Find(*robot)) << c.mod << c.level;
        // The name is the game model's own spelling, even where the file is guard.GLB or
        // Guard.glb.
        EXPECT_EQ(models->Names, Names{"GUARD"});
    }
    // Both GUARD files share one name regardless of case, so only one is listed for the level.
    EXPECT_EQ(ModModels::ListModelFiles(Folder("one"), 3).size(), 1u);
    EXPECT_TRUE(ModModels::ListModelFiles(Folder("none"), 3).empty());
}

// The order of the list is the priority. A broken file isn't replaced by the next mod's: the model
// stays as the game has it, and the lower mod isn't even read.
TEST_F(ModModelsTests, OnlyTheHighestPriorityFileIsTriedEvenWhenItIsBroken) {
    WriteGlb("high/models/GUARD.glb", {"GUARD"}, 1);
    WriteGlb("low/models/GUARD.glb", {"GUARD"}, 2);
    Tests::WriteText(Mod("broken/models/GUARD.glb"), "not a glb file");
    const auto guard = GameModel("GUARD", {""});
    const auto low = std::make_shared<CountingFiles>(Mod("low"));
    EXPECT_EQ(SwapX(*ModModels::Load({Folder("high"), low}, 3, {guard}), *guard), 1.0f);
    EXPECT_EQ(low->Reads, 0);

    Tests::ScopedConsoleCapture console;
    const auto models = ModModels::Load({Folder("broken"), low}, 3, {guard});
    EXPECT_FALSE(models->Find(*guard));
    EXPECT_TRUE(models->Names.empty());
    EXPECT_EQ(low->Reads, 0);
    // Searching backwards from position 0 can only match at the start, so 0 means the output
    // begins with this text.
    EXPECT_EQ(console.Error().rfind(fmt::format("Mod model {}: ", Mod("broken/models/GUARD.glb")), 0), 0u)
        << console.Error();
    EXPECT_EQ(std::count(console.Error().begin(), console.Error().end(), '\n'), 1);
}

// Swaps belong to the model object, not to its name. The repeated guard and the null entry cost
// nothing, while twin, a second object of the same name, reads the file again and gets a swap of
// its own: two reads, two swaps, one name.
TEST_F(ModModelsTests, EachModelObjectIsResolvedOnce) {
    WriteGlb("one/models/GUARD.glb", {"GUARD"}, 4);
    const auto source = std::make_shared<CountingFiles>(Mod("one"));
    const auto guard = GameModel("GUARD", {""});
    const auto twin = GameModel("GUARD", {""});
    const auto models = ModModels::Load({source}, 3, {guard, nullptr, guard, twin, guard});
    EXPECT_EQ(source->Reads, 2);
    ASSERT_TRUE(models->Find(*guard));
    ASSERT_TRUE(models->Find(*twin));
    EXPECT_NE(models->Find(*guard), models->Find(*twin));
    EXPECT_EQ(models->Swaps.size(), 2u);
    EXPECT_EQ(models->Names, Names{"GUARD"});
}

// One matching mesh is enough for a swap: ARMS is replaced through ARM and only WING is reported.
// BODY matches nothing, so it gets no swap and isn't among the names.
TEST_F(ModModelsTests, MeshesThatFindNoPartAreReportedInOneLine) {
    WriteGlb("one/models/BODY.glb", {"LEG", "TAIL"}, 0);
    WriteGlb("one/models/ARMS.glb", {"ARM", "WING"}, 0);
    const auto body = GameModel("BODY", {"ARM", "HEAD"});
    const auto arms = GameModel("ARMS", {"ARM", "HEAD"});
    Tests::ScopedConsoleCapture console;
    const auto models = ModModels::Load({Folder("one")}, 3, {body, arms});
    EXPECT_FALSE(models->Find(*body));
    EXPECT_TRUE(models->Find(*arms));
    EXPECT_EQ(models->Names, Names{"ARMS"});
    EXPECT_EQ(console.Error(), fmt::format("Mod model {}: no part LEG, TAIL in BODY\nMod model {}: no part WING in ARMS\n",
                                           Mod("one/models/BODY.glb"), Mod("one/models/ARMS.glb")));
}

} // namespace
} // namespace Qor::Game::Mods
