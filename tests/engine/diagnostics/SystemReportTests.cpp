/*
 * Checks the text that the diagnostics report builds from plain values, and the resident-memory
 * figure, against literal strings and numbers. The display tests start from the status that
 * Windowed returns and change a few fields, so a row states only what differs from that baseline.
 * The build tests take their expected text from the compiler's macros and from the SDL library in
 * use, which lets them hold across toolchains. The memory test first compares the live process
 * with its status file under /proc, so it needs Linux, and then feeds hand-written text to the
 * parser.
 */
#include "engine/diagnostics/BuildInfo.h"
#include "engine/diagnostics/SystemReport.h"
#include "engine/diagnostics/WorkingSet.h"

#include <SDL3/SDL_version.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Qor::Engine::Diagnostics {
namespace {

using Render::DeviceInfo;
using Render::GpuBackend;
using Render::VSync;

// FullscreenMode, Hidden and PresentMode are left at their defaults, which the first display row
// pins as windowed, visible and VSYNC. Changing a value here changes the expected strings of the
// display rows.
DisplayStatus Windowed() {
    DisplayStatus status;
    status.DesktopWidth = 1920;
    status.DesktopHeight = 1080;
    status.RefreshRate = 59.94f;
    status.WindowWidth = 1280;
    status.WindowHeight = 720;
    status.TargetWidth = 1280;
    status.TargetHeight = 720;
    status.SwapchainFormat = "B8G8R8A8_UNORM";
    status.DepthFormat = "D32_FLOAT";
    status.Samples = 1;
    return status;
}

TEST(SystemReportTests, GpuLineAndFirstStatusLine) {
    struct Case {
        DeviceInfo Gpu;
        std::string Line;
        std::string Status;
    };
    // The name and the driver are handled independently: an empty name reads "unknown", and an
    // empty driver drops the ", driver" part. The third row has a driver without a name. The
    // status line leaves the driver out in either case.
    const Case cases[] = {
        {{GpuBackend::Vulkan, "", ""}, "GPU: unknown (Vulkan via SDL_GPU)", "GPU unknown, Vulkan"},
        {{GpuBackend::Vulkan, "llvmpipe", "1.2"}, "GPU: llvmpipe (Vulkan via SDL_GPU), driver 1.2", "GPU llvmpipe, Vulkan"},
        {{GpuBackend::Direct3D12, "", "31.0"}, "GPU: unknown (Direct3D 12 via SDL_GPU), driver 31.0", "GPU unknown, Direct3D 12"},
        {{GpuBackend::Auto, "x", ""}, "GPU: x (Auto via SDL_GPU)", "GPU x, Auto"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemReport::GpuLine(c.Gpu), c.Line);
        EXPECT_EQ(SystemReport::StatusLine(c.Gpu, Windowed()).at(0), c.Status);
    }
}

TEST(SystemReportTests, DisplayLineAndSecondStatusLine) {
    struct Case {
        std::function<void(DisplayStatus&)> Change;
        std::string Display;
        std::string Status;
    };
    // The part of the line that is the same for all rows. It stops before the sample count,
    // because rows change that.
    const std::string tail = "swapchain B8G8R8A8_UNORM (8 bits per channel, SDR), depth D32_FLOAT, ";
    const Case cases[] = {
        {[](DisplayStatus&) {},
         "Display: 1920x1080 @ 59.94 Hz, window 1280x720 (windowed), render target 1280x720, " + tail +
             "MSAA off, present mode VSYNC",
         "window 1280x720 windowed, target 1280x720, B8G8R8A8_UNORM, VSYNC"},
        {[](DisplayStatus& s) {
             // Hidden wins over the fullscreen mode: mode 2 alone reads "exclusive fullscreen" in
             // the last row, but here the window is reported as hidden.
             s.FullscreenMode = 2;
             s.Hidden = true;
         },
         "Display: 1920x1080 @ 59.94 Hz, window 1280x720 (hidden), render target 1280x720, " + tail +
             "MSAA off, present mode VSYNC",
         "window 1280x720 hidden, target 1280x720, B8G8R8A8_UNORM, VSYNC"},
        {[](DisplayStatus& s) {
             s.FullscreenMode = 1;
             s.Samples = 8;
             s.RefreshRate = 60;
             s.PresentMode = VSync::MAILBOX;
             // The target differs from the window here, so a line that printed the window size
             // twice would fail.
             s.TargetWidth = 960;
             s.TargetHeight = 540;
         },
         "Display: 1920x1080 @ 60.00 Hz, window 1280x720 (fullscreen), render target 960x540, " + tail +
             "MSAA 8x, present mode MAILBOX",
         "window 1280x720 fullscreen, target 960x540, B8G8R8A8_UNORM, MAILBOX"},
        {[](DisplayStatus& s) {
             s.FullscreenMode = 2;
             s.Samples = 4;
             s.PresentMode = VSync::IMMEDIATE;
             // Zero sizes and a zero rate are printed as numbers, not replaced by a word such as
             // "unknown".
             s.DesktopWidth = 0;
             s.DesktopHeight = 0;
             s.RefreshRate = 0;
         },
         "Display: 0x0 @ 0.00 Hz, window 1280x720 (exclusive fullscreen), render target 1280x720, " + tail +
             "MSAA 4x, present mode IMMEDIATE",
         "window 1280x720 exclusive fullscreen, target 1280x720, B8G8R8A8_UNORM, IMMEDIATE"},
    };
    for (const Case& c : cases) {
        DisplayStatus status = Windowed();
        c.Change(status);
        EXPECT_EQ(SystemReport::DisplayLine(status), c.Display);
        const std::vector<std::string> lines = SystemReport::StatusLine({}, status);
        // The size is asserted before the second line is indexed, since a shorter list would be
        // read out of bounds.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.Status);
    }
}

TEST(SystemReportTests, LayoutLine) {
    struct Case {
        float UnitsPerMillimetre;
        Platform::TouchRect SafeArea;
        std::int32_t RenderScale;
        std::int32_t Width, Height;
        Render::Quality Quality;
        std::string Line;
    };
    // Units per millimetre are multiplied by 25.4, so 5.0 gives 127 per inch. Halves of the safe
    // area round away from zero: 0.5 becomes 1, 44.5 becomes 45 and 2300.5 becomes 2301, where
    // rounding to even would give 0, 44 and 2300. A render scale of 0 means Auto, whose percentage
    // follows from the size: 100 at 1920x1080, 50 at 3840x2160.
    const Case cases[] = {
        {96 / 25.4f, {0.5f, 0, 1279.5f, 720}, 0, 1920, 1080, Render::Quality::Full,
         "Layout: 96 units/inch, safe area 1,0 1280x720, render scale Auto (100 %), quality Full"},
        {0, {0, 0, 1280, 720}, 50, 1280, 720, Render::Quality::Mobile,
         "Layout: 0 units/inch, safe area 0,0 1280x720, render scale 50 %, quality Mobile"},
        {5.0f, {44.5f, 20.4f, 2300.5f, 1080}, 0, 3840, 2160, Render::Quality::Full,
         "Layout: 127 units/inch, safe area 45,20 2301x1080, render scale Auto (50 %), quality Full"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemReport::LayoutLine(c.UnitsPerMillimetre, c.SafeArea, c.RenderScale, c.Width, c.Height, c.Quality),
                  c.Line);
    }
}

TEST(SystemReportTests, LookLine) {
    EXPECT_EQ(SystemReport::LookLine(1, {}), "Look: Enhanced, mods: none");
    EXPECT_EQ(SystemReport::LookLine(0, {}), "Look: Original, mods: none");
    // Mods are joined in the order given, not sorted or counted.
    EXPECT_EQ(SystemReport::LookLine(0, {"a", "b"}), "Look: Original, mods: a, b");
}

TEST(SystemReportTests, VersionStopsBeforeTheBuildSuffix) {
    EXPECT_EQ(BuildInfo::VersionOf("2.0.0+1a2b3c"), "2.0.0");
    EXPECT_EQ(BuildInfo::VersionOf("2.0.0"), "2.0.0");
    // The cut is at the first plus sign; cutting at the last one would leave "2.0.0+a".
    EXPECT_EQ(BuildInfo::VersionOf("2.0.0+a+b"), "2.0.0");
    EXPECT_EQ(BuildInfo::VersionOf("+a"), "");
    // Pins the version of the build itself, so raising it means changing this line and the literal
    // in the banner test.
    EXPECT_EQ(BuildInfo().Version, "2.0.0");
}

TEST(SystemReportTests, BannerNamesTheCompilerAndTheLinkedSdl) {
#if defined(__clang__)
    // Clang is tested for first because it also defines the __GNUC__ macros, with compatibility
    // values that are not its own version.
    const std::string compiler = fmt::format("clang {}.{}.{}", __clang_major__, __clang_minor__, __clang_patchlevel__);
#else
    const std::string compiler = fmt::format("gcc {}.{}.{}", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#endif
    // SDL_GetVersion reports the library loaded at run time. The SDL_VERSION macro would give the
    // headers' version, which can differ from a shared library's.
    const int sdl = SDL_GetVersion();
    const std::string sdlText = fmt::format("{}.{}.{}", SDL_VERSIONNUM_MAJOR(sdl), SDL_VERSIONNUM_MINOR(sdl),
                                            SDL_VERSIONNUM_MICRO(sdl));
    const BuildInfo build;
    EXPECT_EQ(build.Compiler, compiler);
    EXPECT_EQ(build.Sdl, sdlText);
    EXPECT_EQ(SystemReport::Banner(build), fmt::format("QOR SDL 2.0.0 | {} | SDL {}", compiler, sdlText));
}

TEST(SystemReportTests, DisplayStatusesDifferInAnyField) {
    // One change for each field, with values that differ from the baseline, such as 2 samples
    // instead of 1. A field added to DisplayStatus needs an entry here, or a comparison that
    // forgets it goes unnoticed.
    const std::function<void(DisplayStatus&)> changes[] = {
        [](DisplayStatus& s) { s.DesktopWidth = 1; },    [](DisplayStatus& s) { s.DesktopHeight = 1; },
        [](DisplayStatus& s) { s.RefreshRate = 60; },    [](DisplayStatus& s) { s.WindowWidth = 1; },
        [](DisplayStatus& s) { s.WindowHeight = 1; },    [](DisplayStatus& s) { s.FullscreenMode = 1; },
        [](DisplayStatus& s) { s.Hidden = true; },       [](DisplayStatus& s) { s.TargetWidth = 1; },
        [](DisplayStatus& s) { s.TargetHeight = 1; },    [](DisplayStatus& s) { s.SwapchainFormat += "X"; },
        [](DisplayStatus& s) { s.DepthFormat += "X"; },  [](DisplayStatus& s) { s.Samples = 2; },
        [](DisplayStatus& s) { s.PresentMode = VSync::MAILBOX; },
    };
    // Without this check, a comparison that reported every pair as different would pass the loop
    // below.
    EXPECT_EQ(Windowed(), Windowed());
    for (const auto& change : changes) {
        DisplayStatus changed = Windowed();
        change(changed);
        EXPECT_NE(changed, Windowed()) << SystemReport::DisplayLine(changed);
    }
}

// The VmRSS line of the process's status file, read the plain way, in bytes.
std::int64_t StatusResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            // The six characters of the label are cut off; stoll then skips the blanks and stops
            // at the unit. The file counts in units of 1024 bytes, so 5120 kB gives 5242880.
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    // If both reads return -1, the upper bound in the test below is one byte under 1 MiB while the
    // result has to exceed 1 MiB, so a missing line fails the test.
    return -1;
}

TEST(SystemReportTests, WorkingSetIsTheResidentMemory) {
    // The two plain reads enclose the measured one, so memory that grows or shrinks meanwhile
    // widens the accepted range.
    const std::int64_t before = StatusResidentBytes();
    const std::int64_t resident = WorkingSet();
    const std::int64_t after = StatusResidentBytes();
    EXPECT_GT(resident, 1 << 20);
    // The same figure as the status file's, within what the process moved between the reads.
    EXPECT_GE(resident, std::min(before, after) - (1 << 20));
    EXPECT_LE(resident, std::max(before, after) + (1 << 20));
    // Again, from the kept file.
    EXPECT_NEAR(static_cast<double>(WorkingSet()), static_cast<double>(resident), 1 << 20);

    // The second number counts resident pages, so 1234 pages of 4096 bytes give 5054464. A
    // missing, unreadable or negative count gives 0, as does a page size of 0. The largest 64-bit
    // count also gives 0, because its product with the page size would overflow.
    const struct {
        const char* Statm;
        std::int64_t PageSize;
        std::int64_t Bytes;
    } cases[] = {
        {"9000 1234 300 10 0 500 0\n", 4096, 1234 * 4096},
        {"9000 1234 300 10 0 500 0\n", 16384, 1234 * 16384},
        {"9000\n", 4096, 0},
        {"9000 many\n", 4096, 0},
        {"9000 -5 0\n", 4096, 0},
        {"1 9223372036854775807 0\n", 4096, 0},
        {"9000 1234\n", 0, 0},
        {"", 4096, 0},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ResidentBytesOf(row.Statm, row.PageSize), row.Bytes) << row.Statm << " " << row.PageSize;
    }
}

} // namespace
} // namespace Qor::Engine::Diagnostics
