/*
 * Turns model and animation fixtures into their binary layout through a ByteWriter. The order of
 * the calls is the layout, so moving or adding a write shifts everything after it. The Write
 * functions append to a writer that may already hold data, while the functions returning Bytes use
 * a writer of their own and hand over its contents. Most lists are preceded by a 32-bit count, but
 * the frame encoders at the end write none.
 */
#include "tools/authoring/geometry/ModelWriter.h"

namespace Qor::Authoring {
namespace {

void WriteBox(ByteWriter& w, const BoxFloats& box) {
    for (float f : box) {
        w.F32(f);
    }
}

// `named` selects the layout used in multi-part models, which adds name, origin and box. Without
// it only the geometry is written, and WriteModel follows with the box of the whole model.
void WritePart(ByteWriter& w, const ModelPartFixture& part, bool named) {
    if (named) {
        w.Name(part.Name, 12);
        WriteVector(w, part.Origin);
    }
    w.I32(static_cast<std::int32_t>(part.Vertices.size()));
    for (const Vector3& v : part.Vertices) {
        WriteVector(w, v);
    }
    w.I32(static_cast<std::int32_t>(part.Triangles.size()));
    for (const TriangleFixture& t : part.Triangles) {
        WriteTriangle(w, t);
    }
    if (named) {
        WriteBox(w, part.Box);
    }
}

void WriteDeltas(ByteWriter& w, const std::vector<std::int8_t>& deltas) {
    for (std::int8_t d : deltas) {
        // The cast keeps the bit pattern, so -1 is written as 0xFF.
        w.U8(static_cast<std::uint8_t>(d));
    }
}

} // namespace

void WriteVector(ByteWriter& w, const Vector3& v) {
    w.Vec3(v.X, v.Y, v.Z);
}

void WriteTriangle(ByteWriter& w, const TriangleFixture& t) {
    w.I16(t.A).I16(t.B).I16(t.C).I16(t.Material);
    for (float f : t.Uv) {
        w.F32(f);
    }
    w.I32(t.Trailer);
}

void WriteModel(ByteWriter& w, const ModelFixture& model) {
    // An absent flag word takes no space, so the material count then comes first.
    if (model.FlagWord) {
        w.I32(*model.FlagWord);
    }
    w.I32(static_cast<std::int32_t>(model.Materials.size()));
    for (const std::string& m : model.Materials) {
        w.Name(m, 16);
    }
    if (model.MultiPart) {
        w.I32(static_cast<std::int32_t>(model.Parts.size()));
        for (const ModelPartFixture& part : model.Parts) {
            WritePart(w, part, true);
        }
    } else {
        // This layout has no part count and holds one part: the first, or an empty one whose
        // vertex and triangle counts are both 0.
        WritePart(w, model.Parts.empty() ? ModelPartFixture{} : model.Parts.front(), false);
    }
    WriteBox(w, model.Box);
    w.I32(static_cast<std::int32_t>(model.Points.size()));
    for (const Vector3& p : model.Points) {
        WriteVector(w, p);
    }
}

ByteWriter::Bytes ModelBytes(const ModelFixture& model) {
    ByteWriter w;
    WriteModel(w, model);
    return w.Take();
}

void WriteAnimation(ByteWriter& w, const AnimationFixture& animation) {
    std::size_t start = w.Size();
    // Part offsets count from the part count field, which follows the 4-byte frame rate unless
    // Beta is set. If writing starts at 100 without Beta, the base is 104, and a part at 204 gets
    // the offset 100.
    std::size_t offsetBase = animation.Beta ? start : start + 4;
    if (!animation.Beta) {
        w.F32(animation.FramesPerSecond);
    }
    w.I32(static_cast<std::int32_t>(animation.Parts.size()));
    w.I32(animation.FrameCount);
    std::vector<std::size_t> offsetSlots;
    for (std::size_t i = 0; i < animation.Parts.size(); ++i) {
        // The parts come after motion and points, so their positions are unknown here; the slots
        // are filled in later.
        offsetSlots.push_back(w.Reserve32());
    }
    for (const Vector3& m : animation.Motion) {
        WriteVector(w, m);
    }
    if (animation.Beta) {
        w.Zeros(24 * animation.Motion.size());
    }
    // Counts the point lists only; the length of each list is not written.
    w.I32(static_cast<std::int32_t>(animation.Points.size()));
    for (const auto& frames : animation.Points) {
        for (const Vector3& p : frames) {
            WriteVector(w, p);
        }
    }
    for (std::size_t i = 0; i < animation.Parts.size(); ++i) {
        const AnimationPartFixture& part = animation.Parts[i];
        // Must run before the name is written, while the writer's size is still the start of this
        // part.
        w.Patch32(offsetSlots[i], static_cast<std::int32_t>(w.Size() - offsetBase));
        w.Name(part.Name, 12).Zeros(4).F32(part.Scale).Append(part.Coded);
    }
}

ByteWriter::Bytes AnimationBytes(const AnimationFixture& animation) {
    ByteWriter w;
    WriteAnimation(w, animation);
    return w.Take();
}

// Writes the first frame as full vectors, then each block as raw signed bytes with no lengths
// between them.
ByteWriter::Bytes DeltaFrames(const std::vector<Vector3>& frame0, const std::vector<std::vector<std::int8_t>>& blocks) {
    ByteWriter w;
    for (const Vector3& v : frame0) {
        WriteVector(w, v);
    }
    for (const auto& block : blocks) {
        WriteDeltas(w, block);
    }
    return w.Take();
}

// A key stands before every block: firstKey before the first, then each block's NextKey before the
// one after it. The last NextKey ends the data.
ByteWriter::Bytes KeyedFrames(const std::vector<Vector3>& frame0, std::int16_t firstKey,
                              const std::vector<KeyedBlock>& blocks) {
    ByteWriter w;
    for (const Vector3& v : frame0) {
        WriteVector(w, v);
    }
    w.I16(firstKey);
    for (const KeyedBlock& block : blocks) {
        WriteDeltas(w, block.Deltas);
        w.I16(block.NextKey);
    }
    return w.Take();
}

// The shifts are stored as given and are not applied here, so the matrix values must already be
// scaled to match them.
ByteWriter::Bytes TransformFrames(std::uint8_t rotationShift, std::uint8_t translationShift,
                                  const std::vector<Vector3>& rest,
                                  const std::vector<std::array<std::int16_t, 12>>& matrices) {
    ByteWriter w;
    w.U8(rotationShift).U8(translationShift);
    for (const Vector3& v : rest) {
        WriteVector(w, v);
    }
    for (const auto& m : matrices) {
        for (std::int16_t value : m) {
            w.I16(value);
        }
    }
    return w.Take();
}

} // namespace Qor::Authoring
