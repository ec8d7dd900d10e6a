/*
 * Turns the solids of a description into world-space faces and the triangles that cover them.
 * FaceMaker takes one solid at a time: it checks it, works out its flags, and builds quads and
 * triangles in the solid's own frame, which Turn then places in the world. A quad becomes a set of
 * rectangles in its own 0 to 1 parameters, from which openings are subtracted before the rest is
 * split into panels. Emit is the common end of the path, where winding is settled and corners are
 * rounded. Solids are handled in list order, which fixes the face order and the group ids.
 */
#include "tools/authoring/level/LevelFaces.h"

#include "runtime/core/Exceptions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace Qor::Authoring {

double Point3::Length() const {
    return std::sqrt(Dot(*this, *this));
}

Point3 Point3::Rounded() const {
    // Adding 0 turns a negative zero into a positive one, so equal corners have equal bits.
    auto round = [](double v) { return static_cast<double>(static_cast<float>(v) + 0.0f); };
    return {round(X), round(Y), round(Z)};
}

namespace {

// The group id has to fit in the top byte of the flag word, and 0 is taken by solids without a
// group.
constexpr std::int32_t MaxGroups = 255;

// A part of a parallelogram face: the corners Origin + U u + V v for u in [U0, U1] and v in
// [V0, V1], both within 0 to 1. U x V points the way the face faces.
struct Rect {
    double U0 = 0;
    double U1 = 1;
    double V0 = 0;
    double V1 = 1;
};

// U and V are whole edges, not unit vectors, so parameter 1 reaches the far end of the edge and a
// Rect's fractions apply to a face of whatever size.
struct Quad {
    Point3 Origin;
    Point3 U;
    Point3 V;
};

// The turn of a solid about the vertical axis through its centre; exact for multiples of 90.
class Turn {
public:
    Turn(const Solid& solid) : centre_{(solid.Min.X + solid.Max.X) / 2.0, (solid.Min.Y + solid.Max.Y) / 2.0, 0} {
        const double quarterTurns = solid.Yaw / 90.0;
        // Quarter turns use table values because AxisOf compares with exact zero: the tiny
        // remainder of a computed cosine of 90 degrees would make a turned wall count as slanted,
        // and its openings would not be cut.
        if (quarterTurns == std::floor(quarterTurns)) {
            static constexpr double Cosines[4] = {1, 0, -1, 0};
            const auto quarter = static_cast<std::int64_t>(quarterTurns);
            // The remainder of a negative number is negative in C++, hence the added 4. A yaw of
            // -90 gives quarter -1 and k = 3, so the cosine is 0 and the sine is Cosines[2] = -1.
            const std::size_t k = static_cast<std::size_t>(((quarter % 4) + 4) % 4);
            cos_ = Cosines[k];
            sin_ = Cosines[(k + 3) % 4];
        } else {
            const double radians = solid.Yaw * std::numbers::pi / 180.0;
            cos_ = std::cos(radians);
            sin_ = std::sin(radians);
        }
    }

    Point3 Direction(Point3 v) const { return {cos_ * v.X - sin_ * v.Y, sin_ * v.X + cos_ * v.Y, v.Z}; }
    // The centre has z = 0 and Direction leaves z alone, so turning does not change heights.
    Point3 Position(Point3 p) const { return Direction(p - centre_) + centre_; }

private:
    Point3 centre_;
    double cos_ = 1;
    double sin_ = 0;
};

Point3 ToPoint(Vector3 v) {
    return {v.X, v.Y, v.Z};
}

// The one axis a vector lies along, or none.
std::optional<int> AxisOf(Point3 v) {
    // Stays -1 for a zero vector, which therefore has no axis, just like a vector with two or more
    // non-zero components.
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
        if (v[a] != 0) {
            if (axis >= 0) {
                return std::nullopt;
            }
            axis = a;
        }
    }
    return axis >= 0 ? std::optional<int>(axis) : std::nullopt;
}

