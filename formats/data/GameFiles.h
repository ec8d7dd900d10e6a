#pragma once
// Every name of a game file, folder, archive entry, configuration key and fixed install folder
// that the data layer knows, in one table. Relative names use "/" between components; they are
// resolved under the data folder without regard to case.

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Qor::Formats::GameFiles {

// Files of the data folder.
inline constexpr std::string_view SpriteArchive = "TRAVERSE/TRAVSPRT.BNI"; // also marks a data folder
inline constexpr std::string_view FontArchive = "MISC/QORFONT.FTI";
// The option pages' music and step sound.
inline constexpr std::string_view MenuSoundArchive = "MISC/QORSOUND.SNI";

// A level's files: the stem, with the level number in both places, followed by a suffix.
inline constexpr std::string_view LevelStem = "TRAVERSE/LEVEL{}/LEVEL{}";
inline constexpr std::string_view LevelDescriptionSuffix = ".DTI";
inline constexpr std::string_view LevelArenasSuffix = "O.MTO";
inline constexpr std::string_view LevelTexturesSuffix = "S.MTI";
inline constexpr std::string_view LevelSoundsSuffix = "S.SNI";
inline constexpr std::string_view LevelObjectsSuffix = "O.SNI"; // also holds extra arena geometry
inline constexpr std::string_view LevelScriptsSuffix = ".CMI";
// The sound archive every level shares.
inline constexpr std::string_view SharedSoundArchive = "TRAVERSE/TRAVERSE.SNI";
// A level's loading picture, with the level number.
inline constexpr std::string_view LoadingPicture = "MISC/LOAD_{}.LBB";
// The options screen's archive and its picture entry (RGB triplets, then a picture).
inline constexpr std::string_view OptionsArchive = "MISC/OPTIONS.BNI";
inline constexpr std::string_view OptionsPictureEntry = "QOROPT";
// The fall's archive, with its palettes "FALLP1" to "FALLP5" (RGB triplets) beside its pictures.
inline constexpr std::string_view FallArchive = "FALL3D/FALL3D.BNI";
inline constexpr std::string_view FallPaletteEntry = "FALLP{}";
inline constexpr std::int32_t FallPaletteCount = 5;

// The relative name of one of a level's files: the stem for the level, then the suffix.
inline std::string LevelFile(std::int32_t level, std::string_view suffix) {
    return fmt::format(fmt::runtime(LevelStem), level, level) + std::string(suffix);
}

// Entries of the font archive.
inline constexpr std::string_view SystemPaletteEntry = "SYS_PAL";
inline constexpr std::string_view BigFontEntry = "FONTBIG";
inline constexpr std::string_view SmallFontEntry = "FONTSML";
inline constexpr std::string_view PushSoundEntry = "SND_PUSH";
inline constexpr std::string_view ArrowEntry = "ARROW";

// Entries of the menu sound archive.
inline constexpr std::string_view OptionsMusicEntry = "OPTSONG";
inline constexpr std::string_view OptionSoundEntry = "OPTBUTT";

// Width counted for a byte value without a glyph, per font.
inline constexpr std::int32_t BigFontDefaultAdvance = 6;
inline constexpr std::int32_t SmallFontDefaultAdvance = 4;

// Archive entry-name widths.
inline constexpr std::int32_t BniNameWidth = 12;
inline constexpr std::int32_t FtiNameWidth = 8;

// Paletted pictures (LBB, and BNI entries with their own colours): RGB triplets, then a picture.
inline constexpr std::int32_t PictureRgbSize = 768;

// The paths file next to the program.
inline constexpr std::string_view PathsFile = "qor_paths.cfg";
inline constexpr std::string_view PathsSection = "paths";
inline constexpr std::string_view DataFolderKey = "qor";
inline constexpr std::string_view BetaFolderKey = "beta";

// Environment variables.
inline constexpr std::string_view DataFolderVariable = "QOR_DATA_DIR";

// Fixed store install folders, searched last, in this order.
inline constexpr std::array<std::string_view, 3> StoreFolders = {
    "C:/GOG Games/QOR",
    "C:/Program Files (x86)/GOG Galaxy/Games/QOR",
    "C:/Program Files (x86)/Steam/steamapps/common/QOR",
};

// Sound archives: where the entry count sits after the header, in the release and the beta demo.
inline constexpr std::int32_t SniCountPosition = 20;
inline constexpr std::int32_t BetaSniCountPosition = 4;

// Signatures and chunk names of the sound, movie and picture files.
inline constexpr std::string_view RiffMark = "RIFF";
inline constexpr std::string_view WaveFormatChunk = "fmt ";
inline constexpr std::string_view WaveDataChunk = "data";
inline constexpr std::string_view GifSignature = "GIF"; // the version after it is not checked
inline constexpr std::uint16_t FlcMagic = 0xAF12;
inline constexpr std::uint16_t FlcFrameChunk = 0xF1FA;
inline constexpr std::string_view MveSignatureText = "Ostravine MVE File";
inline constexpr std::uint8_t MveSignatureEnd = 0x1A; // the byte after the text

} // namespace Qor::Formats::GameFiles
