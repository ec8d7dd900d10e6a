/*
 * Turns a triangle soup into nodes, triangles and shared vertices by recursion. Build picks a
 * plane with ChoosePlane, sorts the triangles with Classify, cuts the crossing ones with Split,
 * stores the coplanar ones through Emit and then builds the front and back lists. All levels of
 * the recursion append to one Geometry and refer to each other by index, so the order of appending
 * fixes the file's layout. Reaching an index limit throws and abandons the whole build.
 */
#include "tools/demo/DemoBsp.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>

namespace Qor::Demo {
namespace {

// Corners this close to a plane count as lying on it, so rounding does not cause needless cuts.
constexpr float OnPlane = 1e-4f;
constexpr std::size_t CandidatePlanes = 24;
constexpr std::size_t ScoredTriangles = 3000;
constexpr std::int32_t CutWeight = 8;
constexpr float SliverArea = 1e-6f;
// The largest value a signed 16-bit index holds; negative values are left for -1, which means no
// child.
constexpr std::size_t MaxIndex = 32767;

// Distance is positive on the side the normal points to, and a true length only while Normal has
// length 1.
struct Plane {
    Vector3 Normal;
    float D = 0;
    float Distance(Vector3 p) const { return Vector3::Dot(Normal, p) + D; }
};

// Not normalised: its length is twice the triangle's area, which AppendFan relies on, while Build
// needs only its direction.
Vector3 FacingOf(const SoupTriangle& t) {
    return Vector3::Cross(t.Corners[1] - t.Corners[0], t.Corners[2] - t.Corners[0]);
}

// The triangle's plane, its normal turned so that its first non-zero component is positive, so
// that triangles facing each other on one plane share it.
Plane PlaneOf(const SoupTriangle& t) {
    Vector3 n = Vector3::Normalize(FacingOf(t));
    // The first component clear of rounding noise decides the sign, so (0, -1, 0) becomes (0, 1,
    // 0) and a floor and a ceiling at one height give the same plane.
    const float lead = std::abs(n.X) > 1e-6f ? n.X : std::abs(n.Y) > 1e-6f ? n.Y : n.Z;
    if (lead < 0) {
        n = n * -1.0f;
    }
    // Axis planes are kept exact.
    for (float* c : {&n.X, &n.Y, &n.Z}) {
        if (std::abs(*c) < 1e-6f) {
            *c = 0;
        } else if (std::abs(std::abs(*c) - 1) < 1e-6f) {
            *c = *c > 0 ? 1.0f : -1.0f;
        }
    }
    // Worked out after the normal has been tidied, so that the plane still passes through the
    // first corner.
    return {n, -Vector3::Dot(n, t.Corners[0])};
}

enum class Side { On, Front, Back, Across };

// Corners within the tolerance count for neither side: distances 0, 0 and 2 give Front, while 0.5,
// 0 and -0.5 give Across. A triangle that merely touches the plane is therefore not cut.
Side Classify(const Plane& plane, const SoupTriangle& t) {
    bool front = false;
    bool back = false;
    for (const Vector3& p : t.Corners) {
        const float d = plane.Distance(p);
        front = front || d > OnPlane;
        back = back || d < -OnPlane;
    }
    return front && back ? Side::Across : front ? Side::Front : back ? Side::Back : Side::On;
}

struct Corner {
    Vector3 Point;
    float U = 0, V = 0;
};

// The corners of the polygon on one side of the plane (sign +1 front, -1 back).
std::vector<Corner> Clip(const std::vector<Corner>& polygon, const Plane& plane, float sign) {
    std::vector<Corner> kept;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Corner& a = polygon[i];
        const Corner& b = polygon[(i + 1) % polygon.size()];
        const float da = sign * plane.Distance(a.Point);
        const float db = sign * plane.Distance(b.Point);
        // A corner exactly on the plane is kept for both sides; the strict tests below then add no
        // second point there.
        if (da >= 0) {
            kept.push_back(a);
        }
        if ((da > 0 && db < 0) || (da < 0 && db > 0)) {
            // With distances 3 and -1 the cut lies at 3 / 4 of the edge. Turning the sign flips
            // both distances and leaves t the same, so both halves get exactly the same point and
            // VertexOf can share it.
            const float t = da / (da - db);
            kept.push_back({a.Point + (b.Point - a.Point) * t, a.U + (b.U - a.U) * t, a.V + (b.V - a.V) * t});
        }
    }
    return kept;
}

// Fans the polygon out from its first corner, keeping its winding. A cut triangle leaves three or
// four corners on a side, so at most two triangles; fewer than three corners add nothing. Material
// and flags come from the source.
void AppendFan(const std::vector<Corner>& polygon, const SoupTriangle& source, std::vector<SoupTriangle>& out) {
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
        SoupTriangle t = source;
        const Corner* corners[3] = {&polygon[0], &polygon[i], &polygon[i + 1]};
        for (std::size_t k = 0; k < 3; ++k) {
            t.Corners[k] = corners[k]->Point;
            t.Uv[k * 2] = corners[k]->U;
            t.Uv[k * 2 + 1] = corners[k]->V;
        }
        // Slivers are dropped, as their direction is too uncertain to give a plane.
        if (FacingOf(t).Length() / 2 > SliverArea) {
            out.push_back(t);
        }
    }
}