double Component(Vector3 v, int axis) {
    return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z);
}

// The parameter range an opening covers along one edge of a face, or none.
std::optional<std::pair<double, double>> OpeningRange(const Opening& opening, const Quad& quad, Point3 edge) {
    // Requires an edge along one axis, which CutOpenings has checked; otherwise the optional would
    // be empty here.
    const int axis = *AxisOf(edge);
    double a = (Component(opening.Min, axis) - quad.Origin[axis]) / edge[axis];
    double b = (Component(opening.Max, axis) - quad.Origin[axis]) / edge[axis];
    // An edge can run towards lower coordinates after a turn. For an opening from 18 to 22, an
    // edge from 0 to 40 gives 0.45 to 0.55, while one from 40 to 0 gives 0.55 and 0.45, which
    // change places.
    if (a > b) {
        std::swap(a, b);
    }
    a = std::max(a, 0.0);
    b = std::min(b, 1.0);
    if (a >= b) {
        return std::nullopt;
    }
    return std::pair{a, b};
}

// The parts of r outside the hole (which overlaps it): below, above, left and right of it.
void Subtract(const Rect& r, const Rect& hole, std::vector<Rect>& out) {
    // The strips below and above take the full width, so the side pieces are limited to the hole's
    // height within r and no two parts overlap. A whole wall with a door hole of U 0.45 to 0.55
    // and V 0 to 0.6 leaves a strip above from V 0.6 to 1 and one piece on either side; a hole
    // covering r leaves nothing.
    const double v0 = std::max(r.V0, hole.V0);
    const double v1 = std::min(r.V1, hole.V1);
    if (hole.V0 > r.V0) {
        out.push_back({r.U0, r.U1, r.V0, hole.V0});
    }
    if (hole.V1 < r.V1) {
        out.push_back({r.U0, r.U1, hole.V1, r.V1});
    }
    if (hole.U0 > r.U0) {
        out.push_back({r.U0, hole.U0, v0, v1});
    }
    if (hole.U1 < r.U1) {
        out.push_back({hole.U1, r.U1, v0, v1});
    }
}

std::vector<Rect> CutOpenings(const Quad& quad, Point3 normal, const std::vector<Opening>& openings) {
    std::vector<Rect> rects{Rect{}};
    const std::optional<int> normalAxis = AxisOf(normal);
    if (!normalAxis || !AxisOf(quad.U) || !AxisOf(quad.V)) {
        return rects;
    }
    const double plane = quad.Origin[*normalAxis];
    for (const Opening& opening : openings) {
        // Both comparisons are strict, so an opening that ends exactly in the face's plane does
        // not cut it.
        if (!(Component(opening.Min, *normalAxis) < plane && plane < Component(opening.Max, *normalAxis))) {
            continue;
        }
        const auto u = OpeningRange(opening, quad, quad.U);
        const auto v = OpeningRange(opening, quad, quad.V);
        if (!u || !v) {
            continue;
        }
        std::vector<Rect> kept;
        // Later openings cut what earlier ones left, so overlapping openings remove their shared
        // area once. A rectangle that merely touches the hole's edge is kept whole.
        for (const Rect& r : rects) {
            const Rect hole{u->first, u->second, v->first, v->second};
            if (hole.U0 >= r.U1 || hole.U1 <= r.U0 || hole.V0 >= r.V1 || hole.V1 <= r.V0) {
                kept.push_back(r);
            } else {
                Subtract(r, hole, kept);
            }
        }
        rects = std::move(kept);
    }
    return rects;
}

class FaceMaker {
public:
    FaceMaker(const LevelDescription& description, LevelFaces& out) : description_(description), out_(out) {}

