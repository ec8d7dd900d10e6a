/*
 * Fixes the text form of the settings: what is read, what is clamped or ignored, and what is
 * written back. Many tests take one path, from text through Parse to a record and through ToText
 * back to lines, and name just the lines that differ from the default listing. Others fill a
 * record by hand, round-trip it or save it in a temporary folder, where a file size limit and a
 * blocked folder make the save fail. Messages are checked by capturing the console while the
 * settings are written.
 */
#include "ConsoleCapture.h"
#include "FileSizeLimit.h"
#include "fixtures/TempFolder.h"

#include "game/run/Settings.h"
#include "game/run/ValueText.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/text/String.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>

namespace Qor::Game::Flow {
namespace {

using Qor::Engine::Platform::Action;
using Qor::Engine::Platform::TouchControl;

// The 28 lines that every settings text starts with, in writing order. The test of the round trip
// relies on that count to find where the bindings begin.
constexpr std::string_view DefaultText =
    "master_volume=80\nmusic_volume=50\neffects_volume=70\nmusic_filter=True\nmouse_sensitivity=1\n"
    "invert_mouse=False\npad_sensitivity=1\ninvert_pad=False\ntouch_controls=Auto\ntouch_opacity=100\n"
    "fullscreen=Off\nwindow_size=1280x960\nexclusive_size=\nrender_scale=100\nvsync=On\nframe_limit=0\n"
    "gpu_backend=Auto\ngamma=1\ndifficulty=Normal\ngore=True\ngraphics=Original\nantialiasing=Off\nstereo=Off\n"
    "stereo_separation=0.25\nstereo_convergence=10\nhead_tracking=Off\nupscaler_url=\nupscaler_sha256=\n";

// The lines of the settings' text that differ from the default listing.
std::vector<std::string> ChangedLines(const Settings& settings) {
    const auto defaults = Qor::String::Split(DefaultText, '\n');
    std::vector<std::string> changed;
    for (const std::string& line : Qor::String::Split(settings.ToText(), '\n')) {
        // The search ignores position, so a change of order goes unnoticed here. A line that was
        // ignored and a line that set the default value both give an empty result. The empty piece
        // after the last newline is in both lists and is not reported.
        if (std::find(defaults.begin(), defaults.end(), line) == defaults.end()) {
            changed.push_back(line);
        }
    }
    return changed;
}

TEST(SettingsTests, TheDefaultsWriteTheFixedListing) {
    // Compares the whole text, which also fixes the order of the lines that ChangedLines cannot
    // see.
    EXPECT_EQ(Settings().ToText(), DefaultText);
    EXPECT_EQ(Settings::Parse("").ToText(), DefaultText);
    EXPECT_EQ(Settings::PathIn("/u"), "/u/settings.cfg");
}

TEST(SettingsTests, ParseTable) {
    // Each text is read into fresh defaults. Numbers beyond a range move to its nearest end, as
    // master_volume=150 becomes 100, while a value that cannot be read leaves the setting as it
    // was. That is why exclusive_size keeps 1920x1080 after an empty and a bad line. When a key is
    // repeated, the last readable value wins.
    struct Case {
        const char* Text;
        // In the order of writing, not of reading: pad.Jump followed by bind.Jump comes back with
        // the bind line first.
        std::vector<std::string> Changed;
    };
    // Names of enumerations must match in case, or be given as a number in range: difficulty=hard
    // is ignored, difficulty=2 is Hard and 7 is ignored. Booleans match in any case. Render scales
    // and frame limits outside the accepted values are dropped, not rounded, so render_scale=75
    // stays at 100. A textures line sets the hd-textures mod only when no mod.hd-textures line is
    // present, whichever of the two comes first.
    const Case cases[] = {
        {"master_volume=150", {"master_volume=100"}},
        {"master_volume=-5", {"master_volume=0"}},
        {"master_volume=+40", {"master_volume=40"}},
        {"master_volume=loud", {}},
        {"Master_volume=10", {}},
        {"master_volume=10\nmaster_volume=20", {"master_volume=20"}},
        {"music_volume=101\neffects_volume=0", {"music_volume=100", "effects_volume=0"}},
        {"render_scale=75", {}},
        {"render_scale=0", {"render_scale=0"}},
        {"render_scale=150", {"render_scale=150"}},
        {"frame_limit=30", {}},
        {"frame_limit=144", {"frame_limit=144"}},
        {"fullscreen=true", {"fullscreen=Desktop"}},
        {"fullscreen=2", {"fullscreen=Exclusive"}},
        {"fullscreen=3", {}},
        {"fullscreen=desktop", {}},
        {"difficulty=hard", {}},
        {"difficulty=2", {"difficulty=Hard"}},
        {"difficulty=7", {}},
        {"difficulty=Easy", {"difficulty=Easy"}},
        {"gamma=3", {"gamma=2"}},
        {"gamma=0.1", {"gamma=0.5"}},
        {"gamma=NaN", {}},
        {"gamma=Infinity", {}},
        {"mouse_sensitivity=-Infinity", {}},
        {"mouse_sensitivity=2.5\npad_sensitivity=-3", {"mouse_sensitivity=2.5", "pad_sensitivity=-3"}},
        {"stereo_convergence=-1", {"stereo_convergence=0"}},
        {"stereo_separation=9", {"stereo_separation=2"}},
        {"window_size=1920X1080", {}},
        {"window_size=0x600", {}},
        {"window_size=800x600 x", {}},
        {"window_size=800x+600", {}},
        {"window_size=99999999999x600", {}},
        {"window_size=800x600", {"window_size=800x600"}},
        {"exclusive_size=1920x1080", {"exclusive_size=1920x1080"}},
        {"exclusive_size=1920x1080\nexclusive_size=\nexclusive_size=bad", {"exclusive_size=1920x1080"}},
        {"gore=yes", {}},
        {"gore=FALSE", {"gore=False"}},
        {"music_filter=false\ninvert_mouse=TRUE\ninvert_pad=True",
         {"music_filter=False", "invert_mouse=True", "invert_pad=True"}},
        {"vsync=Adaptive", {"vsync=Adaptive"}},
        {"vsync=1", {"vsync=Off"}},
        {"vsync=3", {}},
        {"gpu_backend=Direct3D12", {"gpu_backend=Direct3D12"}},
        {"gpu_backend=Direct3D 12", {}},
        {"graphics=Enhanced", {"graphics=Enhanced"}},
        {"graphics=2", {}},
        {"antialiasing=X4", {"antialiasing=X4"}},
        {"stereo=CrossView", {"stereo=CrossView"}},
        {"stereo=8", {"stereo=Vr"}},
        {"stereo=9", {}},
        {"stereo=sbs", {}},
        {"head_tracking=On", {"head_tracking=On"}},
        {"touch_controls=On", {"touch_controls=On"}},
        {"touch_controls=3", {}},
        {"touch_opacity=10", {"touch_opacity=25"}},
        {"  bind.Fire = Space  ", {"bind.Fire=Space"}},
        {"bind.fire=X", {}},
        {"bind.8=X", {"bind.Fire=X"}},
        {"bind.31=X\nbind.-1=X\npad.99=A", {}},
        {"bind.Jump=A\nbind.Fire=B\nbind.Jump=C", {"bind.Jump=C", "bind.Fire=B"}},
        {"pad.Jump=A\nbind.Jump=Space", {"bind.Jump=Space", "pad.Jump=A"}},
        {"touch.Jump=Right,0.05,Bottom,0.1,11,11\ntouch.0=Left,0.5,Top,0.25,7.5,8",
         {"touch.Fire=Left,0.5,Top,0.25,7.5,8", "touch.Jump=Right,0.05,Bottom,0.1,11,11"}},
        {"touch.9=Left,0.5,Top,0.25,7.5,8\ntouch.Fire=Left,2,Top,0,1,1", {}},
        {"mod.HD-Textures=Off\nmod.hd-textures=On", {"mod.HD-Textures=On"}},
        {"mod.b=Off\nmod.A=1\nmod.c=2", {"mod.A=Off", "mod.b=Off"}},
        {"textures=Hd", {"mod.hd-textures=On"}},
        {"textures=Original", {"mod.hd-textures=Off"}},
        {"textures=hd", {}},
        {"mod.hd-textures=On\ntextures=Original", {"mod.hd-textures=On"}},
        {"textures=Original\nmod.hd-textures=On", {"mod.hd-textures=On"}},
        {"upscaler_sha256=a=b", {"upscaler_sha256=a=b"}},
        {"upscaler_url= https://x/y ", {"upscaler_url=https://x/y"}},
        {"unknown=1\n# a note\nno equals sign\n=5\n\n", {}},
        {"master_volume=90\r\nmusic_volume=10\r\n", {"master_volume=90", "music_volume=10"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangedLines(Settings::Parse(c.Text)), c.Changed) << c.Text;
    }
}

TEST(SettingsTests, FieldsTakeTheReadValues) {
    const Settings s = Settings::Parse("fullscreen=Exclusive\nvsync=Adaptive\ngpu_backend=Vulkan\nexclusive_size=800x600\n"
                                       "bind.8=X\nmod.Foo=Off\nstereo=Tab");
    EXPECT_EQ(s.Fullscreen, FullscreenMode::Exclusive);
    // The text calls this mode Adaptive; the enumerator behind it is MAILBOX.
    EXPECT_EQ(s.VSync, Qor::Engine::Render::VSync::MAILBOX);
    EXPECT_EQ(s.GpuBackend, Qor::Engine::Render::GpuBackend::Vulkan);
    // Stops the test here when the size is missing, because the next line dereferences it.
    ASSERT_TRUE(s.ExclusiveSize);
    EXPECT_EQ(*s.ExclusiveSize, (Qor::Engine::Platform::WindowSize{800, 600}));
    // The text gave the action as the number 8, which is Fire.
    EXPECT_EQ(s.KeyBindings.At(Action::Fire), "X");
    // Mod names are found in any case: the text has Foo. The value 1 stands for Off, and a mod
    // without an entry gives 0.
    EXPECT_EQ(s.ModValue("FOO"), 1);
    EXPECT_EQ(s.ModValue("bar"), 0);
    EXPECT_EQ(s.Stereo, Qor::Engine::Render::StereoMode::Tab);
}

TEST(SettingsTests, ANonDefaultRecordRoundTrips) {
    // Each setting of the fixed listing gets a value other than its default, so one that Parse
    // fails to read falls back and makes the second text differ. A new setting should be added
    // here in the same way.
    Settings s;
    s.MasterVolume = 1;
    s.MusicVolume = 2;
    s.EffectsVolume = 3;
    s.MusicFilter = false;
    // 0.1 and 3.3 have no exact binary form, so the text must carry enough digits to give back the
    // very same float.
    s.MouseSensitivity = 0.1f;
    s.InvertMouse = true;
    s.PadSensitivity = 3.3f;
    s.InvertPad = true;
    s.Fullscreen = FullscreenMode::Exclusive;
    s.WindowSize = {1024, 768};
    s.ExclusiveSize = Qor::Engine::Platform::WindowSize{1920, 1080};
    s.RenderScale = 50;
    s.VSync = Qor::Engine::Render::VSync::IMMEDIATE;
    s.FrameLimit = 120;
    s.GpuBackend = Qor::Engine::Render::GpuBackend::Metal;
    s.Gamma = 1.3f;
    s.Difficulty = Difficulty::Hard;
    s.Gore = false;
    s.Graphics = Qor::Engine::Render::Shading::Enhanced;
    s.Antialiasing = Antialiasing::X2;
    s.Stereo = Qor::Engine::Render::StereoMode::InterlacedReversed;
    s.StereoSeparation = 1.75f;
    s.StereoConvergence = 3999.5f;
    s.HeadTracking = HeadTracking::On;
    s.TouchControls = TouchMode::Off;
    // The first and third numbers choose the edges: 1 is written as Right or Bottom, 0 as Left or
    // Top. Stick is added before Fire to show that the layout is not written in the order of
    // insertion.
    s.TouchLayout[TouchControl::Stick] = {1, 0.125f, 1, 0.5f, 30, 30};
    s.TouchLayout[TouchControl::Fire] = {0, 0.9f, 0, 0.1f, 10, 12};
    s.TouchOpacity = 40;
    // Jump goes in before Forward, and the text below must keep that order.
    s.KeyBindings.GetOrAdd(Action::Jump) = "Space";
    s.KeyBindings.GetOrAdd(Action::Forward) = "W, Up";
    s.PadBindings.GetOrAdd(Action::Fire) = "RT";
    s.Mods["zeta"] = ModState::Off;
    s.Mods["Alpha"] = ModState::On;
    s.UpscalerUrl = "https://example.invalid/tool.zip";
    s.UpscalerSha256 = "ab12";

    const std::string text = s.ToText();
    const Settings read = Settings::Parse(text);
    // Equal texts do not prove equal values: digits lost in the first writing would be missing
    // from both. The floats are therefore also compared directly.
    EXPECT_EQ(read.ToText(), text);
    EXPECT_EQ(read.MouseSensitivity, s.MouseSensitivity);
    EXPECT_EQ(read.PadSensitivity, s.PadSensitivity);
    EXPECT_EQ(read.Gamma, s.Gamma);
    EXPECT_EQ(read.StereoConvergence, s.StereoConvergence);
    EXPECT_EQ(read.Fullscreen, s.Fullscreen);
    EXPECT_EQ(read.Stereo, s.Stereo);
    EXPECT_EQ(read.TouchLayout.size(), 2u);
    // Bindings keep their order, the touch layout goes by control, mods by name.
    const auto lines = Qor::String::Split(text, '\n');
    // Skips the 28 fixed lines. The last element is the empty piece that follows the final
    // newline.
    const std::vector<std::string> tail(lines.begin() + 28, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"bind.Jump=Space", "bind.Forward=W, Up", "pad.Fire=RT",
                                              "touch.Fire=Left,0.9,Top,0.1,10,12",
                                              "touch.Stick=Right,0.125,Bottom,0.5,30,30", "mod.Alpha=On",
                                              "mod.zeta=Off", ""}));
}

// Writing accepts more than reading does: the parse table drops bind.31 and difficulty=7, yet
// values like these still appear in the text as numbers.
TEST(SettingsTests, ValuesOutsideTheNamesAreWrittenAsNumbers) {
    Settings s;
    s.KeyBindings.GetOrAdd(static_cast<Action>(40)) = "X";
    s.Difficulty = static_cast<Difficulty>(9);
    EXPECT_EQ(ChangedLines(s), (std::vector<std::string>{"difficulty=9", "bind.40=X"}));
}

TEST(SettingsTests, EnumerationAndSizeText) {
    constexpr std::array<std::string_view, 2> names = {"Off", "On"};
    // The result is the index of the name, here 1 for On. Spaces around the text are ignored, and
    // the last argument says whether case is ignored too.
    EXPECT_EQ(TryParseEnum(" On ", names, false), 1);
    EXPECT_EQ(TryParseEnum("on", names, false), std::nullopt);
    EXPECT_EQ(TryParseEnum("on", names, true), 1);
    // A number is returned without a check against the two names, so the range is left to the
    // caller.
    EXPECT_EQ(TryParseEnum("-7", names, false), -7);
    EXPECT_EQ(TryParseEnum("x", names, false), std::nullopt);
    EXPECT_EQ(TryParseSize("800x600"), (Qor::Engine::Platform::WindowSize{800, 600}));
    // The largest 32-bit value still fits; one more, the first of the bad texts below, gives
    // nothing instead of wrapping round.
    EXPECT_EQ(TryParseSize("2147483647x1"), (Qor::Engine::Platform::WindowSize{2147483647, 1}));
    for (const char* bad : {"2147483648x1", "800x600x1", "800", "x600", "800x", " 800x600", "-800x600", "800x6 00"}) {
        EXPECT_EQ(TryParseSize(bad), std::nullopt) << bad;
    }
}

TEST(SettingsTests, LabelListsOfTheBindingPages) {
    const auto& all = Settings::ActionLabels();
    // An assertion, because the checks below index up to 17 and would read past the end of a
    // shorter list.
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(all[0], (Settings::ActionLabel{Action::Forward, "Forward"}));
    EXPECT_EQ(all[7], (Settings::ActionLabel{Action::Turbo, "Run"}));
    EXPECT_EQ(all[17], (Settings::ActionLabel{Action::QuickLoad, "Quick load"}));
    const auto& buttons = Settings::ButtonActionLabels();
    ASSERT_EQ(buttons.size(), 12u);
    EXPECT_EQ(buttons[0], (Settings::ActionLabel{Action::Jump, "Jump"}));
    EXPECT_EQ(buttons[4], (Settings::ActionLabel{Action::Sniper, "Sniper mode"}));
    // Both calls return the same object, so the list is not rebuilt for each call.
    EXPECT_EQ(&Settings::ActionLabels(), &all);
}

TEST(SettingsTests, LoadAndSaveTheFile) {
    Qor::Tests::TempFolder user;
    // Neither folder exists yet: loading must give the defaults, and saving must create the whole
    // chain.
    const std::string path = Settings::PathIn(user / "deeper/folder");
    EXPECT_EQ(Settings::Load(path).ToText(), DefaultText);
    Settings s;
    s.MasterVolume = 33;
    ASSERT_TRUE(s.Save(path));
    EXPECT_EQ(Qor::File::ReadAllText(path), s.ToText());
    EXPECT_EQ(Settings::Load(path).MasterVolume, 33);
    // A UTF-8 byte order mark must be skipped, or the first key would not match and the volume
    // would stay at 80. The hex escape ends only because m is no hex digit; a key starting with a
    // to f would need the literal split.
    Qor::File::WriteAllText(path, "\xEF\xBB\xBFmaster_volume=44\n");
    EXPECT_EQ(Settings::Load(path).MasterVolume, 44);
}

TEST(SettingsTests, AFailedSaveLeavesTheOldFileWholeAndSaysSo) {
    Qor::Tests::TempFolder user;
    const std::string path = Settings::PathIn(user.Path());
    Settings s;
    ASSERT_TRUE(s.Save(path));
    // Each entry adds a line of at least 21 bytes, so 400 of them come to over 8000, well past the
    // limit of 2048.
    for (std::int32_t i = 0; i < 400; ++i) {
        s.Mods[fmt::format("mod-number-{}", i)] = ModState::Off;
    }
    EXPECT_FALSE(Qor::Tests::WriteUnderFileSizeLimit(2048, [&] {
        Qor::Tests::ScopedConsoleCapture console;
        // True means something went wrong: the save succeeded, or the error text does not start
        // with the expected words. Searching backwards from position 0 can match only at the
        // start.
        return s.Save(path) || console.Error().rfind("Settings not saved: ", 0) != 0;
    }));
    EXPECT_EQ(Qor::File::ReadAllText(path), DefaultText);
    // The settings file must be the only one, so a failed save leaves no partial file beside it.
    EXPECT_EQ(Qor::Directory::GetFiles(user.Path()), (std::vector<std::string>{path}));

    // A folder that cannot be made: the line on the error writer, and the record stays usable.
    Qor::File::WriteAllText(user / "plain", "");
    Qor::Tests::ScopedConsoleCapture console;
    // A plain file stands where the folder would have to be, which makes the save fail whatever
    // rights the user has.
    EXPECT_FALSE(s.Save(Settings::PathIn(user / "plain")));
    EXPECT_EQ(console.Error().rfind("Settings not saved: ", 0), 0u) << console.Error();
}

} // namespace
TEST(SettingsTests, ModKeysThatWouldBreakTheirLineAreLeftOutAndReportedOnce) {
    // Whatever stored them: a page's toggle or the command line's filter over the catalogue.
    struct Case {
        std::string Key;
        // The key with its line breaks escaped, so that each report stays on one line.
        std::string Shown;
    };
    // A line break in a key would start a further line, in the last case one for master_volume. An
    // equals sign would end the key early, since a line splits at its first one.
    const std::vector<Case> cases{
        {"two\nlines", "two\\nlines"}, {"carriage\rreturn", "carriage\\rreturn"}, {"key=value", "key=value"},
        {"injected\nmaster_volume=5", "injected\\nmaster_volume=5"}};
    Settings s;
    s.Mods["kept"] = ModState::Off;
    for (const Case& c : cases) {
        s.Mods[c.Key] = ModState::Off;
    }
    // Starts before the first ToText, because writing the text is what reports the keys.
    Qor::Tests::ScopedConsoleCapture console;
    EXPECT_EQ(ChangedLines(s), (std::vector<std::string>{"mod.kept=Off"}));
    // 80 is the default. This second ToText must not repeat the reports, which the count below
    // checks.
    EXPECT_EQ(Settings::Parse(s.ToText()).MasterVolume, 80);
    for (const Case& c : cases) {
        const std::string line = fmt::format("Mod {}: its name cannot be kept in the settings\n", c.Shown);
        std::size_t count = 0;
        for (std::size_t at = console.Error().find(line); at != std::string::npos;
             at = console.Error().find(line, at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 1u) << c.Shown << " in " << console.Error();
    }
    // One more than the cases, for the empty piece after the last newline.
    EXPECT_EQ(Qor::String::Split(console.Error(), '\n').size(), cases.size() + 1) << "one line each";
    EXPECT_EQ(s.ModValue("two\nlines"), 1) << "the record keeps the state for the run";
}

} // namespace Qor::Game::Flow
