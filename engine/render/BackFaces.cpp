#include "engine/render/BackFaces.h"

#include <algorithm>
#include <cmath>

namespace Qor::Engine::Render {
namespace {

struct Projected {
    float X, Y, W;
};

Projected Project(const Qor::Matrix4x4& m, Qor::Vector3 p) {
    return {p.X * m.M11 + p.Y * m.M21 + p.Z * m.M31 + m.M41, p.X * m.M12 + p.Y * m.M22 + p.Z * m.M32 + m.M42,
            p.X * m.M14 + p.Y * m.M24 + p.Z * m.M34 + m.M44};
}

float Determinant(Qor::Vector3 a, Qor::Vector3 b, Qor::Vector3 c) {
    return Qor::Vector3::Dot(a, Qor::Vector3::Cross(b, c));
}

float Sign(float value) {
    return value > 0 ? 1.0f : value < 0 ? -1.0f : 0.0f;
}

// Any unit direction at right angles to the unit direction d.
Qor::Vector3 Perpendicular(Qor::Vector3 d) {
    const Qor::Vector3 other = std::abs(d.X) < 0.9f ? Qor::Vector3{1, 0, 0} : Qor::Vector3{0, 1, 0};
    return Qor::Vector3::Normalize(Qor::Vector3::Cross(d, other));
}

Qor::Vector3 Corner(const DrawChunk& chunk, int corner) {
    return {(corner & 1) ? chunk.Max.X : chunk.Min.X, (corner & 2) ? chunk.Max.Y : chunk.Min.Y,
            (corner & 4) ? chunk.Max.Z : chunk.Min.Z};
}

} // namespace

float ScreenWinding(const Qor::Matrix4x4& transform, Qor::Vector3 a, Qor::Vector3 b, Qor::Vector3 c) {
    const Projected pa = Project(transform, a);
    const Projected pb = Project(transform, b);
    const Projected pc = Project(transform, c);
    if (!(pa.W > 0 && pb.W > 0 && pc.W > 0)) {
        return 0;
    }
    const float ax = pa.X / pa.W, ay = pa.Y / pa.W;
    const float bx = pb.X / pb.W, by = pb.Y / pb.W;
    const float cx = pc.X / pc.W, cy = pc.Y / pc.W;
    return Sign((bx - ax) * (cy - ay) - (by - ay) * (cx - ax));
}

BackFaceTest::BackFaceTest(const Qor::Matrix4x4& transform) {
    // The camera point is the one that x, y and w all carry to 0.
    const Qor::Vector3 rowX{transform.M11, transform.M21, transform.M31};
    const Qor::Vector3 rowY{transform.M12, transform.M22, transform.M32};
    const Qor::Vector3 rowW{transform.M14, transform.M24, transform.M34};
    const Qor::Vector3 right{-transform.M41, -transform.M42, -transform.M44};
    const float det = Determinant(rowX, rowY, rowW);
    const float scale = rowX.Length() * rowY.Length() * rowW.Length();
    if (!(std::abs(det) > 1e-6f * scale) || !std::isfinite(det)) {
        return;
    }
    // Cramer's rule on the rows.
    const Qor::Vector3 columnX{rowX.X, rowY.X, rowW.X};
    const Qor::Vector3 columnY{rowX.Y, rowY.Y, rowW.Y};
    const Qor::Vector3 columnZ{rowX.Z, rowY.Z, rowW.Z};
    m_camera = {Determinant(right, columnY, columnZ) / det, Determinant(columnX, right, columnZ) / det,
                Determinant(columnX, columnY, right) / det};
    if (!std::isfinite(m_camera.X) || !std::isfinite(m_camera.Y) || !std::isfinite(m_camera.Z)) {
        return;
    }
    // A small triangle straight ahead, where w grows, tells which side of a plane the camera
    // sees the culled winding from.
    const Qor::Vector3 ahead = Qor::Vector3::Normalize(rowW);
    const Qor::Vector3 across = Perpendicular(ahead);
    const Qor::Vector3 up = Qor::Vector3::Cross(ahead, across);
    const Qor::Vector3 a = m_camera + ahead;
    const Qor::Vector3 b = a + across * 0.25f;
    const Qor::Vector3 c = a + up * 0.25f;
    const float winding = ScreenWinding(transform, a, b, c);
    const float side = Sign(Qor::Vector3::Dot(Qor::Vector3::Cross(b - a, c - a), m_camera - a));
    if (winding == 0 || side == 0) {
        return;
    }
    m_awaySide = winding == CulledWinding ? side : -side;
    m_hasCamera = true;
}

bool BackFaceTest::TriangleFacesAway(Qor::Vector3 a, Qor::Vector3 b, Qor::Vector3 c) const {
    if (!m_hasCamera) {
        return false;
    }
    return m_awaySide * Qor::Vector3::Dot(Qor::Vector3::Cross(b - a, c - a), m_camera - a) > 0;
}

bool BackFaceTest::FacesAway(const DrawChunk& chunk) const {
    if (!m_hasCamera || !(chunk.NormalSpread < 1)) {
        return false;
    }
    // Each face direction n lies within the spread's angle of the axis; with v = camera - p for
    // a point p of the chunk's box and d = toward . v <= 0, toward . v' <= cos * d + sin * |v|
    // for every such direction, toward being the direction the faces would need to see the camera.
    const Qor::Vector3 toward = chunk.Normal * -m_awaySide;
    const float sine = chunk.NormalSpread;
    const float cosine = std::sqrt(std::max(0.0f, 1 - sine * sine));
    float nearest = -INFINITY; // the largest toward . v over the box
    float farthest = 0;        // the largest |v| over the box
    for (int corner = 0; corner < 8; ++corner) {
        const Qor::Vector3 v = m_camera - Corner(chunk, corner);
        nearest = std::max(nearest, Qor::Vector3::Dot(toward, v));
        farthest = std::max(farthest, v.Length());
    }
    if (!(nearest < 0)) {
        return false;
    }
    // Only clearly away counts.
    return cosine * nearest + sine * farthest < -1e-4f * (1 + farthest);
}

} // namespace Qor::Engine::Render
