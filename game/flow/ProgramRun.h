#pragma once
// The program's run from its arguments: the entry's order of help, one-shot modes, data folder and
// play, with the real modes behind it.

#include <string>
#include <vector>

namespace Qor::Game::Flow {

// The exit code of the run. An error that escapes before the game object exists (a malformed
// HD-textures option, a download address that is no http or https URL, a game file the asset
// export cannot read) is one line on the error writer and gives 1; one that escapes the game object's construction or its frame loop ends the
// process through the terminate handler, which the game installs.
int RunProgram(const std::vector<std::string>& arguments);

} // namespace Qor::Game::Flow
