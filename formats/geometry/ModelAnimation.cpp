/*
 * Reads a vertex animation from a byte buffer and decodes its parts into posed vertex lists. Both
 * layouts go through ReadLayout, which takes the frame motion and marker points at once but keeps
 * just the position of each part's entry, so the buffer is held for later decoding. Pose looks up
 * the model's parts by lower-cased name and hands each hit to PartFrames, which picks one of two
 * codings: running byte deltas or a fixed-point matrix per frame. No vertex count is read from an
 * entry, so the model must supply the one the entry was coded with.
 */
#include "formats/geometry/ModelAnimation.h"

#include "formats/Counts.h"
#include "runtime/io/BinaryReader.h"
#include "runtime/text/String.h"

#include <algorithm>

namespace Qor::Formats {
namespace {

constexpr std::int32_t PartNameWidth = 12;
constexpr std::int32_t VectorSize = 12;
constexpr std::int32_t OffsetSize = 4;
constexpr std::int32_t BetaSkippedFrameBytes = 24;
constexpr std::int32_t DeltaSize = 3;        // dx, dy, dz as signed bytes
constexpr std::int32_t TransformSize = 24;   // twelve int16
constexpr std::int64_t ScaleOffset = 16;     // delta scale in a part entry
constexpr std::int64_t FramesOffset = 20;    // coded frames in a part entry
// All bits of a float but the sign, so that 0.0 and -0.0 both test as zero.
constexpr std::uint32_t MagnitudeBits = 0x7FFFFFFFu;
constexpr std::uint8_t LargestShift = 15;

// Also used along the frame axis, for motion and marker points. The count is checked before the
// reserve, so memory is not sized by an unchecked number.
std::vector<Vector3> ReadPositions(BinaryReader& reader, std::int32_t count) {
    Counts::CheckFits(reader, count, VectorSize);
    std::vector<Vector3> positions;
    positions.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        positions.push_back(reader.ReadVector3());
    }
    return positions;
}

// Moves the positions in place: the caller's list is the running state that the next block builds
// on. The bytes are signed, so 0xFE is -2 and at scale 0.5 moves a coordinate by -1.
void ApplyDeltas(BinaryReader& reader, std::vector<Vector3>& positions, float scale) {
    for (Vector3& p : positions) {
        auto dx = static_cast<std::int8_t>(reader.ReadByte());
        auto dy = static_cast<std::int8_t>(reader.ReadByte());
        auto dz = static_cast<std::int8_t>(reader.ReadByte());
        p.X = p.X + static_cast<float>(dx) * scale;
        p.Y = p.Y + static_cast<float>(dy) * scale;
        p.Z = p.Z + static_cast<float>(dz) * scale;
    }
}

// The fixed-point factor of a shift byte: 1 / (32768 >> shift). Shifts above 15 would divide by
// zero and are read as 15.
float ShiftFactor(std::uint8_t shift) {
    std::uint8_t s = std::min(shift, LargestShift);
    // Shift 0 gives 1/32768, shift 8 gives 1/128 and shift 15 gives 1.
    return 1.0f / static_cast<float>(32768 >> s);
}

// m is three rows of four: three linear factors, then a translation. The factors share scale a and
// the translations scale b. With a = 1/32768 a stored 16384 means 0.5, and with b = 1/128 a stored
// 256 moves the point by 2.
std::vector<Vector3> Transform(const std::vector<Vector3>& rest, const float (&m)[12], float a, float b) {
    std::vector<Vector3> out;
    out.reserve(rest.size());
    for (const Vector3& p : rest) {
        float x = ((p.X * m[0] + p.Y * m[1]) + p.Z * m[2]) * a + m[3] * b;
        float y = ((p.X * m[4] + p.Y * m[5]) + p.Z * m[6]) * a + m[7] * b;
        float z = ((p.X * m[8] + p.Y * m[9]) + p.Z * m[10]) * a + m[11] * b;
        out.emplace_back(x, y, z);
    }
    return out;
}

} // namespace

std::shared_ptr<const ModelAnimation> ModelAnimation::Read(const std::string& name,
                                                           std::shared_ptr<const ByteVector> data,
                                                           std::int32_t start) {
    return ReadLayout(name, std::move(data), start, ReleaseLayout);
}

