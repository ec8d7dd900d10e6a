#pragma once
// File signatures and chunk names of the sound, movie and picture files.

#include <cstdint>
#include <string_view>

namespace Qor::Formats::MediaSignatures {

// WAV files: the RIFF mark at the start and the two chunks that are read.
inline constexpr std::string_view Riff = "RIFF";
inline constexpr std::string_view WaveFormatChunk = "fmt ";
inline constexpr std::string_view WaveDataChunk = "data";

// GIF pictures begin with these three letters; the version after them is not checked.
inline constexpr std::string_view Gif = "GIF";

// FLC animations: the header magic and the frame chunk type.
inline constexpr std::uint16_t FlcMagic = 0xAF12;
inline constexpr std::uint16_t FlcFrameChunk = 0xF1FA;

// MVE movies: the text of the signature, followed by the byte 0x1A.
inline constexpr std::string_view MveText = "Ostravine MVE File";
inline constexpr std::uint8_t MveTextEnd = 0x1A;

} // namespace Qor::Formats::MediaSignatures
