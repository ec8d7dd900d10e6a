#pragma once
// Arenas and level descriptions built in memory for the lighting tests: triangles with a
// chosen facing, and a sky panorama of two bands over a small palette.

#include "formats/geometry/Arena.h"
#include "formats/levels/Dti.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Qor::Tests {

// Appends triangle (a, b, c) as the arena's reader would store it.
inline void AddTriangle(Formats::Arena& arena, Vector3 a, Vector3 b, Vector3 c, std::int32_t flags = 0,
                        bool marked = false) {
    auto first = static_cast<std::int32_t>(arena.Vertices.size());
    arena.Vertices.insert(arena.Vertices.end(), {a, b, c});
    arena.Indices.insert(arena.Indices.end(), {first, first + 1, first + 2});
    arena.TriangleMaterials.push_back(0);
    arena.TexCoords.resize(arena.TexCoords.size() + 3);
    arena.TriangleFlags.push_back(flags);
    arena.MarkedTriangles.push_back(marked ? 1 : 0);
}

// A horizontal square of side `side` at height z whose normal points up (or down).
inline void AddLevelSquare(Formats::Arena& arena, float side, float z, bool facingUp, std::int32_t flags = 0) {
    Vector3 p0{0, 0, z}, p1{side, 0, z}, p2{side, side, z}, p3{0, side, z};
    // The normal is (c - a) x (b - a): counter-clockwise corners seen from above face down.
    if (facingUp) {
        AddTriangle(arena, p0, p2, p1, flags);
        AddTriangle(arena, p0, p3, p2, flags);
    } else {
        AddTriangle(arena, p0, p1, p2, flags);
        AddTriangle(arena, p0, p2, p3, flags);
    }
}

inline std::shared_ptr<Formats::Arena> FloorArena(const std::string& name, float side = 10) {
    auto arena = std::make_shared<Formats::Arena>();
    arena->Name = name;
    AddLevelSquare(*arena, side, 0, true);
    return arena;
}

// A closed 10-unit room: floor, ceiling and four walls.
inline std::shared_ptr<Formats::Arena> BoxedRoom(const std::string& name) {
    auto arena = FloorArena(name);
    AddLevelSquare(*arena, 10, 10, false);
    Vector3 corners[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    for (int i = 0; i < 4; ++i) {
        Vector3 a = corners[i];
        Vector3 b = corners[(i + 1) % 4];
        Vector3 up{0, 0, 10};
        AddTriangle(*arena, a, b, b + up);
        AddTriangle(*arena, a, b + up, a + up);
    }
    return arena;
}

// A description whose palette holds the given colours from index 1 on, and whose 8 x 4 sky
// has index `upper` in rows 0 and 1 and `lower` in rows 2 and 3 over its first six (wrapped)
// columns; the two columns beyond the wrap hold index `outside`.
inline std::shared_ptr<Formats::Dti> SkyDti(std::vector<std::array<std::uint8_t, 3>> colours, std::uint8_t upper,
                                            std::uint8_t lower, std::uint8_t outside) {
    auto dti = std::make_shared<Formats::Dti>();
    auto palette = std::make_shared<Formats::Palette>();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            palette->Colours[(i + 1) * 4 + k] = colours[i][k];
        }
        palette->Colours[(i + 1) * 4 + 3] = 255;
    }
    dti->Palette = palette;
    auto sky = std::make_shared<Formats::Texture>();
    sky->Name = "SKY";
    sky->Width = 8;
    sky->Height = 4;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 8; ++column) {
            sky->Pixels.push_back(column >= 6 ? outside : row < 2 ? upper : lower);
        }
    }
    dti->Sky = sky;
    dti->WrapWidth = 6;
    dti->HorizonRow = 2;
    dti->TopColour = upper;
    dti->BottomColour = lower;
    return dti;
}

} // namespace Qor::Tests
