/*
 * Loads one level, from the game's files or from a beta demo, and answers questions about its
 * arenas. Both constructors set the description, the arena archive and the textures before they
 * add arenas, because adding the archive's arenas reads Mto. The arena list and the list of
 * triangle flags grow together, so one index serves both. Later lookups go by name or by object
 * identity, and palettes are built on first request and then kept.
 */
#include "game/level/LevelData.h"

#include "formats/beta/BetaDemo.h"
#include "formats/data/GameFile.h"
#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "formats/media/Sni.h"
#include "formats/pictures/Fti.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::Level {
namespace {

namespace Files = Formats::GameFiles;

// Object-archive entries whose only material is this name carry no arena.
constexpr std::string_view NoArenaMaterial = "NONE";
// A spot of this kind is a portal: its arena is solid wherever it sits in the list.
constexpr std::int32_t PortalSpotKind = 6;

} // namespace

LevelData::LevelData(const Formats::QorData& data, std::int32_t level) : Level(level) {
    Palettes.max_load_factor(1.0f);
    const std::string description = Files::LevelFile(level, Files::LevelDescriptionSuffix);
    auto described = Formats::ReadGameFile(data, description, [](const std::string& path) { return Formats::Dti::Read(path); });

    // Entries 1 to 63 of the level palette are the system colours.
    const Formats::ByteVector system = Formats::ReadGameFile(data, Files::FontArchive, [](const std::string& path) {
        return Formats::Fti::Load(path)->GetBytes(Files::SystemPaletteEntry);
    });
    // The palette is replaced in a copy of the description, so the object that was read keeps its
    // own.
    auto merged = std::make_shared<Formats::Dti>(*described);
    merged->Palette = Formats::Palette::WithLowColours(described->Palette->Colours, system);
    Dti = std::move(merged);

    const std::string arenas = Files::LevelFile(level, Files::LevelArenasSuffix);
    Mto = Formats::ReadGameFile(data, arenas, [](const std::string& path) { return Formats::Mto::Load(path); });
    Textures = Formats::ReadGameFile(data, Files::LevelFile(level, Files::LevelTexturesSuffix),
                                     [](const std::string& path) { return Formats::TextureArchive::Load(path, true); });
    // The archive's arenas go in before the object archive's. FindArena returns the first match
    // and PaletteFor falls back to the first arena, so this order affects both.
    Formats::WithGameFile(arenas, [this] { AddArchiveArenas(); });
    Formats::ReadGameFile(data, Files::LevelFile(level, Files::LevelObjectsSuffix),
                          [this](const std::string& path) { AddObjectArchiveArenas(path); });
}

LevelData::LevelData(const Formats::BetaDemo& beta, std::int32_t level) : Level(level) {
    Palettes.max_load_factor(1.0f);
    // Beta levels count from zero here: FirstBetaLevel itself gives 0. Level keeps the full
    // number.
    const std::int32_t betaLevel = level - FirstBetaLevel;
    Dti = Formats::BetaDemo::LoadLevelSet(beta.Root(), betaLevel);
    Mto = Formats::BetaDemo::LoadArenas(beta.Root(), betaLevel);
    Textures = Formats::BetaDemo::LoadTextures(beta.Root(), betaLevel);
    AddArchiveArenas();
    for (auto& arena : Formats::BetaDemo::LoadCollisionArenas(beta.Root(), betaLevel)) {
        AddArena(std::move(arena));
    }
    // Runs last because it checks the arenas already in the list, collision arenas included.
    WarnOfBadNodes();
}

void LevelData::AddArena(std::shared_ptr<const Formats::Arena> arena) {
    // The flags must be taken first, since the move below leaves the pointer null.
    TriangleFlags.push_back(arena->TriangleFlags);
    Arenas.push_back(std::move(arena));
}

void LevelData::AddArchiveArenas() {
    for (const std::string& name : Mto->GetArenaNames()) {
        AddArena(Mto->GetArena(name));
    }
}

