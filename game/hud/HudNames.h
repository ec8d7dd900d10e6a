#pragma once
// Names of the sprite-archive entries the HUD and its overlays are made of. Each image is
// uploaded under its entry name (sprite-animation frames under FrameName), and those are the
// names by which replacement images take their place.

#include <string_view>

namespace Qor::Game::Hud::HudNames {

inline constexpr std::string_view StatusRing = "SC_STAT";
inline constexpr std::string_view EmptyRing = "SC_BSTAT";
inline constexpr std::string_view Skull = "SKULL";
inline constexpr std::string_view Digits = "SNIP_TXT";
inline constexpr std::string_view Pickups = "PICKUPS";

inline constexpr std::string_view ScopeFrame = "SNIPERS1";
inline constexpr std::string_view ScopeWindow = "SNIPERS2";
inline constexpr std::string_view Cross = "CROSS";
inline constexpr std::string_view RangeBar = "SNIP_RNG";
inline constexpr std::string_view RoundPanel = "SNIP_WEP";
// Followed by the round number 1 to 6.
inline constexpr std::string_view RoundIconPrefix = "SNIP_W";
inline constexpr std::string_view RoundMarkerPrefix = "SNIP_L";
inline constexpr std::string_view StrikeFrames = "SNIPERGA";

inline constexpr std::string_view BomberTarget = "BOMBTARG";

} // namespace Qor::Game::Hud::HudNames
