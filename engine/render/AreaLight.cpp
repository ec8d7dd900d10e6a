/*
 * Derives one arena's light from two inputs: the level's sky panorama and palette, and the arena's
 * triangles. SkyAverages turns the panorama into a mean linear colour above and below the horizon.
 * SumTriangles walks the geometry once and yields the area sums behind the indoor test, the mean
 * normal and the sun facing. BuildAreaLight joins them: the indoor test picks the colour recipe,
 * then the same sums estimate the arena's average light, from which the exposure follows.
 */
#include "engine/render/AreaLight.h"

#include "formats/geometry/Arena.h"
#include "formats/levels/Dti.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Qor::Engine::Render {
namespace {

constexpr float LinearPower = 2.2f;
constexpr float IndoorTint = 0.15f;
constexpr float IndoorGround = 0.7f;
constexpr float SunTint = 0.25f;
constexpr float SkyTint = 0.3f;
constexpr float SkyScale = 0.6f;
constexpr float GroundScale = 0.35f;
constexpr float TargetLuminance = 1.15f;
constexpr float ShadowExtent = 300.0f;
constexpr float HazeDensity = 0.0002f;

// The weights add up to 1, so white has luminance 1; Tint and the exposure build on that.
float Luminance(Vector3 c) {
    return 0.2126f * c.X + 0.7152f * c.Y + 0.0722f * c.Z;
}

using LinearPalette = std::array<Vector3, 256>;

// Entries are four bytes apart and the fourth byte is ignored. A byte of 128 becomes (128 /
// 255)^2.2, about 0.22. Averages must be taken over these linear values, not over the raw bytes.
LinearPalette LinearColours(const Formats::Dti& dti) {
    LinearPalette colours{};
    if (!dti.Palette) {
        return colours;
    }
    const auto& bytes = dti.Palette->Colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {std::pow(static_cast<float>(bytes[i * 4]) / 255.0f, LinearPower),
                      std::pow(static_cast<float>(bytes[i * 4 + 1]) / 255.0f, LinearPower),
                      std::pow(static_cast<float>(bytes[i * 4 + 2]) / 255.0f, LinearPower)};
    }
    return colours;
}

// A palette index outside the palette reads as black.
Vector3 ColourOf(const LinearPalette& colours, std::int32_t index) {
    return index >= 0 && index < 256 ? colours[static_cast<std::size_t>(index)] : Vector3::Zero();
}

// The mean linear colour of rows [top, bottom) and columns [0, width) of the panorama,
// through a count of each palette index.
Vector3 BandMean(const Formats::Texture& sky, const LinearPalette& colours, std::int32_t width, std::int32_t top,
                 std::int32_t bottom) {
    // Counting first means each palette colour is weighted once instead of once per pixel.
    std::array<std::uint64_t, 256> counts{};
    for (std::int32_t row = top; row < bottom; ++row) {
        // Rows are sky.Width apart even when fewer columns are averaged, so the stride must not be
        // replaced by width.
        std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(sky.Width);
        for (std::int32_t column = 0; column < width; ++column) {
            counts[sky.Pixels[start + static_cast<std::size_t>(column)]] += 1;
        }
    }
    double sum[3] = {0, 0, 0};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0) {
            continue;
        }
        auto n = static_cast<double>(counts[i]);
        sum[0] += n * static_cast<double>(colours[i].X);
        sum[1] += n * static_cast<double>(colours[i].Y);
        sum[2] += n * static_cast<double>(colours[i].Z);
    }
    std::int64_t pixels = static_cast<std::int64_t>(width) * (bottom - top);
    // An empty band has all sums at 0; dividing by 1 gives black instead of NaN.
    double divisor = pixels < 2 ? 1.0 : static_cast<double>(pixels);
    return {static_cast<float>(sum[0] / divisor), static_cast<float>(sum[1] / divisor),
            static_cast<float>(sum[2] / divisor)};
}

