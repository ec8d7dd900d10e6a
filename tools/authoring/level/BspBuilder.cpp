/*
 * Builds the tree in two stages: each face is first given an id in a table of shared planes, then
 * the triangles, tagged with those ids, are divided recursively. BuildNode asks ChoosePlane for a
 * plane, sorts the pieces with Classify, cuts the crossing ones with Split and Fan, and stores
 * those in the plane before it descends. The plane table must be complete before the recursion,
 * which refers into it and sizes its stamps by it. All pieces of the chosen plane stay at the
 * node, so each level has at least one plane fewer and the recursion ends.
 */
#include "tools/authoring/level/BspBuilder.h"

#include "tools/authoring/level/TriangleFacing.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace Qor::Authoring {
namespace {

// Planes tried per node, and triangles they are scored over; both spread evenly over the node.
constexpr std::size_t MaxCandidates = 32;
// With 32 candidates this limits a node to 65,536 classifications, however many triangles it
// holds.
constexpr std::size_t MaxSample = 2048;
// One cut costs as much as an imbalance of eight triangles. A plane with 10 in front, 4 behind and
// 1 cut scores 6 + 8 = 14 and loses to one with 12 against 0 and no cut, which scores 12.
constexpr std::int64_t CutWeight = 8;
// A cut part whose corners, rounded to floats, span less than this (or turn over) is dropped.
constexpr double SmallestArea = 1e-10;

// Passing through float gives the value a float field can hold, and adding positive zero turns -0
// into +0.
double Round(double v) {
    return static_cast<double>(static_cast<float>(v) + 0.0f);
}

struct Plane {
    Point3 Normal;
    double D = 0;

    // Signed: positive on the side the normal points to. With normal (0, 0, 1) and D = -16, a
    // point at z = 20 gives 4.
    double Distance(Point3 p) const { return Point3::Dot(Normal, p) + D; }
};

// A triangle on its way down the tree. Parts cut from it inherit the plane id, direction and face,
// so rounding of their corners can't move them to another plane.
struct Piece {
    std::array<Point3, 3> Corners;
    std::int32_t Plane = 0;
    // True when the piece faces along its plane's stored normal.
    bool Along = true;
    // Index of the source face, whose normal Fan needs to judge the parts after a cut.
    std::int32_t Face = 0;
};

enum class Side { Front, Back, On, Crossing };

// Serves one build, since Build moves the tree out. The faces are held by reference and must
// outlive it.
class Builder {
public:
    explicit Builder(const LevelFaces& faces) : faces_(faces) {}

    BuiltTree Build() {
        std::vector<Piece> pieces;
        pieces.reserve(faces_.Triangles.size());
        std::vector<std::pair<std::int32_t, bool>> facePlanes;
        facePlanes.reserve(faces_.Faces.size());
        for (const LevelFace& face : faces_.Faces) {
            facePlanes.push_back(PlaneOf(face));
        }
        for (const FaceTriangle& triangle : faces_.Triangles) {
            const auto [plane, along] = facePlanes[static_cast<std::size_t>(triangle.Face)];
            pieces.push_back({triangle.Corners, plane, along, triangle.Face});
        }
        // Sized only now, when every plane has its id; ChoosePlane indexes it by plane.
        stamps_.assign(planes_.size(), 0);
        BuildNode(std::move(pieces));
        return std::move(tree_);
    }

private:
    // The face's plane in the table, its normal turned so that its first non-zero part is
    // positive, and whether the face faces along that normal. Rounded to floats as stored.
    std::pair<std::int32_t, bool> PlaneOf(const LevelFace& face) {
        Point3 normal = face.Normal.Rounded();
        const bool along = normal.X > 0 || (normal.X == 0 && (normal.Y > 0 || (normal.Y == 0 && normal.Z > 0)));
        if (!along) {
            normal = normal * -1.0;
        }
        normal = normal.Rounded();
        // D is computed from the rounded normal and origin, so that it belongs to the plane as
        // stored.
        const Plane plane{normal, Round(-Point3::Dot(normal, face.Origin.Rounded()))};
        const std::array<double, 4> key{plane.Normal.X, plane.Normal.Y, plane.Normal.Z, plane.D};
        // Ids are shared on exact equality. A face pointing down at z = 16 is turned to normal (0,
        // 0, 1) with D = -16 and shares the id of an upward face there, with along telling them
        // apart. Nearly equal planes keep separate ids.
        auto [found, added] = planeIds_.try_emplace(key, static_cast<std::int32_t>(planes_.size()));
        if (added) {
            planes_.push_back(plane);
        }
        return {found->second, along};
    }

