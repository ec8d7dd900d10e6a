#pragma once
// The names of the files and settings of an HD textures mod folder.

namespace Qor::Game::HdTextures::HdFiles {

inline constexpr const char* Manifest = "manifest.txt";
inline constexpr const char* FormatSetting = "format";
inline constexpr const char* ModelSetting = "model";
inline constexpr const char* ScaleSetting = "scale";

} // namespace Qor::Game::HdTextures::HdFiles
