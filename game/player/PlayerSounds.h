/*
 * Gives the player's sounds one spelling each, so that code starting a sound and code stopping it
 * by name can agree. The sounds returned for pickups are kept in Inventory.cpp instead.
 */
#pragma once
// The names of the player's sounds in the level's sound bank.

namespace Qor::Game::Yelt::Sounds {

inline constexpr const char* ChuteOut = "CHUTEOUT";
// Yelt stops this one by name when the player is placed, dead, riding or in a sequence.
inline constexpr const char* ChuteOn = "CHUTEON";
inline constexpr const char* ChuteIn = "CHUTEIN";
inline constexpr const char* Fan = "FAN";
inline constexpr const char* Roll = "ROLL";
// The bank's name differs from the constant's here, so neither can be derived from the other.
inline constexpr const char* SlideBrake = "BUTBRAKE";
inline constexpr const char* Slide = "BUTSLIDE";
inline constexpr const char* Land = "LAND";
inline constexpr const char* Foot1 = "FOOT1";
inline constexpr const char* Foot2 = "FOOT2";
inline constexpr const char* Foot3 = "FOOT3";
inline constexpr const char* Foot4 = "FOOT4";
inline constexpr const char* ChainGunFire = "GATTFIRE";
inline constexpr const char* GunFire = "MULTIFIRE";
inline constexpr const char* SniperReload = "SNIPRELD";
inline constexpr const char* SniperShot = "SNIPERSHOT";
inline constexpr const char* SniperOn = "SNIPERON";
inline constexpr const char* SniperOff = "SNIPEROFF";
inline constexpr const char* Breath = "BREATH";
inline constexpr const char* Zoom = "ZOOM";

} // namespace Qor::Game::Yelt::Sounds
