#pragma once
// The demo campaign that the set-up test "demo_campaign_setup" writes once per test run into the
// build folder, shared read-only by the tests that need it.

#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Qor::Tests {

// The demo's folder; a failure names the test that makes it when it is not there.
inline std::string DemoDataFolder() {
    const std::string folder = QOR_DEMO_DATA_DIR;
    EXPECT_TRUE(File::Exists(folder + "/TRAVERSE/TRAVSPRT.BNI"))
        << folder << " holds no demo campaign: run the ctest set-up test demo_campaign_setup first";
    return folder;
}

inline std::string DemoFile(std::string_view relative) { return DemoDataFolder() + "/" + std::string(relative); }

} // namespace Qor::Tests