    // Returns the node's index, or -1 for an empty list, which is how a missing child is recorded.
    std::int32_t BuildNode(std::vector<Piece> pieces) {
        if (pieces.empty()) {
            return -1;
        }
        const std::int32_t planeId = ChoosePlane(pieces);
        const Plane& plane = planes_[static_cast<std::size_t>(planeId)];
        // The node's normal is the way the first of its triangles faces.
        bool flipped = false;
        for (const Piece& piece : pieces) {
            if (piece.Plane == planeId) {
                flipped = !piece.Along;
                break;
            }
        }
        const auto index = static_cast<std::int32_t>(tree_.Nodes.size());
        BuiltNode node;
        // Normal and D are negated together: the plane stays the same and only its sides swap.
        node.Normal = flipped ? plane.Normal * -1.0 : plane.Normal;
        node.D = flipped ? -plane.D : plane.D;

        std::vector<Piece> front;
        std::vector<Piece> back;
        std::vector<Piece> along;
        std::vector<Piece> against;
        for (const Piece& piece : pieces) {
            std::array<double, 3> s{};
            // Pieces of the chosen plane are recognised by id, without measuring. Otherwise a
            // rounded corner beyond the tolerance could send one to a child, where the same plane
            // would come up again.
            const Side side = piece.Plane == planeId ? Side::On : Classify(piece, plane, s);
            switch (side) {
            case Side::On:
                (FacesAlong(piece, node.Normal) ? along : against).push_back(piece);
                break;
            // Sides were measured against the table's plane, so for a flipped node the two lists
            // swap.
            case Side::Front:
                (flipped ? back : front).push_back(piece);
                break;
            case Side::Back:
                (flipped ? front : back).push_back(piece);
                break;
            case Side::Crossing:
                Split(piece, s, flipped ? back : front, flipped ? front : back);
                break;
            }
        }
        // Releases the input before descending; otherwise every ancestor would hold its full list
        // during the recursion.
        pieces = {};
        node.FirstStart = Store(along);
        node.FirstCount = static_cast<std::int32_t>(along.size());
        node.SecondStart = Store(against);
        node.SecondCount = static_cast<std::int32_t>(against.size());
        // Added before the children, which gives pre-order and puts the root at index 0. The child
        // links are filled in afterwards.
        tree_.Nodes.push_back(node);
        const std::int32_t frontChild = BuildNode(std::move(front));
        const std::int32_t backChild = BuildNode(std::move(back));
        // Reached by index because the recursion may have reallocated the nodes.
        tree_.Nodes[static_cast<std::size_t>(index)].Front = frontChild;
        tree_.Nodes[static_cast<std::size_t>(index)].Back = backChild;
        return index;
    }

    static bool FacesAlong(const Piece& piece, Point3 normal) {
        // Taken from the corners and not from the piece's own flag, since a piece of another plane
        // can also lie within the tolerance of this one.
        return Point3::Dot(TriangleFacing(piece.Corners), normal) > 0;
    }

    std::int32_t Store(const std::vector<Piece>& pieces) {
        const auto start = static_cast<std::int32_t>(tree_.Triangles.size());
        for (const Piece& piece : pieces) {
            tree_.Triangles.push_back({piece.Corners, piece.Face});
        }
        return start;
    }

    // Fills all three distances, which Split needs later. Distances 3, 0 and 0 give Front, while
    // 3, 0 and -2 give Crossing.
    static Side Classify(const Piece& piece, const Plane& plane, std::array<double, 3>& s) {
        bool anyFront = false;
        bool anyBack = false;
        for (std::size_t k = 0; k < 3; ++k) {
            s[k] = plane.Distance(piece.Corners[k]);
            anyFront = anyFront || s[k] > PlaneTolerance;
            anyBack = anyBack || s[k] < -PlaneTolerance;
        }
        if (anyFront && anyBack) {
            return Side::Crossing;
        }
        return anyFront ? Side::Front : (anyBack ? Side::Back : Side::On);
    }

