#pragma once
// The sound archives of a level, relative to the data folder.

#include <string_view>

namespace Qor::Game::Audio::SoundFiles {

// The archive every level shares.
inline constexpr std::string_view SharedArchive = "TRAVERSE/TRAVERSE.SNI";
// The level's folder and file stem, with the level number in both places.
inline constexpr std::string_view LevelStem = "TRAVERSE/LEVEL{}/LEVEL{}";
// The level's two archives: the stem followed by these.
inline constexpr std::string_view LevelSoundsSuffix = "S.SNI";
inline constexpr std::string_view LevelObjectsSuffix = "O.SNI";

} // namespace Qor::Game::Audio::SoundFiles
