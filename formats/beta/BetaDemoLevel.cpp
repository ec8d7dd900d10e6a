// Conversion of a beta demo level into the release's structures: the level description, the
// arenas with their texture tables and colours, the collision-only arenas, the texture archive,
// the sound archives, the extra sprites and the script container.

#include "formats/beta/BetaDemo.h"

#include "formats/geometry/Arena.h"
#include "formats/beta/BetaFiles.h"
#include "formats/pictures/Bni.h"
#include "formats/levels/Cmi.h"
#include "formats/Counts.h"
#include "formats/geometry/Mto.h"
#include "formats/media/Sni.h"
#include "formats/pictures/Texture.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/scripts/PathTargets.h"
#include "runtime/io/BinaryReader.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <stdexcept>
#include <unordered_map>

namespace Qor::Formats {
namespace {

// The sky panorama: raw palette indices taken from the start of the background picture.
constexpr std::int32_t SkyWidth = 1804;
constexpr std::int32_t SkyHeight = 360;
constexpr std::int32_t SkyWrapWidth = 1800;
constexpr std::size_t SkyPixelCount = static_cast<std::size_t>(SkyWidth) * SkyHeight;
constexpr const char* SkyName = "SKY";

// Levels whose background picture is stored in another level's colours: level 3 uses level 1's.
struct BackgroundPaletteLevel {
    std::int32_t Level;
    std::int32_t ColoursOf;
};
constexpr std::array<BackgroundPaletteLevel, 1> BackgroundPaletteLevels = {{{3, 1}}};

constexpr float BetaCameraPitch = 4.0f;

// Triangles of the level arenas are left out by the level world with this extra flag bit.
constexpr std::uint32_t BetaSkipFlags = 2;

// The arena list file of the texture tables: count, then 8-byte names with int32 offsets.
constexpr std::int32_t TextureIndexNameWidth = 8;
constexpr std::int64_t TextureIndexEntrySize = 12;
constexpr std::int64_t StoredOffsetBase = 4;

// An arena colour file: 256 RGB triplets, of which the 112 from index 64 are the arena's own.
constexpr std::size_t ArenaPaletteSize = 768;
constexpr std::size_t ArenaColoursStart = 192;
constexpr std::size_t ArenaColoursSize = 336;

// Texture tables of the beta: offsets from the base, the count right after it.
constexpr std::int32_t LevelTexturesBase = 4;
constexpr std::int32_t NoHeader = 0;
constexpr std::uint32_t PlainFramesKind = 0;

constexpr std::uint8_t ProjectileIndexZeroReplacement = 16;

// The collision tree's tolerance for a triangle corner off its node's plane.
constexpr float PlaneTolerance = 0.1f;

constexpr std::string_view CollisionPrefix = "C";

std::string Fill(std::string_view pattern, std::int32_t level) {
    return fmt::format(fmt::runtime(pattern), level);
}

std::string Fill(std::string_view pattern, std::string_view name) {
    return fmt::format(fmt::runtime(pattern), name);
}

// A file of the level folder; {} in the name is the level number.
std::string LevelFile(std::int32_t level, std::string_view pattern) {
    return BetaDemo::LevelFolder(level) + Fill(pattern, level);
}

// A per-arena file of the level folder; {} in the name is the arena name.
std::string ArenaFile(std::int32_t level, std::string_view pattern, std::string_view arena) {
    return BetaDemo::LevelFolder(level) + Fill(pattern, arena);
}

std::shared_ptr<const Palette> ReadLevelPalette(std::string_view root, std::int32_t level) {
    return Palette::FromRgb(BetaDemo::ReadBytes(root, LevelFile(level, BetaFiles::LevelPalette)));
}

std::shared_ptr<const Texture> ReadSky(std::string_view root, std::int32_t level, const Palette& levelPalette) {
    ByteVector picture = BetaDemo::ReadBytes(root, Fill(BetaFiles::BackgroundPicture, level));
    ByteVector pixels(SkyPixelCount, 0);
    std::copy_n(picture.begin(), std::min(picture.size(), SkyPixelCount), pixels.begin());
    for (const BackgroundPaletteLevel& stored : BackgroundPaletteLevels) {
        if (stored.Level == level) {
            pixels = BetaDemo::RemapPalette(pixels, *ReadLevelPalette(root, stored.ColoursOf), levelPalette);
        }
    }
    auto sky = std::make_shared<Texture>();
    sky->Name = SkyName;
    sky->Width = SkyWidth;
    sky->Height = SkyHeight;
    sky->FrameCount = 1;
    sky->Pixels = std::move(pixels);
    return sky;
}

// Arena name to the position of its texture table in the file; a repeated name keeps the last.
std::unordered_map<std::string, std::int32_t> ReadTextureIndex(ByteSpan data) {
    std::unordered_map<std::string, std::int32_t> index;
    if (data.empty()) {
        return index;
    }
    BinaryReader reader(data, 0);
    const auto count = static_cast<std::uint32_t>(reader.ReadInt32());
    Counts::CheckFits(reader, count, TextureIndexEntrySize);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name = String::ToUpperInvariant(reader.ReadString(TextureIndexNameWidth));
        const std::int32_t offset = reader.ReadInt32();
        index[name] = Counts::Position(std::int64_t{offset} + StoredOffsetBase);
    }
    return index;
}

// A beta texture table: no header, names in capitals, index 0 kept, projectiles patched.
std::shared_ptr<TextureArchive> ReadBetaTable(ByteSpan data, std::int32_t base) {
    auto archive = std::make_shared<TextureArchive>(*TextureArchive::Read(data, base, NoHeader, true, false));
    BetaDemo::PatchProjectileTextures(*archive);
    return archive;
}

bool IsProjectileTexture(const std::string& name, const Texture& texture) {
    return texture.FrameCount == 1 &&
           std::find(BetaFiles::ProjectileTextures.begin(), BetaFiles::ProjectileTextures.end(), name) !=
               BetaFiles::ProjectileTextures.end();
}

// The vertex of a triangle corner; nothing when the corner lies outside the vertex list.
const Vector3* CornerVertex(const Arena& arena, std::int32_t triangle, std::int32_t corner) {
    const auto at = static_cast<std::size_t>(triangle) * 3 + static_cast<std::size_t>(corner);
    if (at >= arena.Indices.size()) {
        throw std::out_of_range("vector");
    }
    const std::int32_t vertex = arena.Indices[at];
    if (vertex < 0 || static_cast<std::size_t>(vertex) >= arena.Vertices.size()) {
        return nullptr;
    }
    return &arena.Vertices[static_cast<std::size_t>(vertex)];
}

// A range holds its triangles when it lies inside the triangle list and every corner of its
// triangles lies on the node's plane; a corner outside the vertex list lies on no plane.
bool RangeHoldsTriangles(const Arena& arena, const Arena::Node& node, const Arena::TriangleRange& range) {
    if (range.Count <= 0) {
        return true;
    }
    const std::int64_t end = std::int64_t{range.Start} + range.Count;
    if (range.Start < 0 || end > arena.TriangleCount()) {
        return false;
    }
    for (std::int32_t t = range.Start; t < end; ++t) {
        for (std::int32_t corner = 0; corner < 3; ++corner) {
            const Vector3* p = CornerVertex(arena, t, corner);
            if (p == nullptr) {
                return false;
            }
            const float distance = node.Normal.X * p->X + node.Normal.Y * p->Y + node.Normal.Z * p->Z + node.D;
            if (std::fabs(distance) > PlaneTolerance) {
                return false;
            }
        }
    }
    return true;
}

bool IsChildValid(std::int32_t child, std::size_t nodeCount) {
    return child >= -1 && static_cast<std::int64_t>(child) < static_cast<std::int64_t>(nodeCount);
}

} // namespace

