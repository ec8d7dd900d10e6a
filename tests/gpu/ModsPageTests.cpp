// The Mods page on the real devices, over folder mods in the temporary user folder's "mods": the
// rows read from the catalogue each time the page is built, the On/Off toggles saved into
// settings.cfg, the import hook's row, and a mod whose key cannot be kept in the settings.

#include "MenuPageFixture.h"

#include "game/run/Settings.h"
#include "game/menu/MenuItems.h"
#include "runtime/core/Console.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include "fixtures/RecordingWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

// Drives the Mods page by keys and row numbers, and checks its labels, the settings and the
// console text. MakeWithMods opens the devices and fills the mods folder, then ShowMods builds the
// page from that folder and from the settings, so a change to either needs another ShowMods to be
// seen. Row 0 is the title and the mod rows start at row 1. The page's back action counts into
// backs.
class ModsPageTests : public Tests::MenuPageTest {
protected:
    // A user folder whose "mods" holds only the given folder mods (key, mod.txt text).
    void MakeWithMods(const std::vector<std::pair<std::string, std::string>>& mods) {
        // Make has to come first, since the user folder is reached through the devices.
        Make();
        // Clears whatever the folder held, so that row numbers depend only on the mods given.
        Directory::Delete(devices->user / "mods", true);
        for (const auto& [key, text] : mods) {
            AddMod(key, text);
        }
    }
    void AddMod(const std::string& key, const std::string& text) {
        Directory::CreateDirectory(devices->user / ("mods/" + key));
        File::WriteAllText(devices->user / ("mods/" + key + "/mod.txt"), text);
    }
    void ShowMods() {
        menu->ShowMods([this] { ++backs; });
    }

    int backs = 0;
};

TEST_F(ModsPageTests, AnEmptyCatalogueOffersTheHdPageAndBack) {
    // With nothing to add, the mods folder is not made again after its deletion, so the page has
    // to cope with a missing folder.
    MakeWithMods({});
    Tests::ConsoleCapture console;
    ShowMods();
    EXPECT_EQ(Labels(),
              (std::vector<std::string>{"Mods: enhanced look", "No mods in mods/", "Make HD textures", "Back"}));
    // The title and the line saying there are no mods cannot be selected, so the selection starts
    // on the third row.
    EXPECT_EQ(menu->Selected(), 2);
    EXPECT_EQ(console.Output.Text, "Menu: Mods: enhanced look | No mods in mods/ | Make HD textures | Back\n");
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(backs, 1);
}

TEST_F(ModsPageTests, RowsShowNamesCutTo24BytesInCatalogueOrder) {
    // Names of 30, 24 and 25 bytes sit around the limit: 24 stays whole and 25 loses just its last
    // digit.
    const std::string name30 = "abcdefghijklmnopqrstuvwxyz1234";
    const std::string name24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
    const std::string name25 = "0123456789012345678901234";
    MakeWithMods({{"long", "name=" + name30 + "\npriority=3\n"},
                  {"exact", "name=" + name24 + "\npriority=2\n"},
                  {"over", "name=" + name25 + "\npriority=1\n"},
                  {"plain", ""}});
    ShowMods();
    // Higher priorities come first, and the mod without one comes last. Its mod.txt is empty, so
    // its folder key serves as its name.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Mods: enhanced look", name30.substr(0, 24) + ": On", name24 + ": On",
                                                  name25.substr(0, 24) + ": On", "plain: On", "Make HD textures",
                                                  "Back"}));
    EXPECT_EQ(menu->Selected(), 1);
}