    void Add(std::size_t index, const Solid& solid) {
        // Comes before anything is stored, so a solid that fails leaves no faces behind. The
        // members set next must be in place before the Add calls below, which read them.
        Check(index, solid);
        solid_ = &solid;
        index_ = index;
        // The id moves into bits 24 to 31, so group 3 adds 0x03000000. Ids from 128 up set the
        // sign bit and make the word negative.
        flags_ = solid.Flags | (GroupOf(solid.Group) << 24);
        const Turn turn(solid);
        const Point3 lo = ToPoint(solid.Min);
        const Point3 size = ToPoint(solid.Max) - lo;
        const Point3 x{size.X, 0, 0};
        const Point3 y{0, size.Y, 0};
        const Point3 z{0, 0, size.Z};
        const bool wedge = solid.Shape == SolidShape::Wedge;
        // Each quad's U x V points out of the solid.
        if (!wedge) {
            AddQuad(BoxFace::West, turn, {lo, z, y});
        }
        AddQuad(BoxFace::East, turn, {lo + x, y, z});
        AddQuad(BoxFace::Bottom, turn, {lo, y, x});
        if (wedge) {
            // The slope's edges are x + z and y. For a size of (4, 2, 2) their cross product is
            // (-4, 0, 8), pointing up and back over the low end.
            AddQuad(BoxFace::Top, turn, {lo, x + z, y});
            AddTriangle(BoxFace::South, turn, {lo, lo + x, lo + x + z});
            AddTriangle(BoxFace::North, turn, {lo + y, lo + y + x + z, lo + y + x});
        } else {
            AddQuad(BoxFace::South, turn, {lo, x, z});
            AddQuad(BoxFace::North, turn, {lo + y, z, x});
            AddQuad(BoxFace::Top, turn, {lo + z, x, y});
        }
    }

private:
    void Check(std::size_t index, const Solid& solid) const {
        // Written as a negated "less than" so that NaN coordinates fail as well. Passing it means
        // no edge has zero length, which the divisions in StartFace and OpeningRange depend on.
        if (!(solid.Min.X < solid.Max.X && solid.Min.Y < solid.Max.Y && solid.Min.Z < solid.Max.Z)) {
            throw ArgumentException(fmt::format("Solid {} of level \"{}\" has corners that do not span a volume.",
                                                index, description_.Name));
        }
        // Covers the materials of left-out faces too, so those entries must also hold a valid
        // index.
        for (std::int32_t material : solid.Materials) {
            if (material < 0 || static_cast<std::size_t>(material) >= description_.Materials.size()) {
                throw ArgumentException(fmt::format("Solid {} of level \"{}\" names material {}, which is not one of its {}.",
                                                    index, description_.Name, material, description_.Materials.size()));
            }
        }
    }

    std::int32_t GroupOf(const std::string& name) {
        if (name.empty()) {
            return 0;
        }
        auto found = std::find(out_.Groups.begin(), out_.Groups.end(), name);
        if (found != out_.Groups.end()) {
            return static_cast<std::int32_t>(found - out_.Groups.begin()) + 1;
        }
        // Reached for new names only; with 255 groups in use, a solid can still join one of them.
        if (out_.Groups.size() >= MaxGroups) {
            throw ArgumentException(fmt::format("Level \"{}\" names more than {} groups (solid {}, group \"{}\").",
                                                description_.Name, MaxGroups, index_, name));
        }
        out_.Groups.push_back(name);
        return static_cast<std::int32_t>(out_.Groups.size());
    }

    bool Makes(BoxFace face) const { return solid_->Faces[static_cast<std::size_t>(face)]; }

    // Starts the face; an inward solid faces the other way.
    std::int32_t StartFace(BoxFace face, Point3 outward, Point3 origin) {
        const bool inward = solid_->Facing == Facing::Inward;
        // The outward vector is a cross product whose length is the face's area scale, so one
        // factor both brings it to unit length and turns it round for an inward solid.
        const Point3 normal = outward * ((inward ? -1.0 : 1.0) / outward.Length());
        out_.Faces.push_back({normal, origin, solid_->Materials[static_cast<std::size_t>(face)], flags_});
        return static_cast<std::int32_t>(out_.Faces.size()) - 1;
    }

