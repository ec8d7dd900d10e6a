/*
 * Grows a winding tube one segment at a time and answers questions about the part still held. The
 * constructor fills the window, then each Advance raises First and generates segment Next; segment
 * numbers map to slots by masking, so a read means something only from First to Next - 1. A new
 * segment is laid out from the current turn rates, gets its ring, and then closes the walls of the
 * segment before it, so the newest one has a ring but no walls. Lights, rings, colours and
 * wandering draw from one shared generator, so the order and number of draws shape the whole ride.
 */
#include "game/stream/StreamTube.h"

#include "runtime/math/Approach.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Qor::Game::Stream {

namespace {

constexpr std::uint32_t ColourTableRgb[64] = {
    0xDECE5A, 0xD3C352, 0xC9B94B, 0xBFAE44, 0xB5A43D, 0xAA9A36, 0xA08F2F, 0x968528,
    0x8C7B21, 0x89711D, 0x87681A, 0x855F17, 0x835614, 0x814C11, 0x7F430E, 0x7D3A0B,
    0x7B3108, 0x843F17, 0x8D4E27, 0x975C36, 0xA06B46, 0xA97955, 0xB38865, 0xBC9674,
    0xC6A584, 0xBD9F85, 0xB59A86, 0xAD9587, 0xA59088, 0x9C8A89, 0x94858A, 0x8C808B,
    0x847B8C, 0x8E8497, 0x988DA2, 0xA297AE, 0xADA0B9, 0xB7A9C4, 0xC1B3D0, 0xCBBCDB,
    0xD6C6E7, 0xD4C1DA, 0xD2BDCE, 0xD0B9C1, 0xCEB5B5, 0xCCB1A9, 0xCAAD9C, 0xC8A990,
    0xC6A584, 0xBC9674, 0xB38865, 0xA97955, 0xA06B46, 0x975C36, 0x8D4E27, 0x843F17,
    0x7B3108, 0x874412, 0x93581C, 0xA06B26, 0xAC7F31, 0xB8933B, 0xC5A645, 0xD1BA4F,
};
// Indexed by FadeOf's steps 0 to 5. Even the nearest walls reach only 90 of 255, so the tube has
// to be drawn blended.
constexpr std::uint8_t FadeAlpha[6] = {90, 85, 80, 60, 40, 15};
constexpr float TurnByDifficulty[3] = {6, 8, 10};
// Turn-rate and radius steps: a draw's distance from the middle of its range times this decimal
// constant (close to, but not, 2^-14).
constexpr double WanderStep = 0.0000610352;
constexpr double TurnDamping = 0.800000011920929;

// The mask also keeps negative numbers in range: segment -1 gives slot 31, where % would give -1.
// The 64-bit parameter lets callers pass segment + 1 without overflow at the top of the 32-bit
// range.
int Slot(std::int64_t segment) { return static_cast<int>(segment & 31); }

// The triangle wave 0, 1, ..., 15, 15, ..., 0 over 32 values.
std::int32_t Triangle(std::int32_t x) { return ((x & 16) ? ~x : x) & 31; }

// An index outside the list reads as colour 0, which covers slots whose colour list is still
// empty.
std::int32_t ColourIn(const std::vector<std::int32_t>& colours, std::int64_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < colours.size() ? colours[static_cast<std::size_t>(index)] : 0;
}

} // namespace

