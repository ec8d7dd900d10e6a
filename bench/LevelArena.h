#pragma once
// The level-shaped arena of the benchmarks: the "rooms on storeys" layout of seed 1 compiled by
// the level compiler (16 rooms on three storeys, corridors, stairs, ramps, pillars and crates;
// about 24,000 triangles and 1,800 nodes, LevelLayouts.h), compiled once per program; Large() is
// the same layout at the large size (about 37,000 triangles).
//
// Spots are points on the room floors where an object can stand; Spot(k) spreads the k-th of a
// run over all of them. Figures() gives the arena's triangle, node and plane counts for the
// benchmark's output; AddContext adds them to Google Benchmark's header.

#include "formats/geometry/Arena.h"
#include "runtime/math/Vector3.h"
#include "tools/authoring/geometry/MtoWriter.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Bench {

class LevelArena {
public:
    static const LevelArena& Get() {
        static const LevelArena level(Authoring::LevelLayouts::LevelSized(1));
        return level;
    }
    static const LevelArena& Large() {
        static const LevelArena level(Authoring::LevelLayouts::LargeSized(1));
        return level;
    }

    // The triangle, node and distinct plane counts of an arena.
    static std::string Figures(const Formats::Arena& arena) {
        std::set<std::array<float, 4>> planes;
        for (const Formats::Arena::Node& node : arena.Nodes) {
            planes.insert({node.Normal.X, node.Normal.Y, node.Normal.Z, node.D});
        }
        return fmt::format("{} triangles, {} nodes, {} planes", arena.TriangleCount(), arena.Nodes.size(), planes.size());
    }

    // Adds "arena <label>: <figures>" to the benchmark's header.
    static void AddContext(const std::string& label, const Formats::Arena& arena) {
        benchmark::AddCustomContext("arena " + label, Figures(arena));
    }

    // The compiled level's geometry block, moved by the offset (its vertices and its planes).
    Authoring::GeometryFixture Geometry(Vector3 offset = {}) const {
        Authoring::GeometryFixture geometry = Authoring::GeometryOf(*Arena);
        for (Vector3& v : geometry.Vertices) {
            v = v + offset;
        }
        for (Authoring::NodeFixture& node : geometry.Nodes) {
            node.D -= Vector3::Dot(node.Normal, offset);
        }
        return geometry;
    }

    // A point as the level description writer takes it.
    static std::array<float, 3> Point(Vector3 p) { return {p.X, p.Y, p.Z}; }

    // Runs the benchmarks chosen on the command line, the arenas' figures in the header.
    static int Run(int argc, char** argv, const std::vector<std::pair<std::string, const Formats::Arena*>>& arenas) {
        for (const auto& [label, arena] : arenas) {
            AddContext(label, *arena);
        }
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            return 1;
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

    // The k-th of a run of spots, spread evenly over all of them (a stride prime to their count).
    Vector3 Spot(std::size_t k) const {
        const std::size_t count = Layout.Spots.size();
        std::size_t stride = count / 7 + 1;
        while (std::gcd(stride, count) != 1) {
            ++stride;
        }
        return Layout.Spots[(k * stride) % count];
    }

    Authoring::LevelLayout Layout;
    std::shared_ptr<const Formats::Arena> Arena;

private:
    explicit LevelArena(const Authoring::RoomsOnStoreysOptions& size)
        : Layout(Authoring::LevelLayouts::RoomsOnStoreys(size)),
          Arena(Authoring::LevelCompiler::Compile(Layout.Description).Arena) {}
};

} // namespace Qor::Bench