void LevelData::AddObjectArchiveArenas(const std::string& path) {
    const auto archive = Formats::Sni::Load(path);
    for (const Formats::Sni::Entry& entry : archive->Entries()) {
        if (archive->IsWave(entry)) {
            continue;
        }
        // The arena is read from the whole archive's bytes at the entry's offset, not from a
        // slice.
        auto arena = Formats::Arena::Create(entry.Name, *archive->Bytes(), entry.Offset);
        // Testing the size first keeps front() off an empty list. An arena with no materials, or
        // with NONE among several, is still added.
        const bool noArena = arena->Materials.size() == 1 && arena->Materials.front() == NoArenaMaterial;
        if (!noArena) {
            AddArena(std::move(arena));
        }
    }
}

void LevelData::WarnOfBadNodes() const {
    for (const auto& arena : Arenas) {
        const std::int32_t bad = Formats::BetaDemo::CountBadNodes(*arena);
        if (bad != 0) {
            // Only a warning: the arena stays in the list.
            Console::WriteLine(fmt::format("Warning: {}: {} BSP nodes don't hold their triangles", arena->Name, bad));
        }
    }
}

std::shared_ptr<const Formats::Palette> LevelData::PaletteFor(const Formats::Arena& arena) {
    // The key is the arena's address, so two arenas of the same name get separate entries.
    const auto cached = Palettes.find(&arena);
    if (cached != Palettes.end()) {
        return cached->second;
    }
    // An arena without colours of its own borrows those of its namesake without the first letter
    // (a collision or extra-geometry arena), else those of the first arena.
    Formats::ByteSpan colours = arena.PaletteRgb;
    if (colours.empty()) {
        // The name needs at least one character, as substr(1) throws on an empty string. For
        // example, "Xhall" looks for "hall". A namesake that is found ends the search, even if it
        // has no colours itself.
        const std::string namesake = arena.Name.substr(1);
        if (Mto->Contains(namesake)) {
            colours = Mto->GetArena(namesake)->PaletteRgb;
        } else if (!Arenas.empty()) {
            colours = Arenas.front()->PaletteRgb;
        }
    }
    auto palette = Formats::Palette::WithHighColours(Dti->Palette->Colours, colours);
    Palettes.emplace(&arena, palette);
    return palette;
}

std::vector<std::shared_ptr<const Formats::TextureArchive>> LevelData::TextureArchivesFor(const Formats::Arena& arena) const {
    std::vector<std::shared_ptr<const Formats::TextureArchive>> archives;
    // Two places beyond the arena list, for the arena's own table and the level's: 10 arenas give
    // 12 entries. The arena's own table comes first and appears again if the arena is in the list.
    archives.reserve(Arenas.size() + 2);
    archives.push_back(arena.TextureTable);
    archives.push_back(Textures);
    for (const auto& each : Arenas) {
        archives.push_back(each->TextureTable);
    }
    return archives;
}

std::shared_ptr<const Formats::Arena> LevelData::FindArena(const std::string& name) const {
    const auto found = std::find_if(Arenas.begin(), Arenas.end(), [&](const auto& arena) { return arena->Name == name; });
    return found == Arenas.end() ? nullptr : *found;
}

// The result points into the description's own list, null when the name is absent. IsSolidArena
// relies on this to work out an index.
const Formats::Dti::ArenaInfo* LevelData::FindArenaInfo(const std::string& name) const {
    const auto& infos = Dti->ArenaInfos;
    const auto found = std::find_if(infos.begin(), infos.end(), [&](const auto& info) { return info.Name == name; });
    return found == infos.end() ? nullptr : &*found;
}

bool LevelData::IsSolidArena(const std::string& name) const {
    const Formats::Dti::ArenaInfo* info = FindArenaInfo(name);
    if (info == nullptr) {
        return true; // also when the description lists no arenas
    }
    // Subtracting the list's start turns the pointer into an index: the third entry gives 2, which
    // matches a StartArena of 2.
    if (info - Dti->ArenaInfos.data() == Dti->StartArena) {
        return true;
    }
    return std::any_of(info->Spots->begin(), info->Spots->end(),
                       [](const Formats::Dti::Spot& spot) { return spot.Kind == PortalSpotKind; });
}

std::optional<std::size_t> LevelData::IndexOf(const Formats::Arena& arena) const {
    for (std::size_t i = 0; i < Arenas.size(); ++i) {
        // Compares addresses, not names, so another object with the same name is not found.
        if (Arenas[i].get() == &arena) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace Qor::Game::Level