void Split(const SoupTriangle& t, const Plane& plane, std::vector<SoupTriangle>& front, std::vector<SoupTriangle>& back) {
    std::vector<Corner> polygon;
    for (std::size_t k = 0; k < 3; ++k) {
        polygon.push_back({t.Corners[k], t.Uv[k * 2], t.Uv[k * 2 + 1]});
    }
    AppendFan(Clip(polygon, plane, 1), t, front);
    AppendFan(Clip(polygon, plane, -1), t, back);
}

class TreeBuilder {
public:
    GeometryFixture Geometry;

    // Returns the index of the subtree's root, or -1 for an empty list, which ends the recursion.
    std::int16_t Build(std::vector<SoupTriangle> triangles) {
        if (triangles.empty()) {
            return -1;
        }
        const Plane plane = ChoosePlane(triangles);
        std::vector<SoupTriangle> along, against, front, back;
        for (const SoupTriangle& t : triangles) {
            switch (Classify(plane, t)) {
            case Side::On:
                (Vector3::Dot(FacingOf(t), plane.Normal) > 0 ? along : against).push_back(t);
                break;
            case Side::Front:
                front.push_back(t);
                break;
            case Side::Back:
                back.push_back(t);
                break;
            case Side::Across:
                Split(t, plane, front, back);
                break;
            }
        }
        // Frees this list before going deeper; otherwise every open level of the recursion would
        // hold on to its own.
        triangles.clear();
        triangles.shrink_to_fit();
        const std::size_t index = Geometry.Nodes.size();
        if (index >= MaxIndex) {
            throw std::runtime_error("The arena needs more collision nodes than an arena file can hold");
        }
        NodeFixture node;
        node.Normal = plane.Normal;
        node.D = plane.D;
        // Both ranges are emitted before the children are built, so each is one unbroken run.
        // Emit's limit also keeps the counts within 16 bits.
        node.FirstStart = Emit(along);
        node.FirstCount = static_cast<std::uint16_t>(along.size());
        node.SecondStart = Emit(against);
        node.SecondCount = static_cast<std::uint16_t>(against.size());
        // Added before its children so that it gets the index taken above and the root is node 0.
        Geometry.Nodes.push_back(node);
        const std::int16_t frontChild = Build(std::move(front));
        const std::int16_t backChild = Build(std::move(back));
        // Reached by index again because building the children may move the Nodes vector, which
        // would leave a reference dangling.
        Geometry.Nodes[index].Front = frontChild;
        Geometry.Nodes[index].Back = backChild;
        return static_cast<std::int16_t>(index);
    }

private:
    static Plane ChoosePlane(const std::vector<SoupTriangle>& triangles) {
        // Steps through the list instead of trying every triangle. Integer division makes 24 a
        // rough figure: 240 triangles give step 10 and 24 candidates, 47 give step 1 and 47
        // candidates.
        const std::size_t step = std::max<std::size_t>(1, triangles.size() / CandidatePlanes);
        const std::size_t scoreStep = std::max<std::size_t>(1, triangles.size() / ScoredTriangles);
        Plane best = PlaneOf(triangles.front());
        std::int64_t bestScore = std::numeric_limits<std::int64_t>::max();
        for (std::size_t c = 0; c < triangles.size(); c += step) {
            const Plane candidate = PlaneOf(triangles[c]);
            std::int64_t front = 0, back = 0, cuts = 0;
            for (std::size_t i = 0; i < triangles.size(); i += scoreStep) {
                switch (Classify(candidate, triangles[i])) {
                case Side::Front: ++front; break;
                case Side::Back: ++back; break;
                case Side::Across: ++cuts; break;
                case Side::On: break;
                }
            }
            // With 10 in front, 4 behind and 2 cuts the score is 6 + 16 = 22, worse than 20 on one
            // side and no cuts. Ties keep the earlier candidate, so the same soup gives the same
            // tree.
            const std::int64_t score = std::abs(front - back) + CutWeight * cuts;
            if (score < bestScore) {
                bestScore = score;
                best = candidate;
            }
        }
        return best;
    }

