#pragma once
// Every name of a file, folder and setting of the 1996 beta demo, in one table. Relative names
// use "/" between components and are resolved under the beta folder without regard to case;
// "{}" stands for the beta level number or an arena name as each comment says.

#include <array>
#include <cstdint>
#include <string_view>

namespace Qor::Formats::BetaFiles {

// Locating the beta folder.
inline constexpr std::string_view FolderVariable = "QOR_BETA_DIR";
inline constexpr std::array<std::string_view, 2> FolderNames = {"BETA96", "QOR (1996-08-06) (beta demo)"};
inline constexpr std::string_view TestFile = "TRAVERSE/LEVEL1/LEVEL1.SET"; // marks a beta folder
inline constexpr std::string_view ParentFolder = "..";

// Files of the beta folder; {} is the beta level number unless said otherwise.
inline constexpr std::string_view LevelFolder = "TRAVERSE/LEVEL{}/";
inline constexpr std::string_view ScreenPicture = "DEMO/SCREEN{}.LBB"; // {} is the screen number
inline constexpr std::string_view TeleportList = "TRAVERSE/TELEPORT.TXT";
inline constexpr std::string_view BackgroundPicture = "TRAVERSE/SCREENS/BACK_{}.LBB";
inline constexpr std::string_view TraverseSounds = "TRAVERSE/TRAVERSE.SNI";
inline constexpr std::string_view SpriteFolder = "TRAVERSE/";

// Files of a level folder.
inline constexpr std::string_view LevelSet = "LEVEL{}.SET";
inline constexpr std::string_view ArenaList = "LEVEL{}.CON";
inline constexpr std::string_view LevelPalette = "L{}_PAL.LBP";
inline constexpr std::string_view LevelArenaTextures = "LEVEL{}O.MTO";
inline constexpr std::string_view LevelTextures = "LEVEL{}S.MTI";
inline constexpr std::string_view LevelSounds = "LEVEL{}S.SNI";
inline constexpr std::string_view ObjectSounds = "LEVEL{}O.SNI";
inline constexpr std::string_view LevelScripts = "LEVEL{}.CMI";
// Per arena; {} is the arena name.
inline constexpr std::string_view ArenaSpots = "ARENAS/{}.HOT";
inline constexpr std::string_view ArenaGeometry = "ARENAS/{}.BSP";
inline constexpr std::string_view ArenaPalette = "ARENAS/{}.LBP";

// Loose animated textures added to a level's texture archive, in this order.
inline constexpr std::array<std::string_view, 6> TextureFiles = {
    "TRAVERSE/LEVEL1/TEXTURES/TRAIL.LBA", "TRAVERSE/SPRITES/SLIME/SL_BIG.LBA",
    "TRAVERSE/SPRITES/SLIME/SL_MED.LBA",  "TRAVERSE/SPRITES/SLIME/SL_SMA.LBA",
    "TRAVERSE/SPRITES/SLIME/SB_MED.LBA",  "TRAVERSE/SPRITES/SLIME/SB_SMA.LBA",
};

// Sprite files under SpriteFolder put into the release's sprite archive, in this order.
inline constexpr std::array<std::string_view, 20> SpriteFiles = {
    "SPRITES/K_STILL.ABB", "SPRITES/K_IDLE.ABB",   "SPRITES/K_RUN.ABB",      "SPRITES/K_SIDE.ABB",
    "SPRITES/K_JUMP.ABB",  "SPRITES/K_RJMP.ABB",   "SPRITES/K_CHUTE.ABB",    "SPRITES/K_SHOT.ABB",
    "SPRITES/K_RUNFIR.ABB", "SPRITES/K_HANG.ABB",  "SPRITES/K_LOOKU.ABB",    "SPRITES/CROSS.ABB",
    "SPRITES/K_ROLLL.ABB", "SPRITES/K_ROLLR.ABB",  "SPRITES/K_HELM.ABB",     "SPRITES/K_BCKUP.ABB",
    "SPRITES/K_LOOKD.ABB", "SPRITES/K_FIRE_M.ABB", "SPRITES/HUD/SC_STAT.LBB", "SPRITES/HUD/SC_BSTAT.LBB",
};

// Single-frame textures whose index 0 is drawn as 16.
inline constexpr std::array<std::string_view, 2> ProjectileTextures = {"BOLT", "BULLET"};

} // namespace Qor::Formats::BetaFiles
