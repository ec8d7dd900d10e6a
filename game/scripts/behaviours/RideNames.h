#pragma once
// The game's names that the rides know: the object types that can be ridden, the sounds and
// animations of the rides, the bomb the bomber drops, and the one place where the board may not
// jump (the top of the slope in the arena "CMEAT_1", from y 2131 on).

namespace Qor::Game::Scripts::RideNames {

// Ride object types, compared upper-cased.
inline constexpr const char* Snowboard = "XSNOWB";
inline constexpr const char* Bomber = "XE";
inline constexpr const char* StrikeBomber = "X_STRIKE";
inline constexpr const char* PlainRide = "XD";
inline constexpr const char* PlainRideTwo = "XD2";

// Plain ride sounds: the loop while moving and the alarm while firing.
inline constexpr const char* PlainRideLoop = "DUMMY";
inline constexpr const char* PlainRideAlarm = "ALERT";

// Board sounds and animations.
inline constexpr const char* BoardSlide = "SKI";
inline constexpr const char* BoardTurn = "SKITURN";
inline constexpr const char* BoardLand = "SKILAND";
inline constexpr const char* BoardAnimation = "K_SURF";
inline constexpr const char* BoardJumpAnimation = "K_SURFJ";

// Where the board's jump is blocked.
inline constexpr const char* NoJumpArena = "CMEAT_1";
inline constexpr float NoJumpFromY = 2131.0f;

// The bomber's bomb and its sound.
inline constexpr const char* Bomb = "XBN_BOMB";
inline constexpr const char* BombDrop = "DROP";

} // namespace Qor::Game::Scripts::RideNames
