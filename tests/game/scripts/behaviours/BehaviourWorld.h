#pragma once
// The world the effect, debris and fan tests bind their callbacks to by hand: collision trees of
// fixture arenas (a closed box room by default) with a ray test that answers like the runtime's
// arena ray cast (hit point, unit normal of the hit plane, arena), and a sprite set read from a
// texture archive whose animated entries give the sprites' frame counts.

#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Texture.h"
#include "game/collision/Bsp.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "runtime/math/Vector3.h"

#include "tools/authoring/geometry/MtoWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "game/collision/CollisionFixtures.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Tests::Behaviours {

// The box room of the tests: floor z = 0, ceiling z = 50, walls at x, y = 0 and 100.
inline constexpr Vector3 RoomMin{0, 0, 0};
inline constexpr Vector3 RoomMax{100, 100, 50};

class ArenaWorld {
public:
    ArenaWorld() { Add("ROOM", Collision::BoxRoom(RoomMin, RoomMax)); }

    void Add(const std::string& name, const std::vector<Collision::Face>& faces) {
        arenas_[name] = Collision::ChainArena(name, faces);
        trees_[name] = std::make_shared<Game::Collision::Bsp>(arenas_[name]);
    }

    // The first solid triangle the segment crosses in the named arena.
    std::optional<Game::Scripts::RayHit> Raycast(const std::string& arena, Vector3 from, Vector3 to) {
        ++Rays;
        const auto found = trees_.find(arena);
        if (found == trees_.end()) {
            return std::nullopt;
        }
        Game::Collision::Bsp& bsp = *found->second;
        Vector3 hit;
        const std::int32_t triangle =
            bsp.RayCast(from, to, Game::Collision::Bsp::AllSurfaces, hit, Game::Collision::Bsp::UseArenaMask);
        if (triangle < 0) {
            return std::nullopt;
        }
        return Game::Scripts::RayHit{hit, bsp.NodeAt(bsp.NodeOfTriangle(triangle)).Normal, arena, 0};
    }

    // A callable for the behaviours' raycast members.
    auto RayCallback() {
        return [this](const std::string& arena, Vector3 from, Vector3 to) { return Raycast(arena, from, to); };
    }

    std::int32_t Rays = 0;

private:
    std::map<std::string, std::shared_ptr<Formats::Arena>> arenas_;
    std::map<std::string, std::shared_ptr<Game::Collision::Bsp>> trees_;
};

// The effects' sprites with a few frames each, as one texture archive: "SL_BIG" 3, "SL_MED" 4,
// "SL_SMA" 2, "BUBB" 2, "BUBB_POP" 3, "TRAIL" 1, and "FOUR" 4 frames.
inline std::shared_ptr<const Formats::TextureArchive> SpriteSet(bool withPop = true) {
    std::vector<std::pair<std::string, std::uint32_t>> sprites = {
        {"SL_BIG", 3}, {"SL_MED", 4}, {"SL_SMA", 2}, {"BUBB", 2}, {"TRAIL", 1}, {"FOUR", 4}};
    if (withPop) {
        sprites.emplace_back("BUBB_POP", 3);
    }
    std::vector<Authoring::TextureTableEntry> entries;
    for (const auto& [name, frames] : sprites) {
        const Authoring::Bytes pixels(4u * frames, 7);
        entries.push_back(Authoring::TextureTableEntry{name, 0x10000, 0, Authoring::AnimatedRecord(frames, 2, 2, pixels)});
    }
    const Authoring::ByteWriter::Bytes file = Authoring::MtiFile(entries);
    return Formats::TextureArchive::Read(file, 4, 16, false, false);
}

// Frame counts of the set's sprites for any arena; 0 for a sprite it lacks.
inline auto FrameCounts(std::shared_ptr<const Formats::TextureArchive> set) {
    return [set = std::move(set)](const std::string&, const std::string& name) -> std::int32_t {
        std::shared_ptr<const Formats::Texture> texture;
        return set->Textures.TryGetValue(name, texture) ? texture->FrameCount : 0;
    };
}

} // namespace Qor::Tests::Behaviours