TEST_F(ModsPageTests, EveryStepTogglesAndTheSettingsKeepTheModLine) {
    MakeWithMods({{"alpha", "name=Alpha\n"}, {"beta", "name=Beta\n"}});
    ShowMods();
    ASSERT_EQ(Label(1), "Alpha: On") << "a mod absent from the settings";
    ASSERT_EQ(menu->Selected(), 1);
    struct Step {
        SDL_Scancode Key;
        std::string Label;
        std::vector<std::string> Lines;
    };
    // Left, Right and Enter all flip the state whatever the direction: Left turns On to Off, and
    // Right then turns it back On.
    const std::vector<Step> steps{{SDL_SCANCODE_LEFT, "Alpha: Off", {"mod.alpha=Off"}},
                                  {SDL_SCANCODE_RIGHT, "Alpha: On", {"mod.alpha=On"}},
                                  {SDL_SCANCODE_RETURN, "Alpha: Off", {"mod.alpha=Off"}},
                                  {SDL_SCANCODE_RIGHT, "Alpha: On", {"mod.alpha=On"}}};
    for (const Step& step : steps) {
        Key(step.Key);
        EXPECT_EQ(Label(1), step.Label);
        // Read from the file after every key, so each toggle is saved at once. Beta gets no line,
        // as a mod left at its default is not written.
        EXPECT_EQ(SavedLines("mod."), step.Lines);
    }
    EXPECT_EQ(Label(2), "Beta: On");
    devices->settings.Mods["beta"] = Flow::ModState::Off;
    ShowMods();
    EXPECT_EQ(Label(2), "Beta: Off");
}

TEST_F(ModsPageTests, TheModsFolderIsReadAgainEachTimeThePageIsBuilt) {
    MakeWithMods({{"alpha", "name=Alpha\n"}});
    ShowMods();
    // Keeping the old catalogue alive stops the new one from taking its address, which the
    // comparison below relies on.
    const std::shared_ptr<Mods::ModCatalog> first = devices->ui->Mods;
    AddMod("gamma", "name=Gamma\n");
    File::WriteAllText(devices->user / "mods/alpha/mod.txt", "name=Renamed\n");
    // The files have changed, but the rows on show stay as they were built.
    EXPECT_EQ(Label(1), "Alpha: On");
    ShowMods();
    EXPECT_NE(devices->ui->Mods, first);
    // Renamed stays ahead of Gamma, so the order does not come from the displayed names.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Mods: enhanced look", "Renamed: On", "Gamma: On", "Make HD textures",
                                                  "Back"}));
}

TEST_F(ModsPageTests, TheImportRowRunsTheHookAndRebuildsThePage) {
    MakeWithMods({{"alpha", "name=Alpha\n"}});
    ShowMods();
    EXPECT_EQ(Labels().size(), 4u) << "no import row without a hook";
    int imports = 0;
    devices->ui->ImportHook = [&] {
        ++imports;
        AddMod("imported", "name=Imported\n");
    };
    ShowMods();
    ASSERT_EQ(Labels(), (std::vector<std::string>{"Mods: enhanced look", "Alpha: On", "Make HD textures",
                                                  "Import from folder", "Back"}));
    Activate(3);
    EXPECT_EQ(imports, 1);
    // The new row appears without a call to ShowMods from the test: activating the import row
    // rebuilds the page after the hook returns.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Mods: enhanced look", "Alpha: On", "Imported: On",
                                                  "Make HD textures", "Import from folder", "Back"}));
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(backs, 1) << "the rebuilt page keeps its back action";
}

TEST_F(ModsPageTests, AModKeyWithALineBreakTogglesForTheRunButIsNotSaved) {
    // Settings are kept as one mod.key=value line for each mod, which a key containing a line
    // break would split in two.
    const std::string key = "bad\nmod";
    MakeWithMods({{"alpha", "name=Alpha\n"}, {key, ""}});
    Tests::RecordingWriter errors;
    Console::SetError(&errors);
    ShowMods();
    ASSERT_EQ(Label(2), key + ": On");
    menu->SelectFrom(2);
    Key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(Label(2), key + ": Off");
    Key(SDL_SCANCODE_RIGHT);
    Key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(Label(2), key + ": Off") << "the toggle holds for the run";
    // Three presses went Off, On, Off; the value 1 goes with the label Off.
    EXPECT_EQ(devices->settings.ModValue(key), 1);
    menu->SelectFrom(1);
    // A fourth save, this time from another mod, shows that the unsaveable key does not keep the
    // rest from being written.
    Key(SDL_SCANCODE_RIGHT);
    // The console holds a pointer to the local writer, so it is detached before that writer goes
    // out of scope.
    Console::SetError(nullptr);
    EXPECT_EQ(SavedLines("mod."), (std::vector<std::string>{"mod.alpha=Off"}));
    EXPECT_EQ(File::ReadAllText(SettingsPath()).find("bad"), std::string::npos);
    EXPECT_EQ(errors.Text, "Mod bad\\nmod: its name cannot be kept in the settings\n") << "once, for four saves";
}

} // namespace
} // namespace Qor::Game::Menu