    // Scores the node's distinct planes (spread evenly when there are many) over a spread sample
    // of its triangles.
    std::int32_t ChoosePlane(const std::vector<Piece>& pieces) {
        // A new epoch makes all earlier stamps stale without clearing the table. The first is 1,
        // so it differs from the initial zeros.
        ++epoch_;
        std::vector<std::int32_t> distinct;
        for (const Piece& piece : pieces) {
            std::uint32_t& stamp = stamps_[static_cast<std::size_t>(piece.Plane)];
            if (stamp != epoch_) {
                stamp = epoch_;
                distinct.push_back(piece.Plane);
            }
        }
        if (distinct.size() == 1) {
            return distinct.front();
        }
        const std::size_t candidates = std::min(distinct.size(), MaxCandidates);
        const std::size_t sample = std::min(pieces.size(), MaxSample);
        std::int32_t best = distinct.front();
        std::int64_t bestScore = INT64_MAX;
        for (std::size_t c = 0; c < candidates; ++c) {
            // With 100 planes and 32 candidates this picks 0, 3, 6 and so on up to 96; with 32
            // planes or fewer it takes each one.
            const std::int32_t planeId = distinct[c * distinct.size() / candidates];
            const Plane& plane = planes_[static_cast<std::size_t>(planeId)];
            std::int64_t front = 0;
            std::int64_t back = 0;
            std::int64_t cuts = 0;
            for (std::size_t i = 0; i < sample; ++i) {
                const Piece& piece = pieces[i * pieces.size() / sample];
                // These would stay at the node, so they count towards neither side.
                if (piece.Plane == planeId) {
                    continue;
                }
                std::array<double, 3> s{};
                switch (Classify(piece, plane, s)) {
                case Side::Front:
                    ++front;
                    break;
                case Side::Back:
                    ++back;
                    break;
                case Side::Crossing:
                    ++cuts;
                    break;
                case Side::On:
                    break;
                }
            }
            const std::int64_t score = std::llabs(front - back) + CutWeight * cuts;
            if (score < bestScore) {
                bestScore = score;
                best = planeId;
            }
        }
        return best;
    }

    // Clips the piece into its parts on the plane's front and back (corners in the plane go to
    // both), each part fanned into triangles. The corners are walked counter-clockwise seen from
    // the side the piece faces (0, 2, 1), and the fan turns each part clockwise again.
    void Split(const Piece& piece, const std::array<double, 3>& s, std::vector<Piece>& front,
               std::vector<Piece>& back) const {
        static constexpr std::array<std::size_t, 3> Walk{0, 2, 1};
        std::vector<Point3> frontPart;
        std::vector<Point3> backPart;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t i = Walk[k];
            const std::size_t j = Walk[(k + 1) % 3];
            const Point3 p = piece.Corners[i];
            if (s[i] >= -PlaneTolerance) {
                frontPart.push_back(p);
            }
            if (s[i] <= PlaneTolerance) {
                backPart.push_back(p);
            }
            // A crossing point is added only when both ends are clear of the plane; a corner
            // within the tolerance already went to both parts and would be doubled. Distances 3
            // and -1 put the point 3 / 4 of the way along the edge. Both parts receive the same
            // rounded point, so they meet without a gap.
            if ((s[i] > PlaneTolerance && s[j] < -PlaneTolerance) || (s[i] < -PlaneTolerance && s[j] > PlaneTolerance)) {
                const Point3 crossing = (p + (piece.Corners[j] - p) * (s[i] / (s[i] - s[j]))).Rounded();
                frontPart.push_back(crossing);
                backPart.push_back(crossing);
            }
        }
        Fan(piece, frontPart, front);
        Fan(piece, backPart, back);
    }

    // The part runs counter-clockwise seen from the side it faces; each triangle of the fan is
    // stored clockwise.
    void Fan(const Piece& piece, const std::vector<Point3>& part, std::vector<Piece>& out) const {
        const Point3 normal = faces_.Faces[static_cast<std::size_t>(piece.Face)].Normal;
        // A part with fewer than three corners yields nothing. Four corners give (0, 2, 1) and (0,
        // 3, 2).
        for (std::size_t k = 1; k + 1 < part.size(); ++k) {
            const std::array<Point3, 3> corners{part[0], part[k + 1], part[k]};
            if (Point3::Dot(TriangleFacing(corners), normal) > SmallestArea) {
                out.push_back({corners, piece.Plane, piece.Along, piece.Face});
            }
        }
    }

    const LevelFaces& faces_;
    std::vector<Plane> planes_;
    std::map<std::array<double, 4>, std::int32_t> planeIds_;
    // Per plane id, the epoch in which ChoosePlane last met it.
    std::vector<std::uint32_t> stamps_;
    std::uint32_t epoch_ = 0;
    BuiltTree tree_;
};

} // namespace

BuiltTree BuildBsp(const LevelFaces& faces) {
    return Builder(faces).Build();
}

} // namespace Qor::Authoring
