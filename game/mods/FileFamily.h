#pragma once
// The exceptions that a mod's damaged or missing file gives: they are reported and the file, the
// image or the mod is left out, while any other exception passes to the caller.

#include <exception>
#include <string>

namespace Qor::Game::Mods {

// The message of the exception when it belongs to the file family (IOException,
// FileNotFoundException, DirectoryNotFoundException, the file-system error,
// InvalidDataException); any other exception is rethrown. Call it inside a catch block.
std::string FileFamilyMessage(const std::exception_ptr& error);

} // namespace Qor::Game::Mods