// Calls visit(unit normal, area) for every triangle that counts: not marked by the reader, not
// left out by the arena's skip flags, and with an area.
template <typename Visit>
void ForEachTriangle(const Formats::Arena& arena, Visit visit) {
    const std::size_t count = arena.TriangleMaterials.size();
    for (std::size_t t = 0; t < count; ++t) {
        // The mark and flag arrays may be shorter than the triangle list; a triangle beyond their
        // end counts as unmarked and unflagged.
        if (t < arena.MarkedTriangles.size() && arena.MarkedTriangles[t] != 0) {
            continue;
        }
        if (arena.SkipFlags != 0 && t < arena.TriangleFlags.size() &&
            (static_cast<std::uint32_t>(arena.TriangleFlags[t]) & arena.SkipFlags) != 0) {
            continue;
        }
        if (t * 3 + 2 >= arena.Indices.size()) {
            continue;
        }
        std::int32_t corners[3] = {arena.Indices[t * 3], arena.Indices[t * 3 + 1], arena.Indices[t * 3 + 2]};
        if (std::any_of(std::begin(corners), std::end(corners), [&](std::int32_t i) {
                return i < 0 || static_cast<std::size_t>(i) >= arena.Vertices.size();
            })) {
            continue;
        }
        Vector3 a = arena.Vertices[static_cast<std::size_t>(corners[0])];
        Vector3 b = arena.Vertices[static_cast<std::size_t>(corners[1])];
        Vector3 c = arena.Vertices[static_cast<std::size_t>(corners[2])];
        // The order of the operands sets which side the normal points to: a = (0,0,0), b =
        // (1,0,0), c = (0,1,0) gives (0,0,-1). Swapping them would turn floors into ceilings in
        // the indoor test. The length of the cross product is twice the area, hence the 0.5 below.
        Vector3 cross = Vector3::Cross(c - a, b - a);
        float squared = cross.LengthSquared();
        // A triangle without area has no normal, and dividing by its length would pass NaN into
        // every sum.
        if (squared == 0) {
            continue;
        }
        float length = std::sqrt(squared);
        visit(cross / length, 0.5f * length);
    }
}

// The area sums of one walk over the arena's triangles: facing down, facing up, in all, and
// weighted by the normal's z and by the facing toward the light.
struct TriangleSums {
    double Down = 0;
    double Up = 0;
    double Total = 0;
    double NormalZ = 0;
    double Facing = 0;

    // Down > 0 matters for an arena with no floor or ceiling area, where 0 >= 0 would otherwise
    // read as indoor. With 80 up, 40 down is just enough.
    bool Indoor() const { return Down > 0 && Down >= 0.5 * Up; }
    float MeanNormalZ() const { return Total > 0 ? static_cast<float>(NormalZ / Total) : 0.0f; }
    float SunFacing() const { return Total > 0 ? static_cast<float>(Facing / Total) : 0.0f; }
};

TriangleSums SumTriangles(const Formats::Arena& arena, Vector3 direction) {
    // Negated because direction is the way the light travels, while facing is measured toward its
    // source.
    Vector3 l = -Vector3::Normalize(direction);
    TriangleSums sums;
    ForEachTriangle(arena, [&](Vector3 n, float area) {
        // Beyond 0.5 the normal is within 60 degrees of vertical. Steeper triangles, such as
        // walls, enter neither Down nor Up but still count in Total and so pull both means toward
        // 0.
        if (n.Z < -0.5f) {
            sums.Down += area;
        } else if (n.Z > 0.5f) {
            sums.Up += area;
        }
        sums.Total += area;
        sums.NormalZ += static_cast<double>(n.Z) * area;
        sums.Facing += static_cast<double>(std::max(Vector3::Dot(n, l), 0.0f)) * area;
    });
    return sums;
}

} // namespace