// The limits are tested before the cast because converting a float outside the 32-bit range is
// undefined. Floor rather than truncation keeps -0.5 in segment -1 instead of folding it into
// segment 0.
std::int32_t SegmentOf(float t) {
    if (std::isnan(t)) {
        return 0;
    }
    if (t <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (t >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(std::floor(t));
}

StreamTube::StreamTube(int streamIndex, int difficulty, int pelmar, std::shared_ptr<WatcomRandom> random)
    : Pelmar(pelmar), Random(std::move(random)) {
    streamIndex = std::clamp(streamIndex, 0, 4);
    difficulty = std::clamp(difficulty, 0, 2);
    // Stream 4 on Hard may turn at up to 10 + 4 = 14 before damping sets in, stream 0 on Easy at
    // up to 6.
    Turn = TurnByDifficulty[difficulty] + static_cast<float>(streamIndex);
    RadiusMin = static_cast<float>(10 - (streamIndex >> 1));
    // The middle difficulty narrows by the full stream index, the other two by half of it. For
    // stream 4 the largest radius is 15, 13 and 11 from Easy to Hard, and the smallest is 8 for
    // each of them.
    RadiusMax = difficulty == 1 ? static_cast<float>(17 - streamIndex)
                                : static_cast<float>((difficulty == 0 ? 17 : 13) - (streamIndex >> 1));
    for (int i = 0; i < 64; ++i) {
        ColourTable[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(ColourTableRgb[i] >> 16),
                                                    static_cast<std::uint8_t>(ColourTableRgb[i] >> 8),
                                                    static_cast<std::uint8_t>(ColourTableRgb[i])};
    }
    Axes.fill(Identity3);
    // These two draws come before any segment is generated; moving them would shift each later
    // draw and change the tube.
    ColourA = Random->Next() & 63;
    ColourB = Random->Next() & 63;
    // First stays 0 here while Next climbs to 31, or one short of the slot count, so a new segment
    // never lands on a slot still in the window.
    for (int i = 0; i < Window; ++i) {
        Generate();
    }
}

void StreamTube::Advance() {
    ++First;
    Generate();
}

std::vector<Spawn> StreamTube::TakeSpawns() {
    // A moved-from vector is left in an unspecified state, so the clear makes sure the queue
    // starts empty again.
    std::vector<Spawn> taken = std::move(Spawns);
    Spawns.clear();
    return taken;
}

// Generate comes here on each Advance after the tube has stopped growing, so the flag keeps the
// marker from being queued twice. With n stuck at 187 the marker sits at segment 184, still inside
// the tube, and has speed 0.
void StreamTube::MarkEnd(std::int32_t n) {
    if (!EndMarked) {
        EndMarked = true;
        Spawns.push_back({1, static_cast<float>(n - 3), 0, 0, 36, 0});
    }
}

void StreamTube::Generate() {
    const std::int32_t n = Next;
    // Past the last segment Next stays put and nothing is drawn from the generator, while Advance
    // still raises First, so the window shrinks from behind.
    if (Pelmar == 1 && n > PelmarLastSegment) {
        MarkEnd(n);
        return;
    }
    const int slot = Slot(n);
    if (n == First) {
        Axes[static_cast<std::size_t>(slot)] = Identity3;
        Centres[static_cast<std::size_t>(slot)] = {0, 0, 0};
    } else {
        Orient(n);
        SpawnLights(n);
    }
    MakeRing(slot);
    // Walls join two rings, so segment n - 1 can be closed only now that ring n exists.
    if (n != First) {
        MakeWalls(n - 1);
    }
    ++Next;
    // The new rates and radius take effect with the next segment, which is why Next has already
    // been raised.
    Wander();
}

// Multiplying the small turn on the left of the previous axes turns the segment about its own
// right, forward and up directions rather than the world's. Normalizing the rows stops rounding
// errors from building up in their lengths over a long ride.
void StreamTube::Orient(std::int32_t n) {
    const Matrix3& previous = Axes[static_cast<std::size_t>(Slot(n - 1))];
    Matrix3 a = Multiply(Multiply(RotationAboutAxis({0, 0, 1}, RateZ), RotationAboutAxis({0, 1, 0}, RateY)),
                         RotationAboutAxis({1, 0, 0}, RateX));
    Matrix3 axes = Multiply(a, previous);
    for (int row = 0; row < 3; ++row) {
        SetRow(axes, row, Vector3::Normalize(Row(axes, row)));
    }
    Axes[static_cast<std::size_t>(Slot(n))] = axes;
    // The previous segment's forward row is used, not the new one, so that segment's straight run
    // of 10 units ends exactly on this centre. PointAt relies on this to meet at the joints.
    Centres[static_cast<std::size_t>(Slot(n))] =
        Centres[static_cast<std::size_t>(Slot(n - 1))] + SegmentLength * Row(previous, 1);
}

// Takes one draw when no light is wanted and five otherwise. The draws go into named values first
// because their order is size, x, y, speed, unlike the order of the record's fields. A draw of 0
// gives an offset of -4, a size of 4 and a speed of -3; 16384 gives 0, 6 and -5.
void StreamTube::SpawnLights(std::int32_t n) {
    if ((Random->Next() & 3) == 0) {
        return; // no light for this segment
    }
    const int r1 = Random->Next();
    const int r2 = Random->Next();
    const int r3 = Random->Next();
    const int r4 = Random->Next();
    Spawns.push_back({0, static_cast<float>(n - 1), static_cast<float>((r2 - 16384) / 4096.0),
                      static_cast<float>((r3 - 16384) / 4096.0), static_cast<float>(4 + r1 / 8192.0),
                      static_cast<float>(-3 - r4 / 8192.0)});
}

void StreamTube::MakeRing(std::int32_t slot) {
    const Matrix3& axes = Axes[static_cast<std::size_t>(slot)];
    const Vector3 centre = Centres[static_cast<std::size_t>(slot)];
    const Vector3 right = Row(axes, 0);
    const Vector3 up = Row(axes, 2);
    std::vector<Vector3> ring(RingPoints);
    for (int k = 0; k < RingPoints; ++k) {
        const int b = Random->Next();
        const int c = Random->Next();
        // Points are 22.5 degrees apart, starting straight up and going towards the right: k = 4
        // lies on the right-hand side.
        const double theta = k * (2.0 * std::numbers::pi) * 0.0625;
        // Roughens the ring by up to a tenth: a draw of 0 scales by 0.9 and 16384 by exactly 1.
        // Sideways and upward offsets are scaled separately.
        const double sx = ((b - 16384) + 163840) / 163840.0;
        const double sy = ((c - 16384) + 163840) / 163840.0;
        const auto u = static_cast<float>(std::sin(theta) * Radius * sx);
        const auto v = static_cast<float>(sy * (std::cos(theta) * Radius));
        ring[static_cast<std::size_t>(k)] = centre + u * right + v * up;
    }
    Rings[static_cast<std::size_t>(slot)] = std::move(ring);
}

void StreamTube::SetPlane(std::int32_t slot, std::int32_t index, Vector3 a, Vector3 b, Vector3 c) {
    auto& normals = WallNormals[static_cast<std::size_t>(slot)];
    auto& distances = WallDistances[static_cast<std::size_t>(slot)];
    const std::size_t quad = static_cast<std::size_t>(index / 2);
    if (normals.size() <= quad) {
        normals.resize(quad + 1);
    }
    if (distances.size() <= static_cast<std::size_t>(index)) {
        distances.resize(static_cast<std::size_t>(index) + 1);
    }
    // The order of the points sets which side the normal faces, and swapping two of them would
    // turn the wall outwards. Adding the stored constant to normal . p gives p's signed distance,
    // positive inside the tube.
    const Vector3 normal = Vector3::Normalize(Vector3::Cross(b - a, c - a));
    (index % 2 == 0 ? normals[quad].first : normals[quad].second) = normal;
    distances[static_cast<std::size_t>(index)] = -Vector3::Dot(normal, a);
}

void StreamTube::MakeWalls(std::int32_t segment) {
    const int slot = Slot(segment);
    const std::vector<Vector3>& e = Rings[static_cast<std::size_t>(slot)];
    const std::vector<Vector3>& f = Rings[static_cast<std::size_t>(Slot(static_cast<std::int64_t>(segment) + 1))];
    // Slides the colour offset from ColourA to ColourB as Blend grows, so neighbouring segments
    // differ little.
    const auto offset = static_cast<std::int32_t>(ColourB * Blend + (1 - Blend) * ColourA);
    std::vector<std::int32_t> colours(RingPoints);
    WallNormals[static_cast<std::size_t>(slot)].assign(RingPoints, {});
    WallDistances[static_cast<std::size_t>(slot)].assign(2 * RingPoints, 0.0f);
    for (int j = 0; j < RingPoints; ++j) {
        const auto k = static_cast<std::size_t>(j);
        const auto k1 = static_cast<std::size_t>((j + 1) & 15);
        // The wave runs diagonally along and around the tube, and the mask wraps it within the 64
        // colours: segment 3, j 12 gives wave 15, and with offset 60 that is 75 & 63 = 11.
        colours[k] = (Triangle(segment + j + 1) + offset) & 63;
        SetPlane(slot, 2 * j, e[k], f[k1], e[k1]);
        SetPlane(slot, 2 * j + 1, e[k], f[k], f[k1]);
    }
    Colours[static_cast<std::size_t>(slot)] = std::move(colours);
    Blend += 0.1;
    // Ten additions of 0.1 end just below 1, so the reset comes at the eleventh and each colour
    // pair lasts eleven segments. The old target becomes the new start, which avoids a jump.
    if (Blend > 1) {
        Blend = 0;
        ColourA = ColourB;
        ColourB = Random->Next() & 63;
    }
}

// A step changes the rate by at most about 1. Going beyond Turn scales the rate back instead of
// clamping it, so with Turn 6 a rate of 6.5 becomes 5.2. The calm stretch makes no draws for
// rates, though the radius still does.
float StreamTube::WanderRate(float rate) {
    if (Pelmar == 1 && Next >= PelmarCalmFrom) {
        rate = ScalarMath::MoveTowards(rate, 0.0f, 1.0f); // the end of the tube calms down
    } else {
        rate = static_cast<float>(rate + (Random->Next() - 16384) * WanderStep);
    }
    if (std::fabs(rate) > Turn) {
        rate = static_cast<float>(rate * TurnDamping);
    }
    return rate;
}

void StreamTube::Wander() {
    RateZ = WanderRate(RateZ);
    RateX = WanderRate(RateX);
    RateY = WanderRate(RateY);
    Radius = Radius + (Random->Next() - 16384) * WanderStep;
    Radius = std::min(Radius, static_cast<double>(RadiusMax));
    if (Radius < RadiusMin) {
        Radius = RadiusMin;
    }
}

bool StreamTube::Contains(float t) const {
    if (t >= 2147483648.0f) {
        return false;
    }
    const std::int32_t i = SegmentOf(t);
    return First <= i && i < Next;
}

// Blends the centres at both ends of the segment, so segment i + 1 must be in the window too; t =
// 12.25 gives three quarters of centre 12 and one quarter of centre 13.
Vector3 StreamTube::CentreAt(float t) const {
    const std::int32_t i = SegmentOf(t);
    const float f = t - static_cast<float>(i);
    return Centres[static_cast<std::size_t>(Slot(i))] * (1 - f) +
           Centres[static_cast<std::size_t>(Slot(static_cast<std::int64_t>(i) + 1))] * f;
}

Matrix3 StreamTube::FrameAt(float t, Vector3 upReference) const {
    // Aims at the next whole segment's centre, 13 for both t = 12 and t = 12.25, so the two points
    // stay apart and the direction is defined. upReference must not run along it, or right would
    // have no direction.
    const Vector3 forward = Vector3::Normalize(CentreAt(std::floor(1 + t)) - CentreAt(t));
    const Vector3 right = Vector3::Normalize(Vector3::Cross(forward, upReference));
    const Vector3 up = Vector3::Cross(right, forward);
    Matrix3 frame{};
    SetRow(frame, 0, right);
    SetRow(frame, 1, forward);
    SetRow(frame, 2, up);
    return frame;
}

// Uses the segment's own stored axes, unlike FrameAt, whose roll follows the caller's up.
Vector3 StreamTube::PointAt(float t, float x, float y) const {
    const std::int32_t i = SegmentOf(t);
    const int slot = Slot(i);
    const Matrix3& axes = Axes[static_cast<std::size_t>(slot)];
    return Centres[static_cast<std::size_t>(slot)] + x * Row(axes, 0) +
           ((t - static_cast<float>(i)) * SegmentLength) * Row(axes, 1) + y * Row(axes, 2);
}

// The segment must already have its walls. Take a point 1 unit from a wall with margin 1.5 and a
// centre 10 units from it: inside is -0.5, towardsCentre is -9, and the result 0.056 shrinks the
// offset from 9 to 8.5, exactly at the margin. A result of 0 still means contact, so only a
// negative one means none.
float StreamTube::WallPenetration(Vector3 point, float t, float margin) const {
    const int slot = Slot(SegmentOf(t));
    const auto& normals = WallNormals[static_cast<std::size_t>(slot)];
    const auto& distances = WallDistances[static_cast<std::size_t>(slot)];
    for (std::size_t plane = 0; plane < distances.size() && plane / 2 < normals.size(); ++plane) {
        const Vector3 normal = plane % 2 == 0 ? normals[plane / 2].first : normals[plane / 2].second;
        const float inside = Vector3::Dot(normal, point) + distances[plane] - margin;
        if (inside <= 0) {
            const float towardsCentre = Vector3::Dot(normal, point - CentreAt(t));
            return towardsCentre == 0 ? 0.0f : inside / towardsCentre;
        }
    }
    return -1.0f;
}

std::vector<std::int32_t> StreamTube::SegmentsBackToFront() const {
    std::vector<std::int32_t> segments;
    // Starts at Next - 2 because the newest segment is not closed yet; a full window of 31 gives
    // 30 segments.
    for (std::int32_t a = Next - 2; a >= First; --a) {
        segments.push_back(a);
    }
    return segments;
}

std::int32_t StreamTube::FadeOf(std::int32_t ring) const {
    // Rings up to First + 5 give 0, then each five rings add a step until First + 26 and beyond
    // give 5.
    return ring <= First ? 0 : std::min((ring - First - 1) / 5, 5);
}

void StreamTube::SegmentMesh(std::int32_t segment, Vector3 eye, std::vector<TubeVertex>& out) const {
    const int slot = Slot(segment);
    const int nextSlot = Slot(static_cast<std::int64_t>(segment) + 1);
    const auto& e = Rings[static_cast<std::size_t>(slot)];
    const auto& f = Rings[static_cast<std::size_t>(nextSlot)];
    const auto& normals = WallNormals[static_cast<std::size_t>(slot)];
    const auto& distances = WallDistances[static_cast<std::size_t>(slot)];
    const auto& nearColours = Colours[static_cast<std::size_t>(slot)];
    const auto& farColours = Colours[static_cast<std::size_t>(nextSlot)];
    if (e.size() < RingPoints || f.size() < RingPoints || normals.size() < RingPoints ||
        distances.size() < 2 * RingPoints) {
        return; // no walls yet
    }
    const std::int32_t nearFade = FadeOf(segment);
    // The last drawable segment's far ring has no colours yet: it is drawn faint and plain.
    const bool lastDrawable = static_cast<std::int64_t>(segment) + 2 >= Next;
    // The far ring's slot can still hold colours from the segment 32 places earlier, so they must
    // not be read for it.
    const std::int32_t farFade = lastDrawable ? 5 : FadeOf(segment + 1);
    auto nearVertex = [&](int j) { return TubeVertex{e[static_cast<std::size_t>(j)], ColourIn(nearColours, j), nearFade}; };
    auto farVertex = [&](int j) {
        return TubeVertex{f[static_cast<std::size_t>(j)], lastDrawable ? 0 : ColourIn(farColours, j), farFade};
    };
    for (int j = 0; j < RingPoints; ++j) {
        const int j1 = (j + 1) & 15;
        const auto& quad = normals[static_cast<std::size_t>(j)];
        // The two halves of a quad are tested separately because its four roughened corners need
        // not lie in one plane. Corners go out in the order in which MakeWalls passed them to
        // SetPlane.
        if (Vector3::Dot(quad.first, eye) + distances[static_cast<std::size_t>(2 * j)] >= 0) {
            out.push_back(nearVertex(j));
            out.push_back(farVertex(j1));
            out.push_back(nearVertex(j1));
        }
        if (Vector3::Dot(quad.second, eye) + distances[static_cast<std::size_t>(2 * j + 1)] >= 0) {
            out.push_back(nearVertex(j));
            out.push_back(farVertex(j));
            out.push_back(farVertex(j1));
        }
    }
}

// Red 0x11, green 0x22, blue 0x33 at fade 3, alpha 60, pack to 0x3C332211.
std::uint32_t StreamTube::VertexColour(const TubeVertex& vertex) const {
    const auto& rgb = ColourTable[static_cast<std::size_t>(std::clamp(vertex.Colour, 0, 63))];
    const std::uint32_t alpha = FadeAlpha[std::clamp(vertex.Fade, 0, 5)];
    return rgb[0] | (static_cast<std::uint32_t>(rgb[1]) << 8) | (static_cast<std::uint32_t>(rgb[2]) << 16) | (alpha << 24);
}

std::int32_t StreamTube::ColourAt(std::int32_t segment, std::int32_t quad) const {
    return ColourIn(Colours[static_cast<std::size_t>(Slot(segment))], quad);
}

} // namespace Qor::Game::Stream