std::shared_ptr<const Dti> BetaDemo::LoadLevelSet(std::string_view root, std::int32_t level) {
    std::shared_ptr<Dti> dti = CreateDti(ReadText(root, LevelFile(level, BetaFiles::LevelSet)));
    dti->Palette = ReadLevelPalette(root, level);
    dti->WrapWidth = SkyWrapWidth;
    dti->Sky = ReadSky(root, level, *dti->Palette);
    dti->MirrorSky = dti->Sky;
    const std::vector<std::string> arenas = ReadCon(root, level);
    for (const std::string& name : arenas) {
        std::vector<Dti::Spot> spots = ParseHot(ReadText(root, ArenaFile(level, BetaFiles::ArenaSpots, name)), arenas);
        dti->ArenaInfos.push_back({name, BetaCameraPitch, std::make_shared<const std::vector<Dti::Spot>>(std::move(spots))});
    }
    return dti;
}

bool BetaDemo::IsCollisionArenaName(std::string_view name) {
    return String::StartsWith(name, CollisionPrefix);
}

std::shared_ptr<Arena> BetaDemo::ReadBsp(std::string_view root, std::int32_t level, const std::string& name) {
    ByteVector bytes = ReadBytes(root, ArenaFile(level, BetaFiles::ArenaGeometry, name));
    if (bytes.empty()) {
        return nullptr;
    }
    std::shared_ptr<Arena> arena = Arena::CreateBeta(name, bytes);
    arena->SkipFlags = BetaSkipFlags;
    return arena;
}

