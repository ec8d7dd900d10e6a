#pragma once
// Names of the game files and archive entries that the movies, the slides, the intro splash and
// the end movie read, relative to the data folder, and the main menu's title movie and music.

#include <string_view>

namespace Qor::Game::Menu::MovieFiles {

// The slides after the main menu's movie, numbered from 1 with three digits.
inline constexpr std::string_view Slide = "MISC/QORS_{:03}.GIF";

// The menu archive and its entry with the splash's two palettes and packed picture.
inline constexpr std::string_view OptionsArchive = "MISC/OPTIONS.BNI";
inline constexpr std::string_view SplashEntry = "INTRO1A";

// The main menu's title movie, and its music in the menu archive.
inline constexpr std::string_view TitleFlic = "MISC/FLIC/QOR12.FLC";
inline constexpr std::string_view TitleMusicEntry = "MAINSONG";

// The end movie: the cue sounds, the first movie with its cues and the second one.
inline constexpr std::string_view FinishArchive = "MISC/FINISH.BNI";
inline constexpr std::string_view EndFlic = "MISC/FLIC/QOREND.FLC";
inline constexpr std::string_view EndMve = "MISC/FLIC/QORBZK.MVE";

} // namespace Qor::Game::Menu::MovieFiles
