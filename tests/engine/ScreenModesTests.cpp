/*
 * Checks the lists of window sizes and fullscreen modes a player can step through, the comparison
 * of two display modes, and the wait that holds a frame rate. The size lists are built sorted by
 * area and then width, and StepSize walks such a list by position, wrapping at both ends. The
 * inputs are literal values, so apart from the platform and SDL version checks at the end nothing
 * depends on the machine's display.
 */
#include "engine/platform/DisplayMode.h"
#include "engine/platform/PlatformInfo.h"
#include "engine/platform/ScreenModes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Engine::Platform {
namespace {

// Turns a list into strings so that one comparison covers its content and order, and gtest prints
// a mismatch as readable sizes.
std::vector<std::string> Texts(const std::vector<WindowSize>& sizes) {
    std::vector<std::string> texts;
    for (const WindowSize& size : sizes) {
        texts.push_back(SizeText(size.Width, size.Height));
    }
    return texts;
}

TEST(ScreenModesTests, StandardSizesFitTheBoundsAndSortTheCurrentSizeIn) {
    // Order goes by area: 1366 x 705 is 963030 pixels and so follows 1280 x 720 with 921600,
    // although it is less tall.
    EXPECT_EQ(Texts(StandardWindowSizes(1366, 768, {1366, 705})),
              (std::vector<std::string>{"640x480", "800x600", "1024x768", "1280x720", "1366x705"}));
    // The current size is listed once when it is a standard size.
    EXPECT_EQ(Texts(StandardWindowSizes(1280, 960, {1280, 720})),
              (std::vector<std::string>{"640x480", "800x600", "1024x768", "1280x720", "1280x960"}));
    // Nothing fits: only the current size.
    EXPECT_EQ(Texts(StandardWindowSizes(320, 200, {320, 200})), (std::vector<std::string>{"320x200"}));
    // Eleven standard sizes fit these bounds; the twelfth entry is the current 100 x 100, which is
    // listed although it is not a standard size.
    EXPECT_EQ(StandardWindowSizes(4000, 3000, {100, 100}).size(), 12u);
}

TEST(ScreenModesTests, EqualAreasSortByWidth) {
    // 1200x800 and 800x1200 have the same area; the narrower comes first.
    auto sizes = StandardWindowSizes(0, 0, {1200, 800});
    ASSERT_EQ(sizes.size(), 1u);
    std::vector<ScreenMode> modes{{1200, 800, 60}, {800, 1200, 60}};
    auto merged = MergeScreenModes(modes);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].Width, 800);
    EXPECT_EQ(merged[1].Width, 1200);
}

TEST(ScreenModesTests, FullscreenModesKeepOneEntryPerSizeAtItsFastestRate) {
    // The fastest 1920 x 1080 rate stands between two slower ones, so keeping merely the first or
    // the last entry of a size would fail.
    std::vector<ScreenMode> modes{{1920, 1080, 60}, {1920, 1080, 144}, {1280, 720, 60}, {1920, 1080, 120}};
    EXPECT_EQ(MergeScreenModes(modes), (std::vector<ScreenMode>{{1280, 720, 60}, {1920, 1080, 144}}));
    EXPECT_TRUE(MergeScreenModes({}).empty());
}

TEST(ScreenModesTests, SizeText) {
    EXPECT_EQ(SizeText(1280, 720), "1280x720");
    EXPECT_EQ(SizeText(0, -1), "0x-1");
}

TEST(ScreenModesTests, StepSizeWrapsFromTheCurrentSizeOrStartsAtTheFirst) {
    const std::vector<WindowSize> modes{{800, 600}, {1280, 720}, {1920, 1080}};
    struct Case {
        const char* Name;
        std::vector<WindowSize> Sizes;
        WindowSize Current;
        std::int32_t Step;
        WindowSize Expected;
    };
    // The new place is the old one plus the step, modulo the list length: place 1 plus 5 is 6,
    // which wraps to 0 of 3. A step back from place 0 must give 2, where C++'s % alone would leave
    // -1. With two equal entries the first counts: from place 0 back is the last 640x480, while
    // from place 2 it would be 800x600.
    const Case cases[] = {
        {"next", modes, {800, 600}, 1, {1280, 720}},
        {"previous", modes, {1280, 720}, -1, {800, 600}},
        {"past the last", modes, {1920, 1080}, 1, {800, 600}},
        {"before the first", modes, {800, 600}, -1, {1920, 1080}},
        {"several places", modes, {1280, 720}, 5, {800, 600}},
        {"unlisted, up", modes, {1024, 768}, 1, {800, 600}},
        {"unlisted, down", modes, {1024, 768}, -1, {800, 600}},
        {"same width only", modes, {800, 720}, -1, {800, 600}},
        {"first of two equal entries", {{640, 480}, {800, 600}, {640, 480}}, {640, 480}, -1, {640, 480}},
        {"one mode", {{1280, 720}}, {1280, 720}, 1, {1280, 720}},
        {"no sizes", {}, {333, 222}, 1, {333, 222}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(StepSize(c.Sizes, c.Current, c.Step), c.Expected);
    }
}

TEST(DisplayModeTests, SameModeRules) {
    DisplayMode windowed{FullscreenKind::Off, 1280, 720, 800, 600, false};
    DisplayMode otherExclusiveSize = windowed;
    otherExclusiveSize.ExclusiveWidth = 1920;
    EXPECT_TRUE(SameDisplayMode(windowed, otherExclusiveSize)); // no size requested on either side
    DisplayMode exclusive{FullscreenKind::Exclusive, 1280, 720, 1920, 1080, true};
    DisplayMode exclusiveOther = exclusive;
    exclusiveOther.ExclusiveHeight = 1200;
    EXPECT_FALSE(SameDisplayMode(exclusive, exclusiveOther));
    // The exclusive sizes are equal here; the modes differ because only one side requests its
    // size.
    DisplayMode oneSided = exclusive;
    oneSided.ExclusiveSizeSet = false;
    EXPECT_FALSE(SameDisplayMode(exclusive, oneSided));
    DisplayMode resized = windowed;
    resized.WindowWidth = 1024;
    EXPECT_FALSE(SameDisplayMode(windowed, resized));
    DisplayMode desktop = windowed;
    desktop.Kind = FullscreenKind::Desktop;
    EXPECT_FALSE(SameDisplayMode(windowed, desktop));
}

TEST(PlatformInfoTests, FrameWaitTicks) {
    struct Case {
        std::int64_t Taken;
        std::int32_t Rate;
        std::int64_t Wait;
    };
    // A second has 10000000 ticks, so 60 frames give 10000000 / 60 = 166666 ticks each, less the
    // ticks already taken and never below 0. Rates of 0 or less mean no wait, and 10000001 divides
    // down to a period of 0.
    const Case cases[] = {
        {0, 60, 166666},       {100000, 60, 66666}, {166666, 60, 0}, {200000, 60, 0},
        {0, 0, 0},             {0, -30, 0},         {1, 1, 9999999}, {0, 10000001, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameWaitTicks(c.Taken, c.Rate), c.Wait) << c.Taken << " at " << c.Rate;
    }
}

TEST(PlatformInfoTests, PlatformAndSdlVersion) {
    EXPECT_EQ(CurrentPlatform(), 1);
    EXPECT_EQ(SdlVersionText().substr(0, 2), "3.");
}

} // namespace
} // namespace Qor::Engine::Platform