namespace Lighting {

const Vector3& SunDirection() {
    static const Vector3 direction{-0.32898998f, 0.46984631f, -0.81915206f};
    return direction;
}

SkyBands SkyAverages(const Formats::Dti& dti) {
    LinearPalette colours = LinearColours(dti);
    std::int32_t width = dti.Sky ? dti.Sky->Width : 0;
    std::int32_t height = dti.Sky ? dti.Sky->Height : 0;
    // Only the first frame's rows exist for certain.
    if (dti.Sky && static_cast<std::int64_t>(width) * height > static_cast<std::int64_t>(dti.Sky->Pixels.size())) {
        height = width > 0 ? static_cast<std::int32_t>(dti.Sky->Pixels.size() / static_cast<std::size_t>(width)) : 0;
    }
    std::int32_t columns = std::max(std::min(dti.WrapWidth, width), 0);
    std::int32_t horizon = std::clamp(dti.HorizonRow, 0, std::max(height, 0));
    SkyBands bands;
    // An empty band takes the level's plain top or bottom colour. Without a panorama, height and
    // horizon are both 0, so both bands go this way and dti.Sky is not dereferenced.
    bands.Upper = horizon == 0 ? ColourOf(colours, dti.TopColour) : BandMean(*dti.Sky, colours, columns, 0, horizon);
    bands.Lower = horizon == height ? ColourOf(colours, dti.BottomColour)
                                    : BandMean(*dti.Sky, colours, columns, horizon, height);
    return bands;
}

bool HasCeiling(const Formats::Arena& arena) {
    // The direction only feeds the Facing sum, which the indoor test does not read.
    return SumTriangles(arena, SunDirection()).Indoor();
}

float MeanNormalZ(const Formats::Arena& arena) {
    return SumTriangles(arena, SunDirection()).MeanNormalZ();
}

float SunFacing(const Formats::Arena& arena, Vector3 direction) {
    return SumTriangles(arena, direction).SunFacing();
}

Vector3 Tint(Vector3 colour, float strength) {
    float luminance = Luminance(colour);
    // Keeps the division below away from zero for black and nearly black colours.
    if (luminance < 0.0001f) {
        return Vector3::One();
    }
    // Dividing by the luminance scales the colour to luminance 1 before mixing it with white, so
    // the result has luminance 1 at any strength. Callers can therefore set brightness purely by
    // the factor they multiply with.
    return Vector3::One() * (1.0f - strength) + colour * (strength / luminance);
}

} // namespace Lighting

AreaLight BuildAreaLight(const Formats::Dti& dti, const Formats::Arena& arena) {
    return BuildAreaLight(dti, Lighting::SkyAverages(dti), arena);
}

AreaLight BuildAreaLight(const Formats::Dti& dti, const Lighting::SkyBands& sky, const Formats::Arena& arena) {
    const Vector3& sun = Lighting::SunDirection();
    TriangleSums sums = SumTriangles(arena, sun);
    bool indoor = sums.Indoor();
    AreaLight light;
    if (indoor) {
        light.SunColour = Vector3::Zero();
        light.SkyColour = Lighting::Tint(sky.Lower, IndoorTint);
        light.GroundColour = IndoorGround * Lighting::Tint(sky.Lower, IndoorTint);
    } else {
        // The sun dims with a dark upper sky but keeps at least 0.4: luminance 0 gives k = 0.4,
        // 0.15 gives 0.7, and 0.3 or more gives 1.
        float l = std::clamp(Luminance(sky.Upper) / 0.3f, 0.0f, 1.0f);
        float k = (1.0f - l) * 0.4f + l;
        light.SunColour = k * Lighting::Tint(sky.Upper, SunTint);
        light.SkyColour = SkyScale * Lighting::Tint(sky.Upper, SkyTint);
        light.GroundColour = GroundScale * Lighting::Tint(sky.Lower, SkyTint);
    }
    float u = sums.MeanNormalZ();
    float s = sums.SunFacing();
    // Maps the mean normal z from -1..1 to the sky's share 0..1: all floor sees only sky colour,
    // all ceiling only ground colour.
    float f = 0.5f * u + 0.5f;
    // Estimates the light on an average surface. For an outdoor flat floor with k = 0.7, s is
    // about 0.819, so the luminance is 0.7 * 0.819 * 0.7 + 0.6, about 1.0, and the exposure about
    // 1.15.
    Vector3 e = 0.7f * s * light.SunColour + (1.0f - f) * light.GroundColour + f * light.SkyColour;
    float y = Luminance(e);
    // Nothing positive is smaller than denorm_min, so this catches exactly zero and negative
    // luminance.
    light.Exposure = y < std::numeric_limits<float>::denorm_min() ? std::numeric_limits<float>::infinity()
                                                                  : TargetLuminance / y;
    light.SunDirection = sun;
    light.Shadows = indoor ? 0 : 1;
    light.ShadowExtent = ShadowExtent;
    light.Glow = 0;
    // HazeColour keeps its default value when there is no palette or the index lies outside it.
    if (dti.Palette && dti.BottomColour >= 0 && dti.BottomColour < 256) {
        const auto& bytes = dti.Palette->Colours;
        auto i = static_cast<std::size_t>(dti.BottomColour) * 4;
        light.HazeColour = {static_cast<float>(bytes[i]) / 255.0f, static_cast<float>(bytes[i + 1]) / 255.0f,
                            static_cast<float>(bytes[i + 2]) / 255.0f};
    }
    light.Reserved = 1;
    light.HazeDensity = HazeDensity;
    return light;
}

} // namespace Qor::Engine::Render
