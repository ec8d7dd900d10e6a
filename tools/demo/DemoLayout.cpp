#include "tools/demo/DemoLayout.h"

#include "tools/demo/DemoMaterials.h"

#include <algorithm>
#include <cmath>

namespace Qor::Demo {
namespace {

constexpr float RoomSize = 48;
constexpr float RoomHeight = 24;
constexpr float StoreyHeight = 32;
constexpr float ColumnGap = 16;
constexpr float DoorLow = 18, DoorHigh = 30, DoorHeight = 16;
constexpr float StepRise = 2, StepTread = 2.5f;
constexpr float TexelsPerUnit = 4;
constexpr float YardWall = 12;

// A rectangle in a face's own coordinates.
struct Rect {
    float U0, V0, U1, V1;
};

std::int16_t MaterialIndex(const std::string& name) {
    const auto& all = LayoutMaterials();
    return static_cast<std::int16_t>(std::find(all.begin(), all.end(), name) - all.begin());
}

// The parts of the rectangle that no hole covers, on the grid of the holes' edges.
std::vector<Rect> Subtract(const Rect& whole, const std::vector<Rect>& holes) {
    std::vector<float> us = {whole.U0, whole.U1};
    std::vector<float> vs = {whole.V0, whole.V1};
    for (const Rect& h : holes) {
        for (const float u : {h.U0, h.U1}) {
            if (u > whole.U0 && u < whole.U1) us.push_back(u);
        }
        for (const float v : {h.V0, h.V1}) {
            if (v > whole.V0 && v < whole.V1) vs.push_back(v);
        }
    }
    std::sort(us.begin(), us.end());
    std::sort(vs.begin(), vs.end());
    std::vector<Rect> parts;
    for (std::size_t i = 0; i + 1 < us.size(); ++i) {
        for (std::size_t j = 0; j + 1 < vs.size(); ++j) {
            const Rect cell{us[i], vs[j], us[i + 1], vs[j + 1]};
            if (cell.U1 - cell.U0 < 1e-3f || cell.V1 - cell.V0 < 1e-3f) {
                continue;
            }
            const float cu = (cell.U0 + cell.U1) / 2, cv = (cell.V0 + cell.V1) / 2;
            const bool covered = std::any_of(holes.begin(), holes.end(), [&](const Rect& h) {
                return cu > h.U0 && cu < h.U1 && cv > h.V0 && cv < h.V1;
            });
            if (!covered) {
                parts.push_back(cell);
            }
        }
    }
    return parts;
}

// Cuts at every multiple of the cell between a and b, and at a and b.
std::vector<float> GridCuts(float a, float b, float cell) {
    std::vector<float> cuts = {a};
    for (float g = (std::floor(a / cell) + 1) * cell; g < b - 1e-3f; g += cell) {
        cuts.push_back(g);
    }
    cuts.push_back(b);
    return cuts;
}

class Builder {
public:
    Builder(std::vector<SoupTriangle>& out, float cell) : m_out(out), m_cell(cell) {}

    // A face of the plane offset along the normal, seen from the normal's side; its own axes are
    // U = V x N and V, and it is cut into grid cells.
    void Face(Vector3 normal, Vector3 up, float offset, const Rect& whole, const std::string& material,
              const std::vector<Rect>& holes = {}) {
        const Vector3 across = Vector3::Cross(up, normal);
        for (const Rect& part : Subtract(whole, holes)) {
            const std::vector<float> us = GridCuts(part.U0, part.U1, m_cell);
            const std::vector<float> vs = GridCuts(part.V0, part.V1, m_cell);
            for (std::size_t i = 0; i + 1 < us.size(); ++i) {
                for (std::size_t j = 0; j + 1 < vs.size(); ++j) {
                    const auto at = [&](float u, float v) { return across * u + up * v + normal * offset; };
                    Quad({at(us[i], vs[j]), at(us[i + 1], vs[j]), at(us[i + 1], vs[j + 1]), at(us[i], vs[j + 1])},
                         {us[i], vs[j], us[i + 1], vs[j + 1]}, material);
                }
            }
        }
    }

