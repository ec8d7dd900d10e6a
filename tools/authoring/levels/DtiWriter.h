#pragma once
// Builds DTI level descriptions from the layout: 20 bytes, five u32 section offsets (each
// counted from file position 4: description, an unused section, arena list, palette block, sky
// pictures), then the sections and the arenas' spot lists.

#include "tools/authoring/io/ByteWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Authoring {

struct DtiSpotRecord {
    std::int32_t Kind = 0;
    std::int32_t Number = 0;
    std::uint32_t AngleBits = 0;
    std::array<float, 3> Point{};
    ByteWriter::Bytes Last12 = ByteWriter::Bytes(12, 0); // three floats or a 12-byte name
};

struct DtiArenaRecord {
    std::string Name;
    float CameraPitch = 0.0f;
    std::vector<DtiSpotRecord> Spots;
    // Index of an earlier arena whose spot list this record names instead of its own Spots.
    std::int32_t SpotsOf = -1;
};

struct DtiFile {
    std::int32_t StartArena = 0;
    std::array<float, 3> StartPosition{};
    float StartYaw = 0.0f;
    std::int32_t TopColour = 0;
    std::int32_t BottomColour = 0;
    std::int32_t HorizonRow = 0;
    std::int32_t PanoramaOffset = 0;
    std::int32_t WrapWidth = 0;
    std::int32_t SkyHeight = 0;
    std::int32_t MirrorFlag = 0;
    std::array<std::int32_t, 16> SpecialColours{};
    ByteWriter::Bytes PaletteRgb = ByteWriter::Bytes(768, 0);
    ByteWriter::Bytes Sky;    // (WrapWidth + 4) x SkyHeight indices
    ByteWriter::Bytes Mirror; // written directly after Sky
    std::vector<DtiArenaRecord> Arenas;
    std::uint32_t UnusedSectionOffset = 0;
};

ByteWriter::Bytes BuildDti(const DtiFile& file);

// Three floats as the 12 bytes at the end of a spot.
ByteWriter::Bytes DtiPoint2(float x, float y, float z);
// A name as the 12 bytes at the end of a spot.
ByteWriter::Bytes DtiName(const std::string& name);

} // namespace Qor::Authoring
