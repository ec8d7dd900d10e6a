/*
 * Turns the bytes of a level description into a filled Dti. Read loads the file and hands it to
 * FromBytes, which stores the bytes before calling Parse, because section lookups, the sky and the
 * spot lists are read through the Bytes member. Parse reads the description before the sky, since
 * ReadSky takes its width from WrapWidth, and decodes the arenas last. Positions are kept in 64
 * bits, so that a stored 32-bit offset with something added does not wrap before it is checked
 * against the data.
 */
#include "formats/levels/Dti.h"

#include "formats/Positions.h"
#include "runtime/io/BinaryReader.h"
#include "runtime/io/File.h"

#include <unordered_map>

namespace Qor::Formats {
namespace {

constexpr std::int64_t FirstSectionOffset = 20;
constexpr std::int32_t DescriptionSection = 0;
constexpr std::int32_t ArenaListSection = 2;
constexpr std::int32_t PaletteSection = 3;
constexpr std::int32_t SkySection = 4;
constexpr std::int64_t PaletteSkip = 4;
constexpr std::int32_t PaletteBytes = 768;
constexpr std::int64_t SkyExtraColumns = 4;
constexpr std::int32_t ArenaNameWidth = 8;
// Eight name bytes, a 4-byte spot list offset and a 4-byte camera pitch.
constexpr std::int64_t ArenaRecordSize = 16;
constexpr std::int32_t SpotNameWidth = 12;
// Three 4-byte fields and two 12-byte vectors; the name adds nothing because it overlaps the
// second vector.
constexpr std::int64_t SpotSize = 36;
constexpr std::int32_t SpecialColourCount = 4;
constexpr const char* SkyName = "SKY";

std::shared_ptr<const Texture> EmptyTexture() {
    return std::make_shared<const Texture>();
}

// A reader at a position that must lie within the data (the end itself included).
BinaryReader ReaderAt(ByteSpan data, std::int64_t position) {
    return BinaryReader(data, Positions::Checked(data, position, 0));
}

// Checks that count records of the given size fit in the bytes left to the reader.
void CheckRecords(const BinaryReader& reader, std::uint32_t count, std::int64_t size) {
    // The product is formed in 64 bits, so a count stored as -1 arrives as 4294967295 and fails
    // here, before the caller reserves memory for it.
    if (static_cast<std::int64_t>(count) * size > reader.Remaining()) {
        ThrowOutOfRange();
    }
}

} // namespace

Dti::Dti()
    : Palette(std::make_shared<const Formats::Palette>()), Sky(EmptyTexture()), MirrorSky(EmptyTexture()),
      Bytes(std::make_shared<const ByteVector>()) {}

std::shared_ptr<const Dti> Dti::Read(const std::string& path) {
    return FromBytes(std::make_shared<const ByteVector>(File::ReadAllBytes(path)));
}

std::shared_ptr<const Dti> Dti::FromBytes(std::shared_ptr<const ByteVector> bytes) {
    auto dti = std::make_shared<Dti>();
    dti->Bytes = std::move(bytes);
    dti->Parse();
    return dti;
}

std::int64_t Dti::SectionPosition(std::int32_t section) const {
    // Section 3 has its offset stored at 20 + 12 = 32; a stored 1000 gives position 1004.
    const auto at = static_cast<std::int32_t>(FirstSectionOffset + 4 * section);
    return static_cast<std::int64_t>(Formats::Bytes::UInt32At(*Bytes, at)) + 4;
}

void Dti::Parse() {
    const ByteSpan data(*Bytes);
    const std::int64_t palette = SectionPosition(PaletteSection) + PaletteSkip;
    Palette = Formats::Palette::FromRgb(Formats::Bytes::Slice(data, Positions::Checked(data, palette, PaletteBytes), PaletteBytes));

    BinaryReader description = ReaderAt(data, SectionPosition(DescriptionSection));
    StartArena = description.ReadInt32();
    StartPosition = description.ReadVector3();
    StartYaw = description.ReadSingle();
    TopColour = description.ReadInt32();
    BottomColour = description.ReadInt32();
    HorizonRow = description.ReadInt32();
    PanoramaOffset = description.ReadInt32();
    WrapWidth = description.ReadInt32();
    const std::int32_t skyHeight = description.ReadInt32();
    const std::int32_t mirrorFlag = description.ReadInt32();
    // Passes over four bytes so that the special colours start 56 bytes into the section.
    description.Skip(4);
    SpecialColours.clear();
    for (std::int32_t i = 0; i < SpecialColourCount; ++i) {
        std::array<std::int32_t, 4> colour{};
        for (std::int32_t& channel : colour) {
            channel = description.ReadInt32();
        }
        SpecialColours.push_back(colour);
    }

    const std::int64_t sky = SectionPosition(SkySection);
    Sky = ReadSky(sky, skyHeight);
    // The mirror image lies directly behind the first: with WrapWidth 512 and height 200 it starts
    // 516 * 200 = 103200 bytes later. Without the flag both pointers share one texture.
    MirrorSky = mirrorFlag >= 1 ? ReadSky(sky + std::int64_t{Sky->Width} * Sky->Height, skyHeight) : Sky;

    BinaryReader arenas = ReaderAt(data, SectionPosition(ArenaListSection));
    const auto count = static_cast<std::uint32_t>(arenas.ReadInt32());
    CheckRecords(arenas, count, ArenaRecordSize);
    ArenaInfos.clear();
    ArenaInfos.reserve(count);
    std::unordered_map<std::uint32_t, SpotList> listsByOffset;
    for (std::uint32_t i = 0; i < count; ++i) {
        ArenaInfo info;
        info.Name = arenas.ReadString(ArenaNameWidth);
        const std::uint32_t spots = static_cast<std::uint32_t>(arenas.ReadInt32());
        info.CameraPitch = arenas.ReadSingle();
        // Keyed by the stored offset, so arenas with the same offset get the same list. A decoded
        // list without spots is still a non-null pointer and is not read again.
        SpotList& list = listsByOffset[spots];
        if (!list) {
            list = std::make_shared<const std::vector<Spot>>(ReadSpots(std::int64_t{spots} + 4));
        }
        info.Spots = list;
        ArenaInfos.push_back(std::move(info));
    }
}

std::shared_ptr<const Texture> Dti::ReadSky(std::int64_t position, std::int32_t height) const {
    const std::int64_t width = std::int64_t{WrapWidth} + SkyExtraColumns;
    // Tested before multiplying, because two negative sizes would give a positive product.
    if (width < 0 || height < 0) {
        ThrowOutOfRange();
    }
    Positions::CheckPictureSize(width * height);
    const ByteSpan data(*Bytes);
    const std::int64_t size = width * height;
    auto sky = std::make_shared<Texture>();
    sky->Name = SkyName;
    sky->Width = static_cast<std::int32_t>(width);
    sky->Height = height;
    sky->FrameCount = 1;
    sky->Pixels = Formats::Bytes::Slice(data, Positions::Checked(data, position, size), static_cast<std::int32_t>(size));
    return sky;
}

std::vector<Dti::Spot> Dti::ReadSpots(std::int64_t position) const {
    BinaryReader reader = ReaderAt(*Bytes, position);
    const auto count = static_cast<std::uint32_t>(reader.ReadInt32());
    CheckRecords(reader, count, SpotSize);
    std::vector<Spot> spots;
    spots.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Spot spot;
        spot.Kind = reader.ReadInt32();
        spot.Number = reader.ReadInt32();
        spot.AngleBits = static_cast<std::uint32_t>(reader.ReadInt32());
        spot.Point = reader.ReadVector3();
        spot.Point2 = reader.ReadVector3();
        // Steps back over Point2 to read its 12 bytes again as the name, which leaves the reader
        // at the end of the 36-byte record.
        reader.Seek(reader.Position() - SpotNameWidth);
        spot.Name = reader.ReadString(SpotNameWidth);
        spots.push_back(std::move(spot));
    }
    return spots;
}

} // namespace Qor::Formats
