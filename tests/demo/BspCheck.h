/*
 * Walks an arena's node tree from node 0 and collects what is wrong as text, so an empty list
 * means that the arena passed. Visit descends with the path of ancestors and the side taken at
 * each; CheckRange tests a node's triangles against that path and counts them. Faults reads the
 * counts after the walk, since a missing or repeated triangle shows only then.
 */
#pragma once
// The collision tree check of a compiled arena: every triangle lies in its node's plane, on the
// side of every ancestor's plane that leads to it, is listed exactly once, and in the range its
// facing asks for (range 0 facing along the node's normal, range 1 against it; a triangle faces
// the side cross(c - a, b - a) points at). Returns the faults found, at most a few of each kind.

#include "formats/geometry/Arena.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

namespace Qor::Tests {

class BspCheck {
public:
    static std::vector<std::string> Faults(const Formats::Arena& arena) {
        BspCheck check(arena);
        // With no nodes the walk is skipped, and the loop below reports the arena's triangles as
        // listed 0 times.
        if (!arena.Nodes.empty()) {
            check.Visit(0, {});
        }
        for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
            if (check.m_listed[static_cast<std::size_t>(t)] != 1) {
                check.Fault(fmt::format("triangle {} is listed {} times", t, check.m_listed[static_cast<std::size_t>(t)]));
            }
        }
        return check.m_faults;
    }

private:
    // Tolerance for rounding, in the units of Distance, which is a true length only where the
    // node's normal has length 1.
    static constexpr float OnPlane = 1e-4f;
    // Caps the whole list, whatever the kind of fault; later ones are dropped.
    static constexpr std::size_t FaultsShown = 12;

    // One step of the path: an ancestor, and whether its front child was taken.
    struct Side {
        std::int32_t Node;
        bool Front;
    };

    explicit BspCheck(const Formats::Arena& arena)
        : m_arena(arena), m_listed(static_cast<std::size_t>(arena.TriangleCount()), 0) {}

    void Fault(std::string text) {
        if (m_faults.size() < FaultsShown) {
            m_faults.push_back(std::move(text));
        }
    }

    Vector3 Corner(std::int32_t t, std::int32_t k) const {
        return m_arena.Vertices[static_cast<std::size_t>(m_arena.Indices[static_cast<std::size_t>(t * 3 + k)])];
    }

    float Distance(const Formats::Arena::Node& node, Vector3 p) const { return Vector3::Dot(node.Normal, p) + node.D; }

    void CheckRange(std::int32_t index, const Formats::Arena::TriangleRange& range, bool along,
                    const std::vector<Side>& path) {
        const auto& node = m_arena.Nodes[static_cast<std::size_t>(index)];
        if (range.Marked) {
            Fault(fmt::format("node {} has a range outside the triangles", index));
        }
        for (std::int32_t t = range.Begin; t < range.End; ++t) {
            ++m_listed[static_cast<std::size_t>(t)];
            const Vector3 a = Corner(t, 0), b = Corner(t, 1), c = Corner(t, 2);
            for (const Vector3& p : {a, b, c}) {
                if (std::abs(Distance(node, p)) > OnPlane) {
                    Fault(fmt::format("triangle {} is {} off the plane of node {}", t, Distance(node, p), index));
                }
                for (const Side& side : path) {
                    const float d = Distance(m_arena.Nodes[static_cast<std::size_t>(side.Node)], p);
                    // A corner in the ancestor's plane passes on either side: a distance of
                    // -0.00005 is above -0.0001 and below 0.0001.
                    if (side.Front ? d < -OnPlane : d > OnPlane) {
                        Fault(fmt::format("triangle {} of node {} is on the wrong side of node {}", t, index, side.Node));
                    }
                }
            }
            // For a (0,0,0), b (1,0,0), c (0,1,0) the cross product is (0,0,-1), so under a normal
            // of (0,0,1) the triangle belongs in range 1. One without area gives 0 and counts as
            // range 1 too.
            const bool facesAlong = Vector3::Dot(Vector3::Cross(c - a, b - a), node.Normal) > 0;
            if (facesAlong != along) {
                Fault(fmt::format("triangle {} of node {} is in range {} but faces the other way", t, index, along ? 0 : 1));
            }
        }
    }

    void Visit(std::int32_t index, std::vector<Side> path) {
        // More visits than nodes proves a repeat; stopping here also ends the recursion when
        // children form a cycle.
        if (++m_visits > static_cast<std::int32_t>(m_arena.Nodes.size())) {
            Fault("the tree visits a node twice");
            return;
        }
        const auto& node = m_arena.Nodes[static_cast<std::size_t>(index)];
        CheckRange(index, node.First, true, path);
        CheckRange(index, node.Second, false, path);
        if (node.FrontChild() >= 0) {
            path.push_back({index, true});
            Visit(node.FrontChild(), path);
            // The back child must not inherit the front step. The second push needs no pop,
            // because path is this call's own copy.
            path.pop_back();
        }
        if (node.BackChild() >= 0) {
            path.push_back({index, false});
            Visit(node.BackChild(), path);
        }
    }

    const Formats::Arena& m_arena;
    std::vector<std::int32_t> m_listed;
    std::vector<std::string> m_faults;
    std::int32_t m_visits = 0;
};

} // namespace Qor::Tests
