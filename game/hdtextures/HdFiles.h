#pragma once
// The names of the files, folders and settings of an HD textures mod folder and of the folders
// around it in the user folder.

#include <string_view>

namespace Qor::Game::HdTextures::HdFiles {

inline constexpr const char* Manifest = "manifest.txt";
inline constexpr const char* FormatSetting = "format";
inline constexpr const char* ModelSetting = "model";
inline constexpr const char* ScaleSetting = "scale";

// Below the user folder: the upscaler's folder and the output folder of the older layout.
inline constexpr std::string_view ToolFolder = "tools/realesrgan";
inline constexpr std::string_view OldFolder = "textures-hd";
// Below the mod folder: the work folder with the frames going to the tool and coming back.
inline constexpr std::string_view WorkFolder = "work";
inline constexpr std::string_view WorkInFolder = "in";
inline constexpr std::string_view WorkOutFolder = "out";

} // namespace Qor::Game::HdTextures::HdFiles
