#pragma once
// A vertex animation of a model: per-frame motion, per-frame marker points and, for each named
// part, coded vertex frames that stay in the file's bytes until a model is posed.

#include "formats/geometry/Model.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Formats {

class ModelAnimation {
public:
    // Vertex lists of one part per frame, [frame][vertex].
    using PartFrameList = std::vector<std::vector<Vector3>>;
    // Posed vertices of a whole model, [frame][part][vertex].
    using PoseFrames = std::vector<std::vector<std::vector<Vector3>>>;

    static constexpr std::int32_t ReleaseLayout = 0;
    static constexpr std::int32_t BetaLayout = 1;

    std::string Name;
    float FramesPerSecond = 1.0f;
    std::int32_t FrameCount = 0;
    std::vector<Vector3> FrameMotion;              // one per frame
    std::vector<std::vector<Vector3>> PointFrames; // [point][frame]
    std::shared_ptr<const ByteVector> Data;
    std::int32_t Layout = ReleaseLayout;
    std::unordered_map<std::string, std::int32_t> PartOffsets; // lower-cased part name to entry position

    // Reads the release layout at position start of data.
    static std::shared_ptr<const ModelAnimation> Read(const std::string& name, std::shared_ptr<const ByteVector> data,
                                                      std::int32_t start);
    // Reads the 1996 beta demo's layout at position start of data.
    static std::shared_ptr<const ModelAnimation> ReadBeta(const std::string& name,
                                                          std::shared_ptr<const ByteVector> data, std::int32_t start);

    // True when any of the names, lower-cased, has a part entry.
    bool HasAnyPart(const std::vector<std::string>& partNames) const;

    // Every frame of the model posed: parts without an entry keep their own vertices.
    PoseFrames Pose(const Model& model) const;

    // Decodes the part entry at an absolute position for a part of vertexCount vertices: one
    // vertex list per frame (the delta codings yield frame 0 even when there are no frames).
    PartFrameList PartFrames(std::int32_t entry, std::int32_t vertexCount) const;

private:
    static std::shared_ptr<const ModelAnimation> ReadLayout(const std::string& name,
                                                            std::shared_ptr<const ByteVector> data,
                                                            std::int32_t start, std::int32_t layout);
    PartFrameList DecodeDeltas(std::int32_t entry, std::int32_t vertexCount, float scale, bool keyed) const;
    PartFrameList DecodeTransforms(std::int32_t entry, std::int32_t vertexCount) const;
};

} // namespace Qor::Formats