    // The faces of a solid box seen from outside, but for the bottom.
    void Solid(const Box3& b, const std::string& material, bool top = true) {
        if (top) {
            Face({0, 0, 1}, {0, 1, 0}, b.Max.Z, {b.Min.X, b.Min.Y, b.Max.X, b.Max.Y}, material);
        }
        Face({1, 0, 0}, {0, 0, 1}, b.Max.X, {b.Min.Y, b.Min.Z, b.Max.Y, b.Max.Z}, material);
        Face({-1, 0, 0}, {0, 0, 1}, -b.Min.X, {-b.Max.Y, b.Min.Z, -b.Min.Y, b.Max.Z}, material);
        Face({0, 1, 0}, {0, 0, 1}, b.Max.Y, {-b.Max.X, b.Min.Z, -b.Min.X, b.Max.Z}, material);
        Face({0, -1, 0}, {0, 0, 1}, -b.Min.Y, {b.Min.X, b.Min.Z, b.Max.X, b.Max.Z}, material);
    }

    // The four walls of a space seen from inside, from z0 to z1, with openings per wall
    // (east, west, north, south) in their own coordinates.
    void Walls(const Box3& s, float z0, float z1, const std::string& material, const std::vector<Rect>& east,
               const std::vector<Rect>& west, const std::vector<Rect>& north, const std::vector<Rect>& south) {
        Face({-1, 0, 0}, {0, 0, 1}, -s.Max.X, {-s.Max.Y, z0, -s.Min.Y, z1}, material, east);
        Face({1, 0, 0}, {0, 0, 1}, s.Min.X, {s.Min.Y, z0, s.Max.Y, z1}, material, west);
        Face({0, -1, 0}, {0, 0, 1}, -s.Max.Y, {s.Min.X, z0, s.Max.X, z1}, material, north);
        Face({0, 1, 0}, {0, 0, 1}, s.Min.Y, {-s.Max.X, z0, -s.Min.X, z1}, material, south);
    }

    // A sloping quad of corners a, b, c, d (seen from the side the winding shows), cut into
    // steps along a to d; its texture is mapped from the plan.
    void Slope(Vector3 a, Vector3 b, Vector3 c, Vector3 d, const std::string& material) {
        const auto steps = static_cast<std::int32_t>(std::ceil(Vector3::Distance(a, d) / m_cell));
        for (std::int32_t k = 0; k < steps; ++k) {
            const float t0 = static_cast<float>(k) / static_cast<float>(steps);
            const float t1 = static_cast<float>(k + 1) / static_cast<float>(steps);
            const Vector3 p0 = a + (d - a) * t0, p1 = b + (c - b) * t0, p2 = b + (c - b) * t1, p3 = a + (d - a) * t1;
            Quad({p0, p1, p2, p3}, {p0.X, p0.Y, p2.X, p2.Y}, material, true);
        }
    }

    void Triangle(Vector3 a, Vector3 b, Vector3 c, const std::string& material) {
        SoupTriangle t;
        t.Corners = {a, b, c};
        t.Material = MaterialIndex(material);
        const Vector3 n = Vector3::Cross(b - a, c - a);
        const auto texel = [&](Vector3 p, float* uv) {
            const bool side = std::abs(n.X) > std::abs(n.Y);
            uv[0] = (side ? p.Y : p.X) * TexelsPerUnit;
            uv[1] = -p.Z * TexelsPerUnit;
        };
        texel(a, &t.Uv[0]);
        texel(b, &t.Uv[2]);
        texel(c, &t.Uv[4]);
        m_out.push_back(t);
    }

private:
    // Two triangles; texture coordinates from the face's own u, v (the plan's for slopes).
    void Quad(const std::array<Vector3, 4>& p, const Rect& r, const std::string& material, bool plan = false) {
        const std::int16_t index = MaterialIndex(material);
        const float u0 = r.U0 * TexelsPerUnit, u1 = r.U1 * TexelsPerUnit;
        const float v0 = -r.V0 * TexelsPerUnit, v1 = -r.V1 * TexelsPerUnit;
        std::array<float, 8> uv = {u0, v0, u1, v0, u1, v1, u0, v1};
        if (plan) {
            for (std::size_t k = 0; k < 4; ++k) {
                uv[k * 2] = p[k].X * TexelsPerUnit;
                uv[k * 2 + 1] = p[k].Y * TexelsPerUnit;
            }
        }
        SoupTriangle first;
        first.Corners = {p[0], p[1], p[2]};
        first.Uv = {uv[0], uv[1], uv[2], uv[3], uv[4], uv[5]};
        first.Material = index;
        SoupTriangle second;
        second.Corners = {p[0], p[2], p[3]};
        second.Uv = {uv[0], uv[1], uv[4], uv[5], uv[6], uv[7]};
        second.Material = index;
        m_out.push_back(first);
        m_out.push_back(second);
    }

