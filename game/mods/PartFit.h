#pragma once
// The affine map that carries one model part from its base pose onto an animation frame in the
// least-squares sense, so that a replacement mesh modelled in the base pose follows the part.
// The samples are the part's vertices plus one point per triangle, standing off the triangle's
// centre along its normal, so flat or thin parts still spread in three dimensions. The base
// samples' covariance is inverted once here; a badly spread part is followed by translation.

#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Qor::Game::Mods {

class PartFit {
public:
    // Triangles with a corner outside the vertex list (the ones the model reader marks) give no
    // sample; the others are kept in order.
    PartFit(std::vector<Vector3> baseVertices, std::vector<std::int32_t> triangles);

    // Writes the vertices, then one offset triangle centre per triangle, into out, which holds
    // vertex count plus triangle count points.
    void Samples(std::span<const Vector3> vertices, std::span<Vector3> out) const;
    // The map of this frame: identity for a vertex list of the wrong length or one equal to the
    // base pose. Allocates nothing.
    Matrix4x4 Fit(std::span<const Vector3> vertices);

    const std::vector<std::int32_t> Triangles;
    Vector3 BaseCentroid;
    Matrix4x4 InverseCovariance = Matrix4x4::Identity();
    bool HasInverse = false;

private:
    std::size_t m_vertexCount = 0;
    std::vector<Vector3> m_baseSamples; // centred on BaseCentroid
    std::vector<Vector3> m_scratch;     // the current samples of one Fit call
    std::vector<float> m_baseFlat;      // the base vertices' coordinates, for the base-pose test
    std::vector<float> m_frameFlat;     // the current vertices' coordinates of one Fit call
};

} // namespace Qor::Game::Mods
