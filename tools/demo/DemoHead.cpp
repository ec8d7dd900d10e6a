/*
 * Builds the turning head as a textured ellipsoid with a box antenna, together with the palette
 * and the texture it needs. HeadPart makes the mesh, and its u coordinates rely on the face being
 * painted around FaceU in SkinPicture. The model's XGSKIN material has to match the name
 * HeadTextures writes. The painters and the antenna pick indices from the ramps at the top, which
 * HeadPalette fills with colours, so a moved ramp carries through to all of them.
 */
#include "tools/demo/DemoHead.h"

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoModels.h"
#include "tools/demo/DemoPalette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Qor::Demo {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr Ramp Skin{64, 64};
constexpr Ramp Eye{128, 16};
constexpr Ramp Mouth{144, 16};
constexpr Ramp Antenna{160, 16};
// The skin texture wraps once around the head: u along the turn, v from the crown down.
constexpr std::int32_t SkinWidth = 128;
constexpr std::int32_t SkinHeight = 64;
// The face looks along -y: a quarter of the way round from the texture's seam at -x.
constexpr float FaceU = SkinWidth / 4.0f;
constexpr std::int32_t Rings = 10;
constexpr std::int32_t Columns = 16;
const Vector3 Radii{0.8f, 0.8f, 0.95f};
const Vector3 Centre{0, 0, -0.65f};

// Lit from the front, so that the face stays lit as the head turns.
DemoCanvas SkinPicture() {
    DemoCanvas skin(SkinWidth, SkinHeight);
    skin.Paint([](std::int32_t x, std::int32_t y) {
        // Is 1 at the face's middle column and -1 at the back of the head, half a texture away.
        const float around = std::cos(2 * Pi * (static_cast<float>(x) + 0.5f - FaceU) / SkinWidth);
        const float down = static_cast<float>(y) / SkinHeight;
        return Skin.At(0.45f + 0.4f * around - 0.25f * down);
    });
    // The eyes: big tilted almonds, dark with a highlight, above a thin mouth.
    for (const float side : {-1.0f, 1.0f}) {
        const float cx = FaceU + side * 11;
        // The side mirrors the eye: the inner end is high and the outer end low, from (36, 22) to
        // (48, 29) for side 1 and from (28, 22) to (16, 29) for side -1.
        skin.Line(cx - side * 7, 22, cx + side * 5, 29, 8, Eye.At(0.1f));
        skin.Disc(cx - side * 2, 23.5f, 1.5f, Eye.At(1));
    }
    skin.Line(FaceU - 6, 46, FaceU + 6, 46, 2.5f, Mouth.At(0.3f));
    return skin;
}

