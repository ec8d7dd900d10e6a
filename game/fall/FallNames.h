#pragma once
// The names the fall screen and its view read from the fall's files: the three files, the
// archive entries (some formatted with the fall number n = fall index + 1), and the two looping
// sounds. The one-shot sounds are named where the simulation plays them.

#include <string_view>

namespace Qor::Game::Fall::FallNames {

// Files of the data folder.
inline constexpr std::string_view BitmapArchive = "FALL3D/FALL3D.BNI";
inline constexpr std::string_view TextureArchive = "FALL3D/FALL3D_{}.MTI"; // n
inline constexpr std::string_view SoundArchive = "FALL3D/FALL3D.SNI";

// Entries of the bitmap archive.
inline constexpr std::string_view FallPalette = "FALLP{}"; // n
inline constexpr std::string_view SpacePalette = "SPACEPAL";
inline constexpr std::string_view LevelPicture = "LEVEL{}"; // n
inline constexpr std::string_view StripPicture = "POD{}";   // n
inline constexpr std::string_view CloudLayer = "L{}_C{:04}"; // n, layer 1 to 8
inline constexpr std::string_view Space = "SPACE";
inline constexpr std::string_view Moon = "MOON";
inline constexpr std::string_view Earth = "EARTH";
inline constexpr std::string_view SpeedLines = "ZOOM{:04}"; // 0 to 15
inline constexpr std::string_view PickupList = "FALLPU_{}"; // n

// Models and animations.
inline constexpr std::string_view Player = "YELT";
inline constexpr std::string_view PlayerFalling = "YELTANIM";
inline constexpr std::string_view PlayerHit = "YELT_HIT";
inline constexpr std::string_view Zibbo = "ZIBBO";
inline constexpr std::string_view ZibboFalling = "ZIBBOANM";
inline constexpr std::string_view Missile = "MISSILE";
inline constexpr std::string_view Chute = "CHUTE";
inline constexpr std::string_view Explosion = "EXPLODE";

// Looping sounds.
inline constexpr std::string_view WindLoop = "WINDLOOP";
inline constexpr std::string_view GrindLoop = "C_GRIND";

} // namespace Qor::Game::Fall::FallNames