    // a, b, c run counter-clockwise seen from outside the solid. The stored triangle runs
    // clockwise seen from the side its face faces (TriangleFacing.h), so an outward solid's
    // corners change places and an inward one's stay.
    void Emit(std::int32_t face, Point3 a, Point3 b, Point3 c) {
        if (solid_->Facing == Facing::Outward) {
            std::swap(b, c);
        }
        out_.Triangles.push_back({{a.Rounded(), b.Rounded(), c.Rounded()}, face});
    }

    void AddTriangle(BoxFace face, const Turn& turn, std::array<Point3, 3> corners) {
        if (!Makes(face)) {
            return;
        }
        for (Point3& corner : corners) {
            corner = turn.Position(corner);
        }
        // Taken from the turned corners, so it is already in world space. Wedge sides go straight
        // to Emit, neither cut by openings nor split into panels.
        const Point3 outward = Point3::Cross(corners[1] - corners[0], corners[2] - corners[0]);
        const std::int32_t index = StartFace(face, outward, corners[0]);
        Emit(index, corners[0], corners[1], corners[2]);
    }

    void AddQuad(BoxFace face, const Turn& turn, Quad local) {
        if (!Makes(face)) {
            return;
        }
        // The origin turns about the solid's centre, but the edges are directions and must not be
        // shifted by it.
        const Quad quad{turn.Position(local.Origin), turn.Direction(local.U), turn.Direction(local.V)};
        const Point3 outward = Point3::Cross(quad.U, quad.V);
        const std::int32_t index = StartFace(face, outward, quad.Origin);
        static const std::vector<Opening> None;
        const bool opens = solid_->Facing == Facing::Inward;
        // When openings remove the whole quad, this loop does nothing and the face started above
        // stays in the list without triangles.
        for (const Rect& rect : CutOpenings(quad, outward, opens ? description_.Openings : None)) {
            AddPanels(index, quad, rect);
        }
    }

    // The rectangle split into a grid of panels no larger than the panel size, two triangles each.
    void AddPanels(std::int32_t face, const Quad& quad, const Rect& rect) {
        const std::int32_t across = Divisions((rect.U1 - rect.U0) * quad.U.Length());
        const std::int32_t up = Divisions((rect.V1 - rect.V0) * quad.V.Length());
        auto corner = [&](std::int32_t i, std::int32_t j) {
            // Neighbouring panels compute a shared corner from the same i and j, so they get
            // identical values and leave no gap between them.
            const double u = rect.U0 + (rect.U1 - rect.U0) * i / across;
            const double v = rect.V0 + (rect.V1 - rect.V0) * j / up;
            return quad.Origin + quad.U * u + quad.V * v;
        };
        for (std::int32_t j = 0; j < up; ++j) {
            for (std::int32_t i = 0; i < across; ++i) {
                const Point3 a = corner(i, j);
                const Point3 b = corner(i + 1, j);
                const Point3 c = corner(i + 1, j + 1);
                const Point3 d = corner(i, j + 1);
                Emit(face, a, b, c);
                Emit(face, a, c, d);
            }
        }
    }

    std::int32_t Divisions(double length) const {
        if (description_.PanelSize <= 0) {
            return 1;
        }
        // The small allowance stops rounding noise from adding a panel: a length of 40 with size 8
        // gives 5 even if the quotient comes out slightly above, while 41 gives 6. The lower limit
        // of 1 keeps a very thin rectangle from vanishing.
        return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(length / description_.PanelSize - 1e-9)));
    }

    const LevelDescription& description_;
    LevelFaces& out_;
    const Solid* solid_ = nullptr;
    std::size_t index_ = 0;
    std::int32_t flags_ = 0;
};

} // namespace

LevelFaces MakeLevelFaces(const LevelDescription& description) {
    LevelFaces faces;
    FaceMaker maker(description, faces);
    for (std::size_t i = 0; i < description.Solids.size(); ++i) {
        maker.Add(i, description.Solids[i]);
    }
    return faces;
}

} // namespace Qor::Authoring
