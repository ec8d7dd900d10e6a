#pragma once
// Axis-aligned box of two corners. Stored in the game files as six floats interleaved per axis:
// min x, max x, min y, max y, min z, max z.

#include "runtime/io/BinaryReader.h"
#include "runtime/math/Vector3.h"

namespace Qor::Formats {

struct Box {
    Vector3 Min;
    Vector3 Max;

    // True when min <= p <= max on all three axes.
    bool Contains(const Vector3& p) const {
        return Min.X <= p.X && p.X <= Max.X && Min.Y <= p.Y && p.Y <= Max.Y && Min.Z <= p.Z && p.Z <= Max.Z;
    }

    // The box grown to hold p. A NaN coordinate of p spreads into both corners.
    Box Encapsulate(const Vector3& p) const { return {Vector3::Min(Min, p), Vector3::Max(Max, p)}; }

    static Box Read(BinaryReader& reader) {
        Box box;
        box.Min.X = reader.ReadSingle();
        box.Max.X = reader.ReadSingle();
        box.Min.Y = reader.ReadSingle();
        box.Max.Y = reader.ReadSingle();
        box.Min.Z = reader.ReadSingle();
        box.Max.Z = reader.ReadSingle();
        return box;
    }

    friend bool operator==(const Box&, const Box&) = default;
};

} // namespace Qor::Formats
