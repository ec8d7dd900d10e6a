/*
 * Decodes arenas from three sources into one structure: a full record inside a larger file, a bare
 * release geometry block, and a bare beta one. The three factories share ReadGeometry, which takes
 * the name width and node stride as arguments; only Read goes on to the colours, texture table and
 * object block. MarkIndices runs last in each, because it compares nodes and triangles with the
 * final list sizes. Offsets nest: those of the record count from the record's start, those of
 * objects from the start of the object block.
 */
#include "formats/geometry/Arena.h"

#include "formats/Counts.h"
#include "formats/geometry/TriangleRecords.h"
#include "runtime/io/BinaryReader.h"
#include "runtime/text/String.h"

#include <algorithm>

namespace Qor::Formats {
namespace {

// Arena record, relative to its start R.
constexpr std::int64_t ObjectOffsetAt = 0;
constexpr std::int64_t ColourOffsetAt = 4;
constexpr std::int64_t GeometryOffsetAt = 8;
// Unlike the three words above, this is the place of the table itself, not of an offset leading to
// it.
constexpr std::int64_t TextureTableAt = 16;
constexpr std::int32_t TextureTableHeader = 16;
constexpr std::int32_t ColourBlockSize = 336;  // 112 RGB triplets
// Added to the stored object offset: with a record at 104 and a stored offset of 200, the block
// starts at 308.
constexpr std::int64_t ObjectBlockSkip = 4;
// Distance from a stored entry offset to its arena record.
constexpr std::int64_t RecordBias = 4;

constexpr std::int32_t PaddingSize = 2;
constexpr std::int32_t VectorSize = 12;

// Object block tables.
constexpr std::int32_t ObjectNameWidth = 8;
// Eight bytes of name and a four-byte offset.
constexpr std::int32_t ObjectEntrySize = 12;
constexpr std::int32_t SoundNameWidth = 12;
constexpr std::int32_t SoundSkip = 4;
// Twelve bytes of name, four skipped, then a four-byte offset and a four-byte size.
constexpr std::int32_t SoundEntrySize = 24;

// The sum is formed in 64 bits, so an unsigned 32-bit offset from the file cannot wrap before
// Counts::Position turns it into a 32-bit position.
std::int32_t At(std::int64_t base, std::int64_t offset) {
    return Counts::Position(base + offset);
}

// Reads the 28 leading bytes of a node: four floats and six 16-bit values. Both strides are larger
// (44 and 36), so the caller must position each node by stride and not by where this reader stops.
Arena::Node ReadNode(ByteSpan data, std::int32_t position) {
    BinaryReader reader(data, position);
    Arena::Node node;
    node.Normal = reader.ReadVector3();
    node.D = reader.ReadSingle();
    node.Front = reader.ReadInt16();
    node.Back = reader.ReadInt16();
    node.First.Count = reader.ReadUInt16();
    node.First.Start = reader.ReadInt16();
    node.Second.Count = reader.ReadUInt16();
    node.Second.Start = reader.ReadInt16();
    return node;
}

} // namespace

// Derives Begin, End and Marked from the stored Start and Count, which stay untouched. With 10
// triangles, Start 8 and Count 5 give [8, 10) and a mark; Start 20 and Count 3 give the empty
// range [10, 10), also marked. An empty range is never marked, whatever its Start.
void Arena::TriangleRange::Clip(std::int32_t triangleCount) {
    if (Count <= 0) {
        Marked = false;
        Begin = End = 0;
        return;
    }
    std::int64_t end = std::int64_t{Start} + Count;
    Marked = Start < 0 || end > triangleCount;
    Begin = std::clamp(Start, 0, triangleCount);
    // Begin as the lower bound keeps End from falling below it when the whole range lies before
    // triangle 0.
    End = static_cast<std::int32_t>(std::clamp<std::int64_t>(end, Begin, triangleCount));
}

// The stored entry offset points four bytes before the record, so an entry offset of 100 means a
// record at 104. The shared buffer is passed on to ReadObjects because the animations take it in
// that form.
std::shared_ptr<Arena> Arena::Read(const std::string& name, std::shared_ptr<const ByteVector> bytes,
                                   std::int32_t entryOffset) {
    auto arena = std::make_shared<Arena>();
    arena->Name = name;
    ByteSpan data(*bytes);
    std::int32_t record = At(entryOffset, RecordBias);
    std::uint32_t objects = Bytes::UInt32At(data, At(record, ObjectOffsetAt));
    std::uint32_t colours = Bytes::UInt32At(data, At(record, ColourOffsetAt));
    std::uint32_t geometry = Bytes::UInt32At(data, At(record, GeometryOffsetAt));

    arena->PaletteRgb = Bytes::Slice(data, At(record, colours), ColourBlockSize);
    arena->TextureTable = TextureArchive::Read(data, At(record, TextureTableAt), TextureTableHeader, false, true);
    arena->ReadGeometry(data, At(record, geometry), ReleaseNameWidth, ReleaseNodeStride);
    arena->ReadObjects(bytes, At(record, std::int64_t{objects} + ObjectBlockSkip));
    arena->MarkIndices();
    return arena;
}

std::shared_ptr<Arena> Arena::Create(const std::string& name, ByteSpan data, std::int32_t position) {
    auto arena = std::make_shared<Arena>();
    arena->Name = name;
    // An empty table instead of a null pointer, so users need no separate check for geometry-only
    // arenas.
    arena->TextureTable = std::make_shared<const TextureArchive>();
    arena->ReadGeometry(data, position, ReleaseNameWidth, ReleaseNodeStride);
    arena->MarkIndices();
    return arena;
}

std::shared_ptr<Arena> Arena::CreateBeta(const std::string& name, ByteSpan data) {
    auto arena = std::make_shared<Arena>();
    arena->Name = name;
    arena->TextureTable = std::make_shared<const TextureArchive>();
    arena->ReadGeometry(data, 0, BetaNameWidth, BetaNodeStride);
    for (std::string& material : arena->Materials) {
        material = String::ToUpperInvariant(material);
    }
    arena->MarkIndices();
    return arena;
}

// Reads four counted lists in file order: material names, nodes, triangles, vertices. One reader
// runs through them, so a wrong width or stride shifts whatever follows. It appends to Materials,
// Nodes and Vertices and therefore expects a fresh arena.
void Arena::ReadGeometry(ByteSpan data, std::int32_t position, std::int32_t nameWidth, std::int32_t nodeStride) {
    BinaryReader reader(data, position);
    std::int32_t materials = Counts::Read(reader, nameWidth);
    Materials.reserve(static_cast<std::size_t>(materials));
    for (std::int32_t i = 0; i < materials; ++i) {
        Materials.push_back(reader.ReadString(nameWidth));
    }
    // Brings the names back to a multiple of four bytes. Three names of 10 bytes take 30, and two
    // more make 32; an even count needs none, nor do names of 16 bytes.
    if ((std::int64_t{materials} * nameWidth) % 4 != 0) {
        reader.Skip(PaddingSize);
    }

    std::int32_t nodes = Counts::Read(reader, nodeStride);
    std::int32_t first = reader.Position();
    Nodes.reserve(static_cast<std::size_t>(nodes));
    for (std::int32_t k = 0; k < nodes; ++k) {
        Nodes.push_back(ReadNode(data, At(first, std::int64_t{k} * nodeStride)));
    }
    // ReadNode uses readers of its own, so this one still stands at the first node and has to be
    // moved past the list.
    reader.Seek(At(first, std::int64_t{nodes} * nodeStride));

    std::int32_t triangles = Counts::Read(reader, TriangleRecords::RecordSize);
    TriangleRecords::Lists lists{&Indices, &TriangleMaterials, &TexCoords};
    lists.Resize(triangles);
    // TriangleCount is the size of this list, so it must match the triangles read even if no flag
    // is set.
    TriangleFlags.resize(static_cast<std::size_t>(triangles));
    for (std::int32_t t = 0; t < triangles; ++t) {
        TriangleFlags[static_cast<std::size_t>(t)] = lists.ReadAt(reader, t);
    }

    std::int32_t vertices = Counts::Read(reader, VectorSize);
    Vertices.reserve(static_cast<std::size_t>(vertices));
    for (std::int32_t i = 0; i < vertices; ++i) {
        Vertices.push_back(reader.ReadVector3());
    }
}

// Three counts come first, then the animation, model and sound entries without gaps. Entry offsets
// are relative to position, the place of the first count. A later entry of the same kind and name
// replaces the earlier one.
void Arena::ReadObjects(const std::shared_ptr<const ByteVector>& bytes, std::int32_t position) {
    ByteSpan data(*bytes);
    BinaryReader reader(data, position);
    std::int32_t animations = reader.ReadInt32();
    std::int32_t models = reader.ReadInt32();
    std::int32_t sounds = reader.ReadInt32();
    Counts::CheckFits(reader, animations, ObjectEntrySize);
    Counts::CheckFits(reader, models, ObjectEntrySize);
    Counts::CheckFits(reader, sounds, SoundEntrySize);
    // The three tables share the same remaining bytes, so their sum is checked as well. A sound
    // entry is 24 bytes and counts as two units of 12: 2 animations, 1 model and 3 sounds make 9
    // units, or 108 bytes.
    Counts::CheckFits(reader, std::int64_t{animations} + models + 2 * std::int64_t{sounds}, ObjectEntrySize);

    for (std::int32_t i = 0; i < animations; ++i) {
        std::string name = reader.ReadString(ObjectNameWidth);
        std::int32_t offset = reader.ReadInt32();
        Animations.GetOrAdd(name) = ModelAnimation::Read(name, bytes, At(position, offset));
    }
    for (std::int32_t i = 0; i < models; ++i) {
        std::string name = reader.ReadString(ObjectNameWidth);
        std::int32_t offset = reader.ReadInt32();
        Models.GetOrAdd(name) = Model::Read(name, data, At(position, offset));
    }
    for (std::int32_t i = 0; i < sounds; ++i) {
        std::string name = reader.ReadString(SoundNameWidth);
        reader.Skip(SoundSkip);
        std::int32_t offset = reader.ReadInt32();
        std::int32_t size = reader.ReadInt32();
        Sounds.GetOrAdd(name) = Bytes::Slice(data, At(position, offset), size);
    }
}

// Needs Nodes, TriangleFlags, Indices and Vertices complete; vertices are read last, so no corner
// can be checked while triangles are being read.
void Arena::MarkIndices() {
    auto nodeCount = static_cast<std::int32_t>(Nodes.size());
    std::int32_t triangles = TriangleCount();
    for (Node& node : Nodes) {
        // Only indices past the end are marked. A negative child is the ordinary sign for none,
        // which FrontChild and BackChild handle themselves.
        node.FrontMarked = node.Front >= nodeCount;
        node.BackMarked = node.Back >= nodeCount;
        node.First.Clip(triangles);
        node.Second.Clip(triangles);
    }
    MarkedTriangles = TriangleRecords::MarkOutside(Indices, Vertices.size());
}

} // namespace Qor::Formats
