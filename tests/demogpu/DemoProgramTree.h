#pragma once
// A test's own tree for runs of the program on the demo campaign: the user, data-home, state and
// temporary folders point into it, the program runs in its "work" folder, and the demo itself is
// shared and only read.

#include "runtime/io/Directory.h"

#include "demo/DemoData.h"
#include "gpu/ProgramProcess.h"

#include "fixtures/PilImage.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Tests {

class DemoProgramTree : public ::testing::Test {
protected:
    static constexpr std::int32_t TimeLimitMs = 280000;

    DemoProgramTree()
        : m_data("QOR_DATA_DIR", DemoDataFolder().c_str()), m_user("QOR_USER_DIR", (tree / "user").c_str()),
          m_roaming("XDG_DATA_HOME", (tree / "roaming").c_str()), m_local("XDG_STATE_HOME", (tree / "local").c_str()),
          m_temp("TMPDIR", (tree / "tmp").c_str()) {
        Directory::CreateDirectory(tree / "work/out");
        Directory::CreateDirectory(tree / "tmp");
    }

    // A hidden and silent run in the work folder.
    ProgramResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--hidden", "--mute"});
        return RunProgramProcess(QOR_PROGRAM, arguments, tree / "work", TimeLimitMs);
    }

    PilImage Picture(const std::string& name) const { return ReadWithPil(tree / ("work/" + name)); }

    TempFolder tree;

private:
    ScopedEnvironmentVariable m_data;
    ScopedEnvironmentVariable m_user;
    ScopedEnvironmentVariable m_roaming;
    ScopedEnvironmentVariable m_local;
    ScopedEnvironmentVariable m_temp;
};

} // namespace Qor::Tests