    std::int16_t Emit(const std::vector<SoupTriangle>& triangles) {
        const std::size_t start = Geometry.Triangles.size();
        // Checked for the whole list before any of it is added.
        if (start + triangles.size() > MaxIndex) {
            throw std::runtime_error(fmt::format("The arena needs more than {} triangles", MaxIndex));
        }
        // Stored the other way round: the game sees a triangle from the side cross(c - a, b - a)
        // points at.
        for (const SoupTriangle& t : triangles) {
            TriangleFixture out;
            out.A = VertexOf(t.Corners[0]);
            out.B = VertexOf(t.Corners[2]);
            out.C = VertexOf(t.Corners[1]);
            out.Material = t.Material;
            // The texture pairs follow their corners in the order 0, 2, 1; swapping only the
            // corners would skew the texture.
            out.Uv = {t.Uv[0], t.Uv[1], t.Uv[4], t.Uv[5], t.Uv[2], t.Uv[3]};
            out.Trailer = t.Flags;
            Geometry.Triangles.push_back(out);
        }
        return static_cast<std::int16_t>(triangles.empty() ? 0 : start);
    }

    // Corners are matched by their exact bits, so nearly equal ones stay separate, and so do 0 and
    // -0. The copy needs Vector3 to begin with its three floats.
    std::int16_t VertexOf(Vector3 p) {
        std::array<std::uint32_t, 3> key{};
        std::memcpy(key.data(), &p, sizeof(key));
        const auto found = m_vertices.find(key);
        if (found != m_vertices.end()) {
            return found->second;
        }
        if (Geometry.Vertices.size() >= MaxIndex) {
            throw std::runtime_error(fmt::format("The arena needs more than {} vertices", MaxIndex));
        }
        const auto index = static_cast<std::int16_t>(Geometry.Vertices.size());
        Geometry.Vertices.push_back(p);
        m_vertices.emplace(key, index);
        return index;
    }

    std::map<std::array<std::uint32_t, 3>, std::int16_t> m_vertices;
};

} // namespace

// Build works on its own copy of the soup. An empty soup gives no nodes, and the triangles'
// material numbers are not checked against the list.
GeometryFixture BuildArenaGeometry(const std::vector<SoupTriangle>& soup, std::vector<std::string> materials) {
    TreeBuilder builder;
    builder.Build(soup);
    builder.Geometry.Materials = std::move(materials);
    return builder.Geometry;
}

} // namespace Qor::Demo