std::shared_ptr<Mto> BetaDemo::LoadArenas(std::string_view root, std::int32_t level) {
    const ByteVector tables = ReadBytes(root, LevelFile(level, BetaFiles::LevelArenaTextures));
    const std::unordered_map<std::string, std::int32_t> index = ReadTextureIndex(tables);
    auto mto = std::make_shared<Mto>();
    mto->Bytes = std::make_shared<const ByteVector>();
    for (const std::string& name : ReadCon(root, level)) {
        if (IsCollisionArenaName(name)) {
            continue;
        }
        std::shared_ptr<Arena> arena = ReadBsp(root, level, name);
        if (!arena) {
            continue;
        }
        auto table = index.find(name);
        if (table != index.end()) {
            arena->TextureTable = ReadBetaTable(tables, table->second);
        }
        ByteVector colours = ReadBytes(root, ArenaFile(level, BetaFiles::ArenaPalette, name));
        if (colours.size() >= ArenaPaletteSize) {
            const auto first = colours.begin() + static_cast<std::ptrdiff_t>(ArenaColoursStart);
            arena->PaletteRgb.assign(first, first + static_cast<std::ptrdiff_t>(ArenaColoursSize));
        }
        mto->Add(std::move(arena));
    }
    return mto;
}

std::vector<std::shared_ptr<const Arena>> BetaDemo::LoadCollisionArenas(std::string_view root, std::int32_t level) {
    std::vector<std::shared_ptr<const Arena>> arenas;
    for (const std::string& name : ReadCon(root, level)) {
        if (!IsCollisionArenaName(name)) {
            continue;
        }
        if (std::shared_ptr<Arena> arena = ReadBsp(root, level, name)) {
            arenas.push_back(std::move(arena));
        }
    }
    return arenas;
}

std::int32_t BetaDemo::CountBadNodes(const Arena& arena) {
    std::int32_t bad = 0;
    for (const Arena::Node& node : arena.Nodes) {
        const bool holds = RangeHoldsTriangles(arena, node, node.First) && RangeHoldsTriangles(arena, node, node.Second);
        const bool children = IsChildValid(node.Front, arena.Nodes.size()) && IsChildValid(node.Back, arena.Nodes.size());
        if (!holds || !children) {
            ++bad;
        }
    }
    return bad;
}

void BetaDemo::PatchProjectileTextures(TextureArchive& archive) {
    // Decoded textures are shared, so a patched one is a new copy in the archive.
    for (auto [name, texture] : archive.Textures) {
        if (!texture || !IsProjectileTexture(name, *texture)) {
            continue;
        }
        auto patched = std::make_shared<Texture>(*texture);
        std::replace(patched->Pixels.begin(), patched->Pixels.end(), std::uint8_t{0}, ProjectileIndexZeroReplacement);
        texture = std::move(patched);
    }
}

std::shared_ptr<const TextureArchive> BetaDemo::LoadTextures(std::string_view root, std::int32_t level) {
    const ByteVector bytes = ReadBytes(root, LevelFile(level, BetaFiles::LevelTextures));
    auto archive = ReadBetaTable(bytes, LevelTexturesBase);
    for (std::string_view file : BetaFiles::TextureFiles) {
        const ByteVector data = ReadBytes(root, file);
        const std::string name = Path::GetFileNameWithoutExtension(file);
        if (data.empty() || archive->Textures.ContainsKey(name)) {
            continue;
        }
        archive->Textures.Add(name, Texture::ReadAnimated(name, data, 0, PlainFramesKind));
    }
    return archive;
}

std::vector<std::shared_ptr<Sni>> BetaDemo::LoadSounds(std::string_view root, std::int32_t level) {
    std::vector<std::shared_ptr<Sni>> archives;
    for (const std::string& file : {std::string(BetaFiles::TraverseSounds), LevelFile(level, BetaFiles::LevelSounds),
                                    LevelFile(level, BetaFiles::ObjectSounds)}) {
        ByteVector bytes = ReadBytes(root, file);
        if (!bytes.empty()) {
            archives.push_back(Sni::ReadBeta(std::make_shared<const ByteVector>(std::move(bytes))));
        }
    }
    return archives;
}

void BetaDemo::AddSprites(std::string_view root, const std::shared_ptr<Bni>& sprites) {
    for (std::string_view file : BetaFiles::SpriteFiles) {
        const ByteVector bytes = ReadBytes(root, std::string(BetaFiles::SpriteFolder) + std::string(file));
        if (!bytes.empty()) {
            sprites->Add(Path::GetFileNameWithoutExtension(file), bytes);
        }
    }
}

std::shared_ptr<Cmi> BetaDemo::LoadCmi(std::string_view root, std::int32_t level) {
    auto bytes = std::make_shared<const ByteVector>(ReadBytes(root, LevelFile(level, BetaFiles::LevelScripts)));
    return Cmi::ReadBeta(std::move(bytes), Scripts::FindPathTargets);
}

} // namespace Qor::Formats
