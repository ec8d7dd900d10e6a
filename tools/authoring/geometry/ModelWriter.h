#pragma once
// Writes model records and model animation records as the game stores them.

#include "tools/authoring/io/ByteWriter.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Authoring {

struct TriangleFixture {
    std::int16_t A = 0, B = 0, C = 0;
    std::int16_t Material = 0;
    std::array<float, 6> Uv{};  // u, v of a, b, c
    std::int32_t Trailer = 0;   // model: skipped; arena: triangle flags
};

// Six floats in file order: min x, max x, min y, max y, min z, max z.
using BoxFloats = std::array<float, 6>;

struct ModelPartFixture {
    std::string Name;
    Vector3 Origin;
    std::vector<Vector3> Vertices;
    std::vector<TriangleFixture> Triangles;
    BoxFloats Box{};
};

struct ModelFixture {
    // Written as the leading flag word when set (records whose reader is told the layout have none).
    std::optional<std::int32_t> FlagWord;
    bool MultiPart = false;
    std::vector<std::string> Materials;  // written as 16-byte names
    std::vector<ModelPartFixture> Parts;    // a single-part model writes only the first
    BoxFloats Box{};
    std::vector<Vector3> Points;
};

void WriteVector(ByteWriter& w, const Vector3& v);
void WriteTriangle(ByteWriter& w, const TriangleFixture& t);
void WriteModel(ByteWriter& w, const ModelFixture& model);
ByteWriter::Bytes ModelBytes(const ModelFixture& model);

// One part entry of an animation: the name, the delta scale and the coded frames after them.
struct AnimationPartFixture {
    std::string Name;
    float Scale = 0;
    ByteWriter::Bytes Coded;
};

struct AnimationFixture {
    bool Beta = false;
    float FramesPerSecond = 15;
    std::int32_t FrameCount = 0;
    std::vector<AnimationPartFixture> Parts;
    std::vector<Vector3> Motion;              // FrameCount entries
    std::vector<std::vector<Vector3>> Points; // [point][frame]
};

// Writes the animation record at the writer's current position, its part entries right after it.
void WriteAnimation(ByteWriter& w, const AnimationFixture& animation);
ByteWriter::Bytes AnimationBytes(const AnimationFixture& animation);

// Coded frames. Delta: frame 0, then one block of (dx, dy, dz) bytes per later frame.
ByteWriter::Bytes DeltaFrames(const std::vector<Vector3>& frame0, const std::vector<std::vector<std::int8_t>>& blocks);
// Keyed delta: frame 0, the first key, then per key its block followed by the next key.
struct KeyedBlock {
    std::vector<std::int8_t> Deltas;
    std::int16_t NextKey = 0;
};
ByteWriter::Bytes KeyedFrames(const std::vector<Vector3>& frame0, std::int16_t firstKey,
                              const std::vector<KeyedBlock>& blocks);
// Transform: shift bytes, rest positions, one matrix of 12 int16 per frame.
ByteWriter::Bytes TransformFrames(std::uint8_t rotationShift, std::uint8_t translationShift,
                                  const std::vector<Vector3>& rest,
                                  const std::vector<std::array<std::int16_t, 12>>& matrices);

} // namespace Qor::Authoring
