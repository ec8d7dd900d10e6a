#pragma once
// Writes texture tables (MTI files and the tables inside arenas), arena geometry blocks and MTO
// files with their arenas' colours, textures, geometry, models, animations and sounds.

#include "tools/authoring/io/ByteWriter.h"
#include "tools/authoring/geometry/ModelWriter.h"
#include "formats/geometry/Arena.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <string>
#include <utility>
#include <array>
#include <vector>

namespace Qor::Authoring {

struct TextureTableEntry {
    std::string Name;
    std::int32_t Kind = 0;
    std::int32_t Value = 0;
    ByteWriter::Bytes Record;  // the texture record; none for aliases
    // Index of an earlier entry whose record this entry's offset names instead of its own.
    std::int32_t RecordOf = -1;
};

// A table at the writer's position: headerSize zero bytes, the count, the 24-byte entries, then
// the records, whose offsets count from the table's start.
void WriteTextureTable(ByteWriter& w, const std::vector<TextureTableEntry>& entries, std::size_t headerSize);
// An MTI file of the release: 4 bytes, then the table with a 16-byte header.
ByteWriter::Bytes MtiFile(const std::vector<TextureTableEntry>& entries);

struct NodeFixture {
    Vector3 Normal;
    float D = 0;
    std::int16_t Front = -1;
    std::int16_t Back = -1;
    std::uint16_t FirstCount = 0;
    std::int16_t FirstStart = 0;
    std::uint16_t SecondCount = 0;
    std::int16_t SecondStart = 0;
};

struct GeometryFixture {
    std::vector<std::string> Materials;
    std::vector<NodeFixture> Nodes;
    std::vector<TriangleFixture> Triangles;  // Trailer holds the triangle flags
    std::vector<Vector3> Vertices;
};

// Release layout: 10-byte names, 44-byte nodes; beta layout: 16-byte names, 36-byte nodes.
void WriteGeometry(ByteWriter& w, const GeometryFixture& geometry, bool beta);

// An arena read or compiled as the geometry block that writes it again: its corners, triangles in
// their stored winding with texture coordinates and flags, and its tree; indices must fit 16 bits.
GeometryFixture GeometryOf(const Formats::Arena& arena);

// Appends the quad a, b, c, d as its four corners and the two triangles (a, b, c) and (a, c, d),
// with material 0 and no flags.
void AppendQuad(GeometryFixture& geometry, const std::array<Vector3, 4>& corners);

struct SoundFixture {
    std::string Name;
    ByteWriter::Bytes Data;
};

struct ArenaFixture {
    std::string Name;
    std::vector<TextureTableEntry> Textures;
    ByteWriter::Bytes Colours;  // written as the 336-byte colour block (padded with zeros)
    GeometryFixture Geometry;
    std::vector<std::pair<std::string, AnimationFixture>> Animations;
    std::vector<std::pair<std::string, ModelFixture>> Models;  // FlagWord should be set
    std::vector<SoundFixture> Sounds;
};

// An MTO file: 20 header bytes, the count, 12-byte entries, then one record per arena.
ByteWriter::Bytes MtoFile(const std::vector<ArenaFixture>& arenas);

} // namespace Qor::Authoring
