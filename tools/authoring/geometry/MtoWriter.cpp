/*
 * Serialises fixtures in one forward pass: a directory is written with zeroed 32-bit slots, and
 * each slot is patched once its payload's position is known. MtoFile calls WriteArena for each
 * arena, which nests a texture table, a colour block, geometry and an object directory, and leaves
 * animations and models to the ModelWriter functions. An offset counts from the base of its own
 * table or record, so that base must be noted before its block is written. GeometryOf works in
 * memory instead, turning an arena into a fixture that WriteGeometry accepts.
 */
#include "tools/authoring/geometry/MtoWriter.h"

namespace Qor::Authoring {
namespace {

constexpr std::size_t ColourBlockSize = 336;

// The base comes first and the target second; swapping them would give a negative offset.
std::int32_t Distance(std::size_t from, std::size_t to) {
    return static_cast<std::int32_t>(to - from);
}

// The fields take 28 bytes, so 8 filler bytes give the beta stride of 36 and 16 give the release
// stride of 44.
void WriteNode(ByteWriter& w, const NodeFixture& node, bool beta) {
    WriteVector(w, node.Normal);
    w.F32(node.D).I16(node.Front).I16(node.Back);
    w.U16(node.FirstCount).I16(node.FirstStart).U16(node.SecondCount).I16(node.SecondStart);
    // The unread rest of the node stride, filled so that a reader that takes it shows.
    for (std::size_t i = 0; i < (beta ? 8u : 16u); ++i) {
        w.U8(0xCD);
    }
}

void WriteObjects(ByteWriter& w, const ArenaFixture& arena) {
    // Object offsets count from here, the first of the three counts, and not from the arena's
    // start.
    std::size_t k = w.Size();
    w.I32(static_cast<std::int32_t>(arena.Animations.size()));
    w.I32(static_cast<std::int32_t>(arena.Models.size()));
    w.I32(static_cast<std::int32_t>(arena.Sounds.size()));
    std::vector<std::size_t> slots;
    for (const auto& [name, _] : arena.Animations) {
        w.Name(name, 8);
        slots.push_back(w.Reserve32());
    }
    for (const auto& [name, _] : arena.Models) {
        w.Name(name, 8);
        slots.push_back(w.Reserve32());
    }
    // A sound entry is 24 bytes, with a filler word before its offset and the data length after
    // it, where the other entries are 12. Its slots are kept in a separate list.
    std::vector<std::size_t> soundSlots;
    for (const SoundFixture& sound : arena.Sounds) {
        w.Name(sound.Name, 12).U32(0xEEEEEEEEu);
        soundSlots.push_back(w.Reserve32());
        w.I32(static_cast<std::int32_t>(sound.Data.size()));
    }
    // The index runs on through both loops, so these must visit animations and models in the order
    // the directory did. With two animations and one model, slots[2] belongs to the model.
    std::size_t slot = 0;
    for (const auto& [_, animation] : arena.Animations) {
        w.Patch32(slots[slot++], Distance(k, w.Size()));
        WriteAnimation(w, animation);
    }
    for (const auto& [_, model] : arena.Models) {
        w.Patch32(slots[slot++], Distance(k, w.Size()));
        WriteModel(w, model);
    }
    for (std::size_t i = 0; i < arena.Sounds.size(); ++i) {
        w.Patch32(soundSlots[i], Distance(k, w.Size()));
        w.Append(arena.Sounds[i].Data);
    }
}

void WriteArena(ByteWriter& w, const ArenaFixture& arena) {
    std::size_t r = w.Size();
    std::size_t objects = w.Reserve32();
    std::size_t colours = w.Reserve32();
    std::size_t geometry = w.Reserve32();
    w.U32(0xABABABABu);
    WriteTextureTable(w, arena.Textures, 16);
    // Texture records can have any length, so the colour block needs realigning. Align counts from
    // the start of the buffer, which matches the arena's own alignment because MtoFile starts
    // arenas on multiples of 4.
    w.Align(4);
    w.Patch32(colours, Distance(r, w.Size()));
    ByteWriter::Bytes block = arena.Colours;
    // The resize also cuts a longer block, so geometry starts exactly 336 bytes after the colours.
    block.resize(ColourBlockSize, 0);
    w.Append(block);
    w.Patch32(geometry, Distance(r, w.Size()));
    WriteGeometry(w, arena.Geometry, false);
    // This offset names the filler word, 4 bytes before the base that WriteObjects measures from.
    w.Patch32(objects, Distance(r, w.Size()));
    w.U32(0xABABABABu);
    WriteObjects(w, arena);
}

} // namespace

void WriteTextureTable(ByteWriter& w, const std::vector<TextureTableEntry>& entries, std::size_t headerSize) {
    // The base lies before the header, so offsets include it: with a 16-byte header and two
    // entries the first record is at 16 + 4 + 48 = 68.
    std::size_t base = w.Size();
    w.Zeros(headerSize);
    w.I32(static_cast<std::int32_t>(entries.size()));
    std::vector<std::size_t> slots;
    for (const TextureTableEntry& entry : entries) {
        w.Name(entry.Name, 8).I32(entry.Kind).I32(entry.Value).F32(0.5f);
        slots.push_back(w.Reserve32());
    }
    std::vector<std::size_t> records;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].RecordOf >= 0) {
            // Only earlier entries are in the list yet, so at() throws for an alias of itself or
            // of a later entry. Pushing the shared position again lets an alias name another
            // alias.
            records.push_back(records.at(static_cast<std::size_t>(entries[i].RecordOf)));
            w.Patch32(slots[i], Distance(base, records.back()));
            continue;
        }
        // Pushed even when the record is empty, to keep this list in step with the entry indices.
        // The slot of such an entry stays 0.
        records.push_back(w.Size());
        if (!entries[i].Record.empty()) {
            w.Patch32(slots[i], Distance(base, w.Size()));
            w.Append(entries[i].Record);
        }
    }
}