std::shared_ptr<const ModelAnimation> ModelAnimation::ReadBeta(const std::string& name,
                                                               std::shared_ptr<const ByteVector> data,
                                                               std::int32_t start) {
    return ReadLayout(name, std::move(data), start, BetaLayout);
}

std::shared_ptr<const ModelAnimation> ModelAnimation::ReadLayout(const std::string& name,
                                                                 std::shared_ptr<const ByteVector> data,
                                                                 std::int32_t start, std::int32_t layout) {
    auto animation = std::make_shared<ModelAnimation>();
    animation->Name = name;
    // The span and reader below view the buffer through this member, so it must be set before
    // them; the parameter is empty after the move.
    animation->Data = std::move(data);
    animation->Layout = layout;
    bool beta = layout == BetaLayout;
    ByteSpan span(*animation->Data);
    BinaryReader reader(span, start);

    if (!beta) {
        animation->FramesPerSecond = reader.ReadSingle();
    }
    std::int32_t parts = reader.ReadInt32();
    animation->FrameCount = reader.ReadInt32();
    Counts::CheckFits(reader, parts, OffsetSize);

    // Entry offsets count from just after the frame rate in the release layout and from the start
    // in the beta layout: with start 100, a stored 50 gives 154 or 150. The sum is made in 64 bits
    // so that it cannot overflow before it is narrowed.
    std::int64_t entryBase = beta ? start : static_cast<std::int64_t>(start) + 4;
    for (std::int32_t i = 0; i < parts; ++i) {
        std::int32_t entry = Counts::Position(entryBase + reader.ReadInt32());
        std::string partName = String::ToLowerInvariant(Bytes::StringAt(span, entry, PartNameWidth));
        // A repeated part name keeps its last entry.
        animation->PartOffsets[partName] = entry;
    }

    std::int32_t frames = animation->FrameCount;
    // The beta layout stores all motion vectors first and then 24 more bytes per frame. Checking
    // 36 bytes per frame covers the Skip below as well as the vectors.
    std::int32_t frameBytes = beta ? VectorSize + BetaSkippedFrameBytes : VectorSize;
    Counts::CheckFits(reader, frames, frameBytes);
    animation->FrameMotion = ReadPositions(reader, frames);
    if (beta) {
        reader.Skip(frames * BetaSkippedFrameBytes);
    }

    // A point costs its frames; with no frames each still needs at least a byte of data.
    std::int32_t points = reader.ReadInt32();
    Counts::CheckFits(reader, points, std::max<std::int64_t>(std::int64_t{frames} * VectorSize, 1));
    animation->PointFrames.reserve(static_cast<std::size_t>(points));
    for (std::int32_t p = 0; p < points; ++p) {
        animation->PointFrames.push_back(ReadPositions(reader, frames));
    }
    return animation;
}

bool ModelAnimation::HasAnyPart(const std::vector<std::string>& partNames) const {
    // An empty list of names gives false.
    return std::any_of(partNames.begin(), partNames.end(),
                       [this](const std::string& n) { return PartOffsets.contains(String::ToLowerInvariant(n)); });
}

// Decodes part by part, then regroups the result from [part][frame] to [frame][part]. The outer
// order of parts is that of model.Parts, with animated and unanimated parts in their own places.
ModelAnimation::PoseFrames ModelAnimation::Pose(const Model& model) const {
    std::size_t partCount = model.Parts.size();
    std::vector<PartFrameList> decoded(partCount);
    std::vector<bool> animated(partCount, false);
    for (std::size_t j = 0; j < partCount; ++j) {
        const Model::Part& part = *model.Parts[j];
        auto found = PartOffsets.find(String::ToLowerInvariant(part.Name));
        if (found != PartOffsets.end()) {
            decoded[j] = PartFrames(found->second, static_cast<std::int32_t>(part.Vertices.size()));
            animated[j] = true;
        }
    }

    // Each decoded list has at least this many frames, so index i below stays in range. The frame
    // 0 that the delta codings yield for an animation without frames is dropped here.
    PoseFrames frames(static_cast<std::size_t>(std::max(FrameCount, 0)));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].reserve(partCount);
        for (std::size_t j = 0; j < partCount; ++j) {
            if (animated[j]) {
                // Each decoded frame is used once and can be moved out, while the vertices of an
                // unanimated part are copied for every frame.
                frames[i].push_back(std::move(decoded[j][i]));
            } else {
                frames[i].push_back(model.Parts[j]->Vertices);
            }
        }
    }
    return frames;
}

