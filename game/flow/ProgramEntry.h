#pragma once
// The start of the program: the option table, help, at most one one-shot mode (download test,
// HD textures, asset export, tested in that order), the data folder, and then play. The modes and
// the game run are handed in, so the order can be driven without a window or game data.

#include "game/flow/GameOptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Formats {
class QorData;
}

namespace Qor::Game::Flow {

struct EntryModes {
    // The download test with the option's value; its result is the exit code.
    std::function<int(const std::string& value)> DownloadTest;
    // The data folder, or none when it cannot be found.
    std::function<std::shared_ptr<const Qor::Formats::QorData>()> LocateData;
    // The HD-textures job; it reads its own options from the table.
    std::function<int(const Qor::Formats::QorData& data, const OptionTable& table)> UpscaleTextures;
    // The asset export into the option's folder.
    std::function<int(const Qor::Formats::QorData& data, const std::string& folder)> ExportAssets;
    // The game run with its options; its result is the exit code.
    std::function<int(const Qor::Formats::QorData& data, const GameOptions& options)> Play;
};

// The help text: 20 lines, without a line break at the end.
const std::string& UsageText();

// Runs the program for its arguments (without the program name) and gives the exit code. A bad
// option (repeated, a number that does not read, an unknown name) prints its message on the
// error writer and gives 1.
int RunEntry(const std::vector<std::string>& arguments, const EntryModes& modes);

} // namespace Qor::Game::Flow
