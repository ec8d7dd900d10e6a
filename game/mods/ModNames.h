#pragma once
// Names of the files and folders a mod is made of.

#include <string_view>

namespace Qor::Game::Mods::ModNames {

// The folder of the user folder that holds the mods.
inline constexpr std::string_view ModsFolder = "mods";
// A mod's description at its root.
inline constexpr std::string_view InfoFile = "mod.txt";
// The extension of a mod archive (compared ignoring ASCII case).
inline constexpr std::string_view ZipExtension = ".zip";
// The extension of a replacement image (compared ignoring ASCII case).
inline constexpr std::string_view ImageExtension = ".png";
// The folders of the two kinds of replacement image.
inline constexpr std::string_view TexturesFolder = "textures";
inline constexpr std::string_view ImagesFolder = "images";
// The folder of replacement models and their extension (compared ignoring ASCII case).
inline constexpr std::string_view ModelsFolder = "models";
inline constexpr std::string_view ModelExtension = ".glb";
// A level's own folder inside a kind folder is this and the level number.
inline constexpr std::string_view LevelFolderPrefix = "LEVEL";

} // namespace Qor::Game::Mods::ModNames
