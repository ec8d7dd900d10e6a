#include "formats/geometry/TextureArchive.h"

#include "formats/Counts.h"
#include "formats/pictures/Texture.h"
#include "runtime/io/BinaryReader.h"
#include "runtime/io/File.h"
#include "runtime/text/String.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Qor::Formats {
namespace {

constexpr std::int32_t EntrySize = 24;
constexpr std::int32_t NameWidth = 8;
constexpr std::int32_t UnusedFloatSize = 4;
constexpr std::int32_t AliasKind = -1;
// Kinds below this, taken as unsigned, are single pictures; the rest animated textures.
constexpr std::uint32_t FirstAnimatedKind = 0x10000;
constexpr std::uint32_t KeepIndexZeroBit = 1;
constexpr std::uint8_t IndexZeroReplacement = 16;

// MTI files of the release: offsets count from file position 4, the count follows 16 bytes.
constexpr std::int32_t MtiBase = 4;
constexpr std::int32_t MtiHeaderSize = 16;

// The picture with every index 0 turned into 16; the same picture when it has none.
std::shared_ptr<const Texture> RemapIndexZero(std::shared_ptr<const Texture> texture) {
    const ByteVector& pixels = texture->Pixels;
    if (std::find(pixels.begin(), pixels.end(), 0) == pixels.end()) {
        return texture;
    }
    auto copy = std::make_shared<Texture>(*texture);
    std::replace(copy->Pixels.begin(), copy->Pixels.end(), std::uint8_t{0}, IndexZeroReplacement);
    return copy;
}

// Pixels of the copies one table makes for entries that name an already decoded record under
// another name; past this, such entries share the decoded texture and its first name.
constexpr std::int64_t MaxCopiedPixels = std::int64_t{1} << 24;

// How an entry's record is decoded; entries that name the same record the same way decode it once.
enum class Decoding { Picture, RemappedPicture, Frames, DeltaFrames };

Decoding DecodingOf(std::uint32_t kind, bool remapIndexZero) {
    if (kind < FirstAnimatedKind) {
        return remapIndexZero && (kind & KeepIndexZeroBit) == 0 ? Decoding::RemappedPicture : Decoding::Picture;
    }
    return (kind & Texture::DeltaFramesKind) != 0 ? Decoding::DeltaFrames : Decoding::Frames;
}

std::shared_ptr<const Texture> Decode(std::string name, ByteSpan data, std::int32_t at, std::uint32_t kind,
                                      Decoding decoding) {
    switch (decoding) {
    case Decoding::Picture: return Texture::Read(std::move(name), data, at);
    case Decoding::RemappedPicture: return RemapIndexZero(Texture::Read(std::move(name), data, at));
    default: return Texture::ReadAnimated(std::move(name), data, at, kind);
    }
}

// The decoded texture under an entry's name: itself when the name is its own, otherwise a copy
// carrying the name while the table's copies stay within MaxCopiedPixels, and past that itself.
std::shared_ptr<const Texture> Named(const std::shared_ptr<const Texture>& texture, const std::string& name,
                                     std::int64_t& copiedPixels) {
    const auto pixels = static_cast<std::int64_t>(texture->Pixels.size());
    if (texture->Name == name || copiedPixels + pixels > MaxCopiedPixels) {
        return texture;
    }
    copiedPixels += pixels;
    auto copy = std::make_shared<Texture>(*texture);
    copy->Name = name;
    return copy;
}

} // namespace

std::shared_ptr<const TextureArchive> TextureArchive::Read(ByteSpan data, std::int32_t base, std::int32_t headerSize,
                                                           bool upperCaseNames, bool remapIndexZero) {
    auto archive = std::make_shared<TextureArchive>();
    BinaryReader reader(data, Counts::Position(std::int64_t{base} + headerSize));
    std::int32_t count = Counts::Read(reader, EntrySize);
    std::map<std::pair<std::int32_t, Decoding>, std::shared_ptr<const Texture>> decoded;
    std::int64_t copiedPixels = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name = reader.ReadString(NameWidth);
        if (upperCaseNames) {
            name = String::ToUpperInvariant(name);
        }
        std::int32_t kind = reader.ReadInt32();
        std::int32_t value = reader.ReadInt32();
        reader.Skip(UnusedFloatSize);
        std::int32_t offset = reader.ReadInt32();

        if (kind == AliasKind) {
            archive->Aliases.GetOrAdd(name) = value;
            continue;
        }
        std::int32_t at = Counts::Position(std::int64_t{base} + offset);
        auto unsignedKind = static_cast<std::uint32_t>(kind);
        Decoding decoding = DecodingOf(unsignedKind, remapIndexZero);
        std::shared_ptr<const Texture>& texture = decoded[{at, decoding}];
        if (!texture) {
            texture = Decode(name, data, at, unsignedKind, decoding);
        }
        archive->Textures.GetOrAdd(name) = Named(texture, name, copiedPixels);
    }
    return archive;
}

std::shared_ptr<const TextureArchive> TextureArchive::Load(const std::string& path, bool remapIndexZero) {
    ByteVector bytes = File::ReadAllBytes(path);
    return Read(bytes, MtiBase, MtiHeaderSize, false, remapIndexZero);
}

} // namespace Qor::Formats
