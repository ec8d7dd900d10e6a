#pragma once
// A level's description (DTI file): the level palette, the player's start, the sky panorama and
// its mirror image with their placement numbers, four special colours, and per arena a camera
// pitch and a list of spots. Filled once, then only read.

#include "formats/pictures/Palette.h"
#include "formats/pictures/Texture.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Formats {

struct Dti {
    struct Spot {
        std::int32_t Kind = 0;
        std::int32_t Number = 0;
        // Bytes 8 to 11 of the record as stored: a yaw in degrees for placements (kinds 2 and 4),
        // a crossing direction 0 to 7 for doors (kind 6).
        std::uint32_t AngleBits = 0;
        Vector3 Point;
        Vector3 Point2;
        std::string Name; // the same 12 bytes as Point2, read as a name

        float Angle() const { return std::bit_cast<float>(AngleBits); }
        std::int32_t Direction() const { return std::bit_cast<std::int32_t>(AngleBits); }
    };

    // Arena records that name the same spot list in the file share one decoded list.
    using SpotList = std::shared_ptr<const std::vector<Spot>>;

    struct ArenaInfo {
        std::string Name;
        float CameraPitch = 0.0f;
        SpotList Spots = std::make_shared<const std::vector<Spot>>();
    };

    // An empty description: a palette of zeros, an empty sky and a separate empty mirror sky,
    // every number 0, no lists and no bytes.
    Dti();

    // Reads and parses the whole file; FileNotFoundException when it is missing, the
    // out-of-range exception when a section, count or size leads outside the file.
    static std::shared_ptr<const Dti> Read(const std::string& path);
    static std::shared_ptr<const Dti> FromBytes(std::shared_ptr<const ByteVector> bytes);

    // Position of section i (0 description, 1 unused, 2 arena list, 3 palette, 4 sky): the
    // stored offset at 20 + 4i, plus 4.
    std::int64_t SectionPosition(std::int32_t section) const;
    void Parse();
    // A texture named "SKY" of (WrapWidth + 4) x height indices at the position.
    std::shared_ptr<const Texture> ReadSky(std::int64_t position, std::int32_t height) const;
    std::vector<Spot> ReadSpots(std::int64_t position) const;

    std::shared_ptr<const Formats::Palette> Palette;
    std::int32_t StartArena = 0;
    Vector3 StartPosition;
    float StartYaw = 0.0f;
    std::shared_ptr<const Texture> Sky;
    std::int32_t WrapWidth = 0;
    std::int32_t HorizonRow = 0;
    std::int32_t PanoramaOffset = 0;
    std::int32_t TopColour = 0;
    std::int32_t BottomColour = 0;
    std::shared_ptr<const Texture> MirrorSky;
    // Colours of the material codes 1024 to 1027: red, green, blue, alpha each.
    std::vector<std::array<std::int32_t, 4>> SpecialColours;
    std::vector<ArenaInfo> ArenaInfos;
    std::shared_ptr<const ByteVector> Bytes;
};

} // namespace Qor::Formats