    std::vector<SoupTriangle>& m_out;
    float m_cell;
};

float ColumnX(std::int32_t column) { return static_cast<float>(column) * (RoomSize + ColumnGap); }

bool Overlaps(const Box3& a, const Box3& b) {
    return a.Min.X < b.Max.X && b.Min.X < a.Max.X && a.Min.Y < b.Max.Y && b.Min.Y < a.Max.Y && a.Min.Z < b.Max.Z &&
           b.Min.Z < a.Max.Z;
}

// The column whose room on the storey holds the stairs up from it.
std::int32_t StairColumn(std::int32_t storey, std::int32_t columns) { return storey % columns; }

void AddStairs(LevelLayout& layout, const LayoutRoom& room) {
    const float x0 = room.Space.Min.X + 4, x1 = x0 + 12;
    const float z = room.Space.Min.Z;
    const auto count = static_cast<std::int32_t>(StoreyHeight / StepRise);
    for (std::int32_t k = 0; k < count; ++k) {
        const float y = 4 + StepTread * static_cast<float>(k);
        layout.Steps.push_back({{x0, y, z}, {x1, y + StepTread, z + StepRise * static_cast<float>(k + 1)}});
    }
    // Headroom over the upper half of the flight.
    const float wellStart = 4 + StepTread * static_cast<float>(count / 2 - 2);
    layout.Wells.push_back({{x0, wellStart, z + RoomHeight}, {x1, 4 + StepTread * count, z + StoreyHeight}});
}

void Furnish(LevelLayout& layout, const LayoutRoom& room, DemoRandom& random) {
    const float x = room.Space.Min.X, z = room.Space.Min.Z;
    const float top = room.Space.Max.Z;
    const std::array<std::array<float, 2>, 4> pillarSlots = {{{26, 6}, {40, 6}, {26, 38}, {40, 38}}};
    const std::int32_t pillars = random.Range(1, 3);
    for (std::int32_t k = 0; k < pillars; ++k) {
        const auto& slot = pillarSlots[static_cast<std::size_t>((k + random.Range(0, 3)) % 4)];
        const Box3 pillar{{x + slot[0], slot[1], z}, {x + slot[0] + 4, slot[1] + 4, top}};
        if (std::none_of(layout.Pillars.begin(), layout.Pillars.end(), [&](const Box3& p) { return Overlaps(p, pillar); })) {
            layout.Pillars.push_back(pillar);
        }
    }
    const std::array<std::array<float, 2>, 3> crateSlots = {{{32, 40}, {36, 4}, {20, 38}}};
    const std::int32_t crates = random.Range(1, 3);
    for (std::int32_t k = 0; k < crates; ++k) {
        const auto& slot = crateSlots[static_cast<std::size_t>(k)];
        const float size = random.Range(0, 1) == 0 ? 5.0f : 6.0f;
        Box3 crate{{x + slot[0], slot[1], z}, {x + slot[0] + size, slot[1] + size, z + size}};
        const bool clear = std::none_of(layout.Pillars.begin(), layout.Pillars.end(), [&](const Box3& p) { return Overlaps(p, crate); }) &&
                           std::none_of(layout.Steps.begin(), layout.Steps.end(), [&](const Box3& s) { return Overlaps(s, crate); });
        if (clear) {
            layout.Crates.push_back(crate);
        }
    }
}

void BuildRoom(Builder& b, const LevelLayout& layout, const LayoutRoom& room) {
    const Box3& s = room.Space;
    // The wells that end in this floor or begin in this ceiling (whose u runs along -x).
    std::vector<Rect> floorHoles, ceilingHoles;
    for (const Box3& well : layout.Wells) {
        if (std::abs(well.Max.Z - s.Min.Z) < 1e-3f) {
            floorHoles.push_back({well.Min.X, well.Min.Y, well.Max.X, well.Max.Y});
        }
        if (std::abs(well.Min.Z - s.Max.Z) < 1e-3f) {
            ceilingHoles.push_back({-well.Max.X, well.Min.Y, -well.Min.X, well.Max.Y});
        }
    }
    b.Face({0, 0, 1}, {0, 1, 0}, s.Min.Z, {s.Min.X, s.Min.Y, s.Max.X, s.Max.Y}, room.Floor, floorHoles);
    b.Face({0, 0, -1}, {0, 1, 0}, -s.Max.Z, {-s.Max.X, s.Min.Y, -s.Min.X, s.Max.Y}, room.Ceiling, ceilingHoles);
    const float z0 = s.Min.Z;
    const Rect door{-DoorHigh, z0, -DoorLow, z0 + DoorHeight}; // east wall: u = -y
    const Rect westDoor{DoorLow, z0, DoorHigh, z0 + DoorHeight};
    const bool east = room.Column + 1 < layout.Columns;
    const bool west = room.Column > 0 || room.Storey == 0;
    b.Walls(s, s.Min.Z, s.Max.Z, room.Wall, east ? std::vector<Rect>{door} : std::vector<Rect>{},
            west ? std::vector<Rect>{westDoor} : std::vector<Rect>{}, {}, {});
}

void BuildCorridor(Builder& b, const Box3& c) {
    b.Face({0, 0, 1}, {0, 1, 0}, c.Min.Z, {c.Min.X, c.Min.Y, c.Max.X, c.Max.Y}, Materials::Metal);
    b.Face({0, 0, -1}, {0, 1, 0}, -c.Max.Z, {-c.Max.X, c.Min.Y, -c.Min.X, c.Max.Y}, Materials::Metal);
    b.Face({0, -1, 0}, {0, 0, 1}, -c.Max.Y, {c.Min.X, c.Min.Z, c.Max.X, c.Max.Z}, Materials::Stone);
    b.Face({0, 1, 0}, {0, 0, 1}, c.Min.Y, {-c.Max.X, c.Min.Z, -c.Min.X, c.Max.Z}, Materials::Stone);
}

void BuildWell(Builder& b, const Box3& w) {
    b.Walls(w, w.Min.Z, w.Max.Z, Materials::Metal, {}, {}, {}, {});
}

void BuildYard(Builder& b, const LevelLayout& layout) {
    const Box3& y = layout.Yard;
    const Box3& pool = layout.Pool;
    b.Face({0, 0, 1}, {0, 1, 0}, y.Min.Z, {y.Min.X, y.Min.Y, y.Max.X, y.Max.Y}, Materials::Grass,
           {{pool.Min.X, pool.Min.Y, pool.Max.X, pool.Max.Y}});
    b.Face({0, 0, 1}, {0, 1, 0}, pool.Min.Z, {pool.Min.X, pool.Min.Y, pool.Max.X, pool.Max.Y}, Materials::Water);
    b.Walls(pool, pool.Min.Z, pool.Max.Z, Materials::Tile, {}, {}, {}, {});
    // The house front is as high as the house; the other walls are low, with the sky over them.
    const float height = static_cast<float>(layout.Storeys) * StoreyHeight;
    b.Face({-1, 0, 0}, {0, 0, 1}, -y.Max.X, {-y.Max.Y, y.Min.Z, -y.Min.Y, height}, Materials::Brick,
           {{-DoorHigh, y.Min.Z, -DoorLow, DoorHeight}});
    const float top = y.Min.Z + YardWall;
    b.Face({1, 0, 0}, {0, 0, 1}, y.Min.X, {y.Min.Y, y.Min.Z, y.Max.Y, top}, Materials::Brick);
    b.Face({0, -1, 0}, {0, 0, 1}, -y.Max.Y, {y.Min.X, y.Min.Z, y.Max.X, top}, Materials::Brick);
    b.Face({0, 1, 0}, {0, 0, 1}, y.Min.Y, {-y.Max.X, y.Min.Z, -y.Min.X, top}, Materials::Brick);
    // The terrace, and the ramp up to it.
    const Box3& t = layout.Terrace;
    b.Solid(t, Materials::Stone);
    const float rx0 = t.Min.X + 4, rx1 = t.Max.X - 4;
    const float ry0 = t.Min.Y - 16;
    b.Slope({rx0, ry0, 0}, {rx1, ry0, 0}, {rx1, t.Min.Y, t.Max.Z}, {rx0, t.Min.Y, t.Max.Z}, Materials::Wood);
    b.Triangle({rx0, ry0, 0}, {rx0, t.Min.Y, t.Max.Z}, {rx0, t.Min.Y, 0}, Materials::Wood);
    b.Triangle({rx1, ry0, 0}, {rx1, t.Min.Y, 0}, {rx1, t.Min.Y, t.Max.Z}, Materials::Wood);
}

} // namespace

const std::vector<std::string>& LayoutMaterials() {
    static const std::vector<std::string> names = {Materials::Brick, Materials::Tile,  Materials::Metal,
                                                   Materials::Wood,  Materials::Grass, Materials::Water,
                                                   Materials::Crate, Materials::Stone};
    return names;
}

LevelLayout DescribeLevel(std::int32_t level, std::int32_t storeys, std::int32_t columns, float cell, DemoRandom random) {
    LevelLayout layout;
    layout.Level = level;
    layout.Storeys = storeys;
    layout.Columns = columns;
    layout.Cell = cell;
    static const std::array<std::array<const char*, 3>, 4> Finishes = {{
        {Materials::Wood, Materials::Brick, Materials::Tile},
        {Materials::Tile, Materials::Stone, Materials::Metal},
        {Materials::Stone, Materials::Metal, Materials::Tile},
        {Materials::Metal, Materials::Brick, Materials::Metal},
    }};
    for (std::int32_t s = 0; s < storeys; ++s) {
        for (std::int32_t c = 0; c < columns; ++c) {
            const float z = static_cast<float>(s) * StoreyHeight;
            const auto& finish = Finishes[static_cast<std::size_t>(random.Range(0, 3))];
            layout.Rooms.push_back({{{ColumnX(c), 0, z}, {ColumnX(c) + RoomSize, RoomSize, z + RoomHeight}},
                                    c, s, finish[0], finish[1], finish[2]});
            if (c + 1 < columns) {
                layout.Corridors.push_back(
                    {{ColumnX(c) + RoomSize, DoorLow, z}, {ColumnX(c + 1), DoorHigh, z + DoorHeight}});
            }
        }
    }
    for (const LayoutRoom& room : layout.Rooms) {
        if (room.Storey + 1 < storeys && room.Column == StairColumn(room.Storey, columns)) {
            AddStairs(layout, room);
        }
    }
    for (const LayoutRoom& room : layout.Rooms) {
        Furnish(layout, room, random);
    }
    layout.Corridors.push_back({{-ColumnGap, DoorLow, 0}, {0, DoorHigh, DoorHeight}});
    layout.Yard = {{-ColumnGap - 80, -16, 0}, {-ColumnGap, 64, YardWall}};
    layout.Pool = {{layout.Yard.Min.X + 12, 0, -2}, {layout.Yard.Min.X + 32, 20, 0}};
    layout.Terrace = {{layout.Yard.Min.X + 4, 40, 0}, {layout.Yard.Min.X + 28, 60, 8}};
    layout.Start = {-ColumnGap - 40, 24, 0};
    layout.StartYaw = 0;
    return layout;
}

std::vector<SoupTriangle> BuildLayout(const LevelLayout& layout) {
    std::vector<SoupTriangle> soup;
    Builder b(soup, layout.Cell);
    for (const LayoutRoom& room : layout.Rooms) {
        BuildRoom(b, layout, room);
    }
    for (const Box3& corridor : layout.Corridors) {
        BuildCorridor(b, corridor);
    }
    for (const Box3& well : layout.Wells) {
        BuildWell(b, well);
    }
    for (const Box3& step : layout.Steps) {
        b.Solid(step, Materials::Wood);
    }
    for (const Box3& pillar : layout.Pillars) {
        b.Solid(pillar, Materials::Stone, false);
    }
    for (const Box3& crate : layout.Crates) {
        b.Solid(crate, Materials::Crate);
    }
    BuildYard(b, layout);
    return soup;
}

} // namespace Qor::Demo
