/*
 * Walks an arena's tree from node 0 and gathers what breaks its rules as text, without changing
 * the arena. Visit descends with the path of ancestors, CheckRange counts how often each triangle
 * is listed, and CheckTriangle tests it against the planes of its node and of every ancestor.
 * Unreached nodes and wrong listing counts can be told only after the walk, so Run reports them
 * last.
 */
#include "tools/authoring/level/BspCheck.h"

#include "tools/authoring/level/TriangleFacing.h"

#include <fmt/format.h>

#include <array>

namespace Qor::Authoring {
namespace {

using Node = Formats::Arena::Node;

// A step on the way down: the node passed and the child taken, which fixes the side of its plane
// where everything below must lie.
struct Ancestor {
    std::int32_t Node = 0;
    bool Front = true;
};

// Holds the arena by reference and the tallies of one run; Run moves the result out, so each check
// needs a new one.
class Checker {
public:
    explicit Checker(const Formats::Arena& arena)
        : arena_(arena), listings_(static_cast<std::size_t>(arena.TriangleCount()), 0),
          reached_(arena.Nodes.size(), false) {}

    BspCheckResult Run() {
        // Without nodes nothing is visited, and every triangle is then reported as listed 0 times.
        if (!arena_.Nodes.empty()) {
            std::vector<Ancestor> path;
            Visit(0, path);
        }
        for (std::size_t i = 0; i < reached_.size(); ++i) {
            if (!reached_[i]) {
                Fault(fmt::format("node {} is not reached from the root", i));
            }
        }
        for (std::size_t t = 0; t < listings_.size(); ++t) {
            // Both 0 and 2 or more are faults, as each triangle belongs to exactly one range of
            // one node.
            if (listings_[t] != 1) {
                Fault(fmt::format("triangle {} is listed {} times", t, listings_[t]));
            }
        }
        return std::move(result_);
    }

private:
    void Fault(std::string text) {
        // Texts stop at the limit but the count goes on, which lets Describe tell how many were
        // left out.
        if (result_.Faults.size() < BspCheckResult::MaxFaults) {
            result_.Faults.push_back(std::move(text));
        }
        ++result_.FaultCount;
    }

    // Depth first; the path holds the ancestors and the side of each that leads here.
    void Visit(std::int32_t index, std::vector<Ancestor>& path) {
        // The path has a last element here because the root, index 0, passes this test whenever
        // there are nodes.
        if (index < 0 || static_cast<std::size_t>(index) >= arena_.Nodes.size()) {
            Fault(fmt::format("node {} has a child {} outside the tree", path.back().Node, index));
            return;
        }
        // Stopping here also ends cycles: a child link back to an ancestor would otherwise recurse
        // without end. The node's triangles are not counted a second time.
        if (reached_[static_cast<std::size_t>(index)]) {
            Fault(fmt::format("node {} is reached more than once", index));
            return;
        }
        reached_[static_cast<std::size_t>(index)] = true;
        const Node& node = arena_.Nodes[static_cast<std::size_t>(index)];
        CheckRange(index, node.First, true, path);
        CheckRange(index, node.Second, false, path);
        for (const bool front : {true, false}) {
            const std::int32_t child = front ? node.Front : node.Back;
            // A negative child means an empty side and is no fault.
            if (child < 0) {
                continue;
            }
            // Must be paired with the pop below, or the second child would be tested against a
            // step that does not lead to it.
            path.push_back({index, front});
            Visit(child, path);
            path.pop_back();
        }
    }

    void CheckRange(std::int32_t index, const Formats::Arena::TriangleRange& range, bool along,
                    const std::vector<Ancestor>& path) {
        // A rejected range is not walked, so triangles listed nowhere else turn up again at the
        // end as listed 0 times.
        if (range.Count < 0 || range.Marked) {
            Fault(fmt::format("node {} has range {} ({} from {}) outside the triangles", index, along ? 0 : 1,
                              range.Count, range.Start));
            return;
        }
        for (std::int32_t t = range.Begin; t < range.End; ++t) {
            ++listings_[static_cast<std::size_t>(t)];
            CheckTriangle(index, t, along, path);
        }
    }

