#pragma once
// The program's title and version as the console panel shows it.

#include <string>

namespace Qor::Game::DevTools {

// "QOR SDL " and the build's version; made on the first call and kept for the whole process.
const std::string& DevTitle();

} // namespace Qor::Game::DevTools
