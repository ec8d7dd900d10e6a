#pragma once
// The names the stream screen and its view read from the ride's files: the two files, the
// palette, pictures, models, animations and the two sounds the screen starts itself. The other
// one-shot sounds are named where the simulation queues them.

#include <string_view>

namespace Qor::Game::Stream::StreamNames {

// Files of the data folder.
inline constexpr std::string_view BitmapArchive = "STREAM/STREAM.BNI";
inline constexpr std::string_view TextureArchive = "STREAM/STREAM.MTI";

// Entries of the bitmap archive.
inline constexpr std::string_view Palette = "PAL";
inline constexpr std::string_view Background = "BG";
inline constexpr std::string_view Light = "LIGHT";
inline constexpr std::string_view Planet = "PLANET";
inline constexpr std::string_view HealthPanel = "SC_STAT";
inline constexpr std::string_view Glyphs = "SNIP_TXT";

// Models and their animations.
inline constexpr std::string_view Player = "YELT";
inline constexpr std::string_view PlayerFlying = "YELTANIM";
inline constexpr std::string_view Rescuer = "ZIBBO";
inline constexpr std::string_view Rescue = "ZIBBOANIM";
inline constexpr std::string_view PowerUp = "SWH150";
inline constexpr std::string_view PowerUpAnimation = "SWHANM";
inline constexpr std::string_view Pelmar = "PELMA";
inline constexpr std::string_view PelmarAnimation = "PELMANIM";

// Sounds.
inline constexpr std::string_view Wind = "WIND";
inline constexpr std::string_view WallHit = "HITSIDE";

} // namespace Qor::Game::Stream::StreamNames
