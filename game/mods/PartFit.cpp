#include "game/mods/PartFit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Qor::Game::Mods {
namespace {

constexpr float SpreadFactor = 1e-6f;

// The triangles whose three corners lie in a vertex list of count entries.
std::vector<std::int32_t> TrianglesWithin(std::vector<std::int32_t> triangles, std::size_t count) {
    std::size_t kept = 0;
    for (std::size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        bool inside = true;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t index = triangles[t + k];
            inside = inside && index >= 0 && static_cast<std::size_t>(index) < count;
        }
        if (inside) {
            for (std::size_t k = 0; k < 3; ++k) {
                triangles[kept++] = triangles[t + k];
            }
        }
    }
    triangles.resize(kept);
    return triangles;
}

Vector3 Mean(std::span<const Vector3> points) {
    Vector3 sum{0, 0, 0};
    for (const Vector3& p : points) {
        sum += p;
    }
    return sum / static_cast<float>(points.size());
}

// Whether every float equals its partner (a NaN never does), checked in blocks without a branch
// per float so that the loop compares several at once.
bool AllEqual(std::span<const float> a, std::span<const float> b) {
    constexpr std::size_t Block = 256;
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t end = std::min(a.size(), i + Block);
        unsigned differs = 0;
        for (; i < end; ++i) {
            differs |= static_cast<unsigned>(a[i] != b[i]);
        }
        if (differs != 0) {
            return false;
        }
    }
    return true;
}

// The points' coordinates one after another into out (three floats a point).
void Flatten(std::span<const Vector3> points, std::span<float> out) {
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    if (!points.empty()) {
        std::memcpy(out.data(), points.data(), points.size_bytes());
    }
}

// The 3 x 3 block of rows of a and columns of b summed over the pairs, in the upper left of a
// matrix whose M44 is 1.
Matrix4x4 OuterSum(std::span<const Vector3> a, std::span<const Vector3> b, Vector3 shiftB) {
    Matrix4x4 m;
    for (std::size_t j = 0; j < a.size(); ++j) {
        const Vector3 r = a[j];
        const Vector3 c = b[j] - shiftB;
        m.M11 += r.X * c.X;
        m.M12 += r.X * c.Y;
        m.M13 += r.X * c.Z;
        m.M21 += r.Y * c.X;
        m.M22 += r.Y * c.Y;
        m.M23 += r.Y * c.Z;
        m.M31 += r.Z * c.X;
        m.M32 += r.Z * c.Y;
        m.M33 += r.Z * c.Z;
    }
    m.M44 = 1;
    return m;
}

float Determinant3(const Matrix4x4& m) {
    return m.M11 * (m.M22 * m.M33 - m.M23 * m.M32) - m.M12 * (m.M21 * m.M33 - m.M23 * m.M31) +
           m.M13 * (m.M21 * m.M32 - m.M22 * m.M31);
}

} // namespace

PartFit::PartFit(std::vector<Vector3> baseVertices, std::vector<std::int32_t> triangles)
    : Triangles(TrianglesWithin(std::move(triangles), baseVertices.size())), m_vertexCount(baseVertices.size()) {
    m_baseFlat.resize(m_vertexCount * 3);
    m_frameFlat.resize(m_baseFlat.size());
    Flatten(baseVertices, m_baseFlat);
    const std::size_t count = m_vertexCount + Triangles.size() / 3;
    m_baseSamples.resize(count);
    m_scratch.resize(count);
    if (count == 0) {
        BaseCentroid = {0, 0, 0};
        return;
    }
    Samples(baseVertices, m_baseSamples);
    BaseCentroid = Mean(m_baseSamples);
    for (Vector3& sample : m_baseSamples) {
        sample -= BaseCentroid;
    }
    const Matrix4x4 covariance = OuterSum(m_baseSamples, m_baseSamples, {0, 0, 0});
    const float trace = covariance.M11 + covariance.M22 + covariance.M33;
    if (std::fabs(Determinant3(covariance)) > SpreadFactor * trace * trace * trace &&
        Matrix4x4::Invert(covariance, InverseCovariance)) {
        HasInverse = true;
    } else {
        InverseCovariance = Matrix4x4::Identity();
    }
}

void PartFit::Samples(std::span<const Vector3> vertices, std::span<Vector3> out) const {
    std::copy(vertices.begin(), vertices.end(), out.begin());
    // Plain floats rather than Vector3 arithmetic: this runs per frame for every triangle of
    // every swapped part, and the compiler keeps scalar code of this form in registers.
    const Vector3* v = vertices.data();
    Vector3* sample = out.data() + vertices.size();
    const std::int32_t* corner = Triangles.data();
    for (std::size_t t = 0; t < Triangles.size() / 3; ++t, corner += 3, ++sample) {
        const Vector3 a = v[static_cast<std::size_t>(corner[0])];
        const Vector3 b = v[static_cast<std::size_t>(corner[1])];
        const Vector3 c = v[static_cast<std::size_t>(corner[2])];
        const float ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
        const float wx = c.X - a.X, wy = c.Y - a.Y, wz = c.Z - a.Z;
        const float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        const float length = nx * nx + ny * ny + nz * nz;
        const float scale = length > 0 ? 1.0f / std::sqrt(std::sqrt(length)) : 0.0f;
        *sample = {(a.X + b.X + c.X) / 3.0f + nx * scale, (a.Y + b.Y + c.Y) / 3.0f + ny * scale,
                   (a.Z + b.Z + c.Z) / 3.0f + nz * scale};
    }
}

Matrix4x4 PartFit::Fit(std::span<const Vector3> vertices) {
    if (m_baseSamples.empty() || vertices.size() != m_vertexCount || vertices.empty()) {
        return Matrix4x4::Identity();
    }
    Flatten(vertices, m_frameFlat);
    if (AllEqual(m_frameFlat, m_baseFlat)) {
        return Matrix4x4::Identity();
    }
    Samples(vertices, m_scratch);
    const Vector3 centroid = Mean(m_scratch);
    if (!HasInverse) {
        return Matrix4x4::CreateTranslation(centroid - BaseCentroid);
    }
    Matrix4x4 a = InverseCovariance * OuterSum(m_baseSamples, m_scratch, centroid);
    a.M44 = 1;
    const Vector3 t = centroid - Vector3::Transform(BaseCentroid, a);
    a.M41 = t.X;
    a.M42 = t.Y;
    a.M43 = t.Z;
    return a;
}

} // namespace Qor::Game::Mods
