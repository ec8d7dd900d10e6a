#pragma once
// The level compiler: turns a level description into an arena like the ones the MTO reader
// returns, with its collision tree.
//
// Triangles face the space the player is in; their texture coordinates come from their
// material's world-space mapping, in texels; their flags carry the solid's LevelFlags bits and
// its group id in the top byte. The tree is built as BspBuilder.h describes, and the triangles and
// nodes are stored in its pre-order, so the same description always gives the same arena, bit
// for bit. Corners shared by triangles are stored once, in the order they are first used.
//
// The arena is geometry only: no colours, textures, models or sounds. Its indices are 32-bit in
// memory; an MTO file stores them (and node children and range starts) in 16 bits, so a level
// for a file must stay below 32,768 triangles, vertices and nodes.

#include "formats/geometry/Arena.h"
#include "tools/authoring/level/LevelDescription.h"

#include <memory>
#include <string>
#include <vector>

namespace Qor::Authoring {

struct CompiledLevel {
    std::shared_ptr<Formats::Arena> Arena;
    // The description's group names; group id k is Groups[k - 1].
    std::vector<std::string> Groups;
};

class LevelCompiler {
public:
    // ArgumentException naming the level and the solid for a description it cannot compile
    // (see MakeLevelFaces).
    static CompiledLevel Compile(const LevelDescription& description);
};

} // namespace Qor::Authoring