ModelPartFixture HeadPart() {
    ModelPartFixture part;
    part.Name = "HEAD";
    // The crown, the rings of columns between, the chin.
    const auto point = [](float theta, float phi) {
        return Vector3{Centre.X + Radii.X * std::sin(theta) * std::cos(phi),
                       Centre.Y + Radii.Y * std::sin(theta) * std::sin(phi), Centre.Z + Radii.Z * std::cos(theta)};
    };
    part.Vertices.push_back(point(0, 0));
    for (std::int32_t ring = 1; ring < Rings; ++ring) {
        for (std::int32_t column = 0; column < Columns; ++column) {
            // Column 0 lies at -x, where the texture has its seam. Column 4 comes to a quarter
            // turn further, at -y, and its u is 4 * 128 / 16 = 32, which is FaceU.
            part.Vertices.push_back(point(Pi * static_cast<float>(ring) / Rings,
                                          2 * Pi * static_cast<float>(column) / Columns - Pi));
        }
    }
    part.Vertices.push_back(point(Pi, 0));
    // The vertices are the crown at 0, nine rings of 16 and the chin at 145. Column 16 wraps to
    // the ring's first vertex, while u does not wrap and gives 128, so the last strip runs to the
    // texture's right edge instead of back across it.
    const auto index = [](std::int32_t ring, std::int32_t column) {
        if (ring == 0) {
            return std::int16_t{0};
        }
        if (ring == Rings) {
            return static_cast<std::int16_t>(1 + (Rings - 1) * Columns);
        }
        return static_cast<std::int16_t>(1 + (ring - 1) * Columns + column % Columns);
    };
    const auto u = [](std::int32_t column) { return static_cast<float>(SkinWidth * column) / Columns; };
    const auto v = [](std::int32_t ring) { return static_cast<float>(SkinHeight * ring) / Rings; };
    // Wound so that cross(c - a, b - a) points out of the head, the side the game draws.
    const auto triangle = [&](std::array<std::int32_t, 3> rings, std::array<std::int32_t, 3> columns) {
        TriangleFixture t{index(rings[0], columns[0]), index(rings[1], columns[1]), index(rings[2], columns[2]), 0,
                          {u(columns[0]), v(rings[0]), u(columns[1]), v(rings[1]), u(columns[2]), v(rings[2])}, 0};
        const Vector3& a = part.Vertices[static_cast<std::size_t>(t.A)];
        const Vector3 ab = part.Vertices[static_cast<std::size_t>(t.B)] - a;
        const Vector3 ac = part.Vertices[static_cast<std::size_t>(t.C)] - a;
        // The direction from the centre to a corner serves as the outward side, which holds
        // because the head is convex.
        const Vector3 out = a - Centre;
        const Vector3 seen{ac.Y * ab.Z - ac.Z * ab.Y, ac.Z * ab.X - ac.X * ab.Z, ac.X * ab.Y - ac.Y * ab.X};
        if (seen.X * out.X + seen.Y * out.Y + seen.Z * out.Z < 0) {
            // Two corners change places to turn the triangle over, and their texture coordinates
            // go with them so the picture stays put.
            std::swap(t.B, t.C);
            std::swap(t.Uv[2], t.Uv[4]);
            std::swap(t.Uv[3], t.Uv[5]);
        }
        part.Triangles.push_back(t);
    };
    for (std::int32_t ring = 0; ring < Rings; ++ring) {
        for (std::int32_t c = 0; c < Columns; ++c) {
            // At the crown and the chin a ring shrinks to a point, so each column needs one
            // triangle there and two elsewhere: 16 + 8 * 32 + 16 = 288.
            if (ring == 0) {
                triangle({0, 1, 1}, {c, c, c + 1});
            } else if (ring + 1 == Rings) {
                triangle({ring, ring + 1, ring}, {c, c, c + 1});
            } else {
                triangle({ring, ring + 1, ring}, {c, c + 1, c + 1});
                triangle({ring, ring + 1, ring + 1}, {c, c, c + 1});
            }
        }
    }
    // Starts inside out, so the first vertex sets all six bounds.
    BoxFloats box{1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
    for (const Vector3& p : part.Vertices) {
        box = {std::min(box[0], p.X), std::max(box[1], p.X), std::min(box[2], p.Y),
               std::max(box[3], p.Y), std::min(box[4], p.Z), std::max(box[5], p.Z)};
    }
    part.Box = box;
    return part;
}

} // namespace

ModelFixture HeadModel() {
    ModelFixture model;
    model.MultiPart = true;
    model.Materials = {"XGSKIN"};
    model.Parts.push_back(HeadPart());
    const auto colour = [](std::uint8_t index) { return static_cast<std::int16_t>(-index); };
    const float top = Centre.Z + Radii.Z;
    // The stem starts 0.05 below the crown so that no gap shows where it meets the curved head.
    model.Parts.push_back(BoxPart("ANTENNA", {{"ANTENNA", {-0.04f, -0.04f, top - 0.05f}, {0.04f, 0.04f, top + 0.25f},
                                               colour(Antenna.At(0.5f))},
                                              {"ANTENNA", {-0.09f, -0.09f, top + 0.25f}, {0.09f, 0.09f, top + 0.4f},
                                               colour(Antenna.At(1))}}));
    // Taken after both parts are in, as adding a part can move the others in memory. The antenna
    // is narrower than the head, so only the upper z bound has to grow, from 0.3 to 0.7.
    const BoxFloats& head = model.Parts[0].Box;
    model.Box = {head[0], head[1], head[2], head[3], head[4], top + 0.4f};
    return model;
}

Bytes HeadPalette() {
    // Three bytes for each of 256 colours. The ramps cover 64 to 175 and the remaining entries
    // stay black.
    Bytes rgb(768, 0);
    FillRamp(rgb, Skin, {16, 40, 26}, {180, 230, 160});
    FillRamp(rgb, Eye, {4, 6, 10}, {230, 250, 255});
    FillRamp(rgb, Mouth, {30, 10, 14}, {120, 60, 60});
    FillRamp(rgb, Antenna, {60, 60, 70}, {250, 90, 60});
    return rgb;
}

Bytes HeadTextures() {
    const DemoCanvas skin = SkinPicture();
    return MtiFile({{"XGSKIN", 1, 0, PictureRecord(SkinWidth, SkinHeight, skin.Pixels())}});
}

} // namespace Qor::Demo