    void CheckTriangle(std::int32_t index, std::int32_t t, bool along, const std::vector<Ancestor>& path) {
        std::array<std::array<double, 3>, 3> p{};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto vertex = arena_.Indices[3 * static_cast<std::size_t>(t) + k];
            // Gives up on the triangle, as its geometry can't be measured. Its listing has already
            // been counted.
            if (vertex < 0 || static_cast<std::size_t>(vertex) >= arena_.Vertices.size()) {
                Fault(fmt::format("triangle {} has corner {} outside the vertices", t, vertex));
                return;
            }
            const Vector3 v = arena_.Vertices[static_cast<std::size_t>(vertex)];
            p[k] = {v.X, v.Y, v.Z};
        }
        const Node& node = arena_.Nodes[static_cast<std::size_t>(index)];
        const double worst = Extreme(node, p, true);
        const double least = Extreme(node, p, false);
        if (worst > BspCheck::Tolerance || least < -BspCheck::Tolerance) {
            // Reports the larger deviation of the two sides: distances 0, 0.3 and -0.5 give 0.5.
            Fault(fmt::format("triangle {} lies up to {} from the plane of node {}", t,
                              std::max(worst, -least), index));
        }
        const double facing = Facing(node, p);
        // Zero fails in either range; it arises when the triangle has no area or stands at right
        // angles to the node's plane.
        if (facing == 0 || (facing > 0) != along) {
            Fault(fmt::format("triangle {} of node {} faces {} its normal but is in range {}", t, index,
                              facing > 0 ? "along" : (facing < 0 ? "against" : "neither way of"), along ? 0 : 1));
        }
        for (const Ancestor& ancestor : path) {
            const Node& above = arena_.Nodes[static_cast<std::size_t>(ancestor.Node)];
            // On the front side the lowest corner decides, on the back side the highest, so one
            // corner beyond the tolerance is enough. Touching the plane is allowed.
            const bool wrong = ancestor.Front ? Extreme(above, p, false) < -BspCheck::Tolerance
                                              : Extreme(above, p, true) > BspCheck::Tolerance;
            if (wrong) {
                Fault(fmt::format("triangle {} of node {} is not on the {} side of node {}", t, index,
                                  ancestor.Front ? "front" : "back", ancestor.Node));
            }
        }
    }

    static double Distance(const Node& node, const std::array<double, 3>& p) {
        // Widened before multiplying, so the sum is not rounded to float precision.
        return static_cast<double>(node.Normal.X) * p[0] + static_cast<double>(node.Normal.Y) * p[1] +
               static_cast<double>(node.Normal.Z) * p[2] + static_cast<double>(node.D);
    }

    // The largest (or smallest) distance of the corners from the node's plane.
    static double Extreme(const Node& node, const std::array<std::array<double, 3>, 3>& p, bool largest) {
        double result = Distance(node, p[0]);
        for (std::size_t k = 1; k < 3; ++k) {
            const double s = Distance(node, p[k]);
            result = largest ? std::max(result, s) : std::min(result, s);
        }
        return result;
    }

    static double Facing(const Node& node, const std::array<std::array<double, 3>, 3>& p) {
        auto point = [](const std::array<double, 3>& v) { return Point3{v[0], v[1], v[2]}; };
        // Uses the same facing rule as the tree builder, so both agree on which winding counts as
        // along.
        const Point3 facing = TriangleFacing(point(p[0]), point(p[1]), point(p[2]));
        return Point3::Dot(facing, {node.Normal.X, node.Normal.Y, node.Normal.Z});
    }

    const Formats::Arena& arena_;
    // Per triangle, the number of ranges that listed it.
    std::vector<std::int32_t> listings_;
    std::vector<bool> reached_;
    BspCheckResult result_;
};

} // namespace

// One fault per line, and an empty text when there are none.
std::string BspCheckResult::Describe() const {
    std::string text;
    for (const std::string& fault : Faults) {
        text += fault;
        text += '\n';
    }
    if (FaultCount > static_cast<std::int64_t>(Faults.size())) {
        text += fmt::format("and {} more\n", FaultCount - static_cast<std::int64_t>(Faults.size()));
    }
    return text;
}

BspCheckResult BspCheck::Check(const Formats::Arena& arena) {
    return Checker(arena).Run();
}

} // namespace Qor::Authoring