ByteWriter::Bytes MtiFile(const std::vector<TextureTableEntry>& entries) {
    ByteWriter w;
    w.U32(0x49544D00u);
    WriteTextureTable(w, entries, 16);
    return w.Take();
}

void WriteGeometry(ByteWriter& w, const GeometryFixture& geometry, bool beta) {
    std::size_t width = beta ? 16 : 10;
    w.I32(static_cast<std::int32_t>(geometry.Materials.size()));
    for (const std::string& name : geometry.Materials) {
        w.Name(name, width);
    }
    // Only an odd number of 10-byte names needs this: three take 30 bytes and get 2 more, two take
    // 20 and get none.
    if ((geometry.Materials.size() * width) % 4 != 0) {
        w.U16(0xFFFF);
    }
    w.I32(static_cast<std::int32_t>(geometry.Nodes.size()));
    for (const NodeFixture& node : geometry.Nodes) {
        WriteNode(w, node, beta);
    }
    w.I32(static_cast<std::int32_t>(geometry.Triangles.size()));
    for (const TriangleFixture& t : geometry.Triangles) {
        WriteTriangle(w, t);
    }
    w.I32(static_cast<std::int32_t>(geometry.Vertices.size()));
    for (const Vector3& v : geometry.Vertices) {
        WriteVector(w, v);
    }
}

ByteWriter::Bytes MtoFile(const std::vector<ArenaFixture>& arenas) {
    ByteWriter w;
    w.Zeros(20);
    w.I32(static_cast<std::int32_t>(arenas.size()));
    std::vector<std::size_t> slots;
    for (const ArenaFixture& arena : arenas) {
        w.Name(arena.Name, 8);
        slots.push_back(w.Reserve32());
    }
    for (std::size_t i = 0; i < arenas.size(); ++i) {
        w.Align(4);
        // Arena offsets count from byte 4 of the file. A single arena starts at 20 + 4 + 12 = 36
        // and is stored as 32.
        w.Patch32(slots[i], static_cast<std::int32_t>(w.Size() - 4));
        WriteArena(w, arenas[i]);
    }
    return w.Take();
}

void AppendQuad(GeometryFixture& geometry, const std::array<Vector3, 4>& corners) {
    // Taken before the insert, so the indices continue after the existing vertices: with 4
    // present, the triangles are (4, 5, 6) and (4, 6, 7). Corners are not merged with equal
    // vertices.
    const auto first = static_cast<std::int16_t>(geometry.Vertices.size());
    geometry.Vertices.insert(geometry.Vertices.end(), corners.begin(), corners.end());
    const auto corner = [first](int k) { return static_cast<std::int16_t>(first + k); };
    geometry.Triangles.push_back(TriangleFixture{corner(0), corner(1), corner(2), 0, {}, 0});
    geometry.Triangles.push_back(TriangleFixture{corner(0), corner(2), corner(3), 0, {}, 0});
}

GeometryFixture GeometryOf(const Formats::Arena& arena) {
    GeometryFixture geometry;
    geometry.Materials = arena.Materials;
    geometry.Vertices = arena.Vertices;
    for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
        const auto i = static_cast<std::size_t>(t);
        // Texture coordinates are stored per corner, three to a triangle like the indices, and not
        // per vertex.
        const auto& uv = arena.TexCoords;
        TriangleFixture triangle;
        triangle.A = static_cast<std::int16_t>(arena.Indices[i * 3]);
        triangle.B = static_cast<std::int16_t>(arena.Indices[i * 3 + 1]);
        triangle.C = static_cast<std::int16_t>(arena.Indices[i * 3 + 2]);
        triangle.Material = static_cast<std::int16_t>(arena.TriangleMaterials[i]);
        triangle.Uv = {uv[i * 3].U, uv[i * 3].V, uv[i * 3 + 1].U, uv[i * 3 + 1].V, uv[i * 3 + 2].U, uv[i * 3 + 2].V};
        triangle.Trailer = arena.TriangleFlags[i];
        geometry.Triangles.push_back(triangle);
    }
    for (const Formats::Arena::Node& node : arena.Nodes) {
        NodeFixture out;
        out.Normal = node.Normal;
        out.D = node.D;
        out.Front = static_cast<std::int16_t>(node.Front);
        out.Back = static_cast<std::int16_t>(node.Back);
        // Only the start and count of a range are carried over, as the fixture has no place for
        // its other fields.
        out.FirstStart = static_cast<std::int16_t>(node.First.Start);
        out.FirstCount = static_cast<std::uint16_t>(node.First.Count);
        out.SecondStart = static_cast<std::int16_t>(node.Second.Start);
        out.SecondCount = static_cast<std::uint16_t>(node.Second.Count);
        geometry.Nodes.push_back(out);
    }
    return geometry;
}

} // namespace Qor::Authoring