ModelAnimation::PartFrameList ModelAnimation::PartFrames(std::int32_t entry, std::int32_t vertexCount) const {
    ByteSpan span(*Data);
    std::int32_t scaleAt = Counts::Position(std::int64_t{entry} + ScaleOffset);
    std::uint32_t word = Bytes::UInt32At(span, scaleAt);
    float scale = Bytes::SingleAt(span, scaleAt);
    // The beta layout has no choice of coding: it takes a delta block for each frame after the
    // first, even at scale 0.
    if (Layout == BetaLayout) {
        return DecodeDeltas(entry, vertexCount, scale, false);
    }
    // In the release layout the scale also selects the coding: nonzero means keyed deltas, zero
    // means matrices.
    if ((word & MagnitudeBits) != 0) {
        return DecodeDeltas(entry, vertexCount, scale, true);
    }
    return DecodeTransforms(entry, vertexCount);
}

// Frame 0 as stored, then per frame a block of signed byte deltas times the scale. Keyed: an
// int16 key names the next frame that has a block; the other frames repeat the previous one.
ModelAnimation::PartFrameList ModelAnimation::DecodeDeltas(std::int32_t entry, std::int32_t vertexCount, float scale,
                                                           bool keyed) const {
    BinaryReader reader(ByteSpan(*Data), Counts::Position(std::int64_t{entry} + FramesOffset));
    std::vector<Vector3> positions = ReadPositions(reader, vertexCount);
    std::int32_t key = keyed ? reader.ReadInt16() : 0;
    // Without keys the size of all delta blocks is known in advance and is checked at once. With
    // keys the number of blocks shows only while decoding.
    if (!keyed && FrameCount > 1) {
        Counts::CheckFits(reader, FrameCount - 1, std::int64_t{vertexCount} * DeltaSize);
    }

    // Frame 0 is always produced, even for an animation without frames.
    PartFrameList frames;
    frames.reserve(static_cast<std::size_t>(std::max(FrameCount, 1)));
    frames.push_back(positions);
    for (std::int32_t i = 1; i < FrameCount; ++i) {
        // With key 3, frames 1 and 2 repeat frame 0, frame 3 applies its block, and the key after
        // that block names the next one. A key not above the current frame is never matched, so
        // all later frames repeat.
        if (!keyed || i == key) {
            ApplyDeltas(reader, positions, scale);
            if (keyed) {
                key = reader.ReadInt16();
            }
        }
        frames.push_back(positions);
    }
    return frames;
}

// Two shift bytes, the rest positions, then one fixed-point 3 x 4 matrix per frame.
ModelAnimation::PartFrameList ModelAnimation::DecodeTransforms(std::int32_t entry, std::int32_t vertexCount) const {
    ByteSpan span(*Data);
    std::int64_t at = std::int64_t{entry} + FramesOffset;
    float a = ShiftFactor(Bytes::ByteAt(span, Counts::Position(at)));
    float b = ShiftFactor(Bytes::ByteAt(span, Counts::Position(at + 1)));
    // The shift bytes lie at entry + 20 and + 21, so the rest positions start at entry + 22.
    BinaryReader reader(span, Counts::Position(at + 2));
    std::vector<Vector3> rest = ReadPositions(reader, vertexCount);
    std::int32_t frameCount = std::max(FrameCount, 0);
    Counts::CheckFits(reader, frameCount, TransformSize);

    PartFrameList frames;
    frames.reserve(static_cast<std::size_t>(frameCount));
    for (std::int32_t i = 0; i < frameCount; ++i) {
        float m[12];
        for (float& value : m) {
            value = static_cast<float>(reader.ReadInt16());
        }
        // Each frame is built from the rest positions, not from the frame before, so rounding does
        // not add up over the animation.
        frames.push_back(Transform(rest, m, a, b));
    }
    return frames;
}

} // namespace Qor::Formats
