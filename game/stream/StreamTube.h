#pragma once
// The winding tube of the stream ride, generated one segment of 10 units at a time ahead of the
// player from the shared generator. Only the last 31 segments are kept, in ring buffers of 32
// slots indexed by segment number modulo 32: per segment three axes, a centre on the centre line,
// a ring of 16 wall points, 16 wall colours and 32 inward-facing wall planes (two triangles per
// wall quad, joining the segment's ring to the next one).

#include "game/stream/Rotation3.h"
#include "game/stream/WatcomRandom.h"

#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Qor::Game::Stream {

// A thing queued for the ride: kind 0 a light, 1 the end marker of the Pelmar tube; t in segments
// along the tube, x and y offsets in segment coordinates, speed in segments per second (negative
// moves towards the player).
struct Spawn {
    std::int32_t Kind = 0;
    float T = 0;
    float X = 0;
    float Y = 0;
    float Size = 0;
    float Speed = 0;
};

struct TubeVertex {
    Vector3 Position;
    std::int32_t Colour = 0; // index into the colour table
    std::int32_t Fade = 0;   // 0 (near, opaque) to 5 (far, faint)
};

// A position along the tube split into its segment (the floor, saturated to 32 bits, NaN giving 0)
// and the fraction past it.
std::int32_t SegmentOf(float t);

class StreamTube {
public:
    static constexpr int Slots = 32;
    static constexpr int RingPoints = 16;
    static constexpr int Window = 31;
    static constexpr float SegmentLength = 10.0f;
    static constexpr int PelmarLastSegment = 186;
    static constexpr int PelmarCalmFrom = 169;

    // The difficulty (0 Easy to 2 Hard) and the stream index (0 to 4) are clamped into their
    // tables' ranges.
    StreamTube(int streamIndex, int difficulty, int pelmar, std::shared_ptr<WatcomRandom> random);

    std::int32_t First = 0;
    std::int32_t Next = 0;
    float Turn = 0;
    float RadiusMin = 0;
    float RadiusMax = 0;
    std::int32_t Pelmar = 0;
    std::shared_ptr<WatcomRandom> Random;
    std::array<Matrix3, Slots> Axes{};
    std::array<Vector3, Slots> Centres{};
    std::array<std::vector<Vector3>, Slots> Rings;
    std::array<std::vector<std::int32_t>, Slots> Colours;
    std::array<std::vector<std::pair<Vector3, Vector3>>, Slots> WallNormals;
    std::array<std::vector<float>, Slots> WallDistances;
    std::array<std::array<std::uint8_t, 3>, 64> ColourTable{};
    std::vector<Spawn> Spawns;
    float RateX = 0;
    float RateY = 0;
    float RateZ = 0;
    double Radius = 10.0;
    std::int32_t ColourA = 0;
    std::int32_t ColourB = 0;
    double Blend = 0;
    bool EndMarked = false;

    // Drops the oldest segment and generates one more.
    void Advance();
    std::vector<Spawn> TakeSpawns();

    bool Contains(float t) const;
    Vector3 CentreAt(float t) const;
    // A frame that follows the centre line: rows right, forward, up; upReference is the camera's
    // up of the previous frame.
    Matrix3 FrameAt(float t, Vector3 upReference) const;
    Vector3 PointAt(float t, float x, float y) const;
    // The first wall plane of t's segment that the point lies within margin of decides: the
    // fraction by which shrinking the point's offsets from the centre line puts it back at the
    // margin (0 when that cannot be told), or -1 when there is no contact.
    float WallPenetration(Vector3 point, float t, float margin) const;
    // The segments that have walls, farthest first.
    std::vector<std::int32_t> SegmentsBackToFront() const;
    // Appends the wall triangles of the segment that face the eye (at most 96 vertices).
    void SegmentMesh(std::int32_t segment, Vector3 eye, std::vector<TubeVertex>& out) const;
    // The vertex's table colour in the low three bytes (red lowest) and its fade's alpha above.
    std::uint32_t VertexColour(const TubeVertex& vertex) const;
    std::int32_t ColourAt(std::int32_t segment, std::int32_t quad) const;
    // Stores the plane through three points (the walls' convention: normal along (b - a) x (c - a),
    // constant -normal . a) as plane index of the slot.
    void SetPlane(std::int32_t slot, std::int32_t index, Vector3 a, Vector3 b, Vector3 c);
    void MarkEnd(std::int32_t n);

private:
    void Generate();
    void Orient(std::int32_t n);
    void SpawnLights(std::int32_t n);
    void MakeRing(std::int32_t slot);
    void MakeWalls(std::int32_t segment);
    void Wander();
    float WanderRate(float rate);
    std::int32_t FadeOf(std::int32_t ring) const;
};

} // namespace Qor::Game::Stream
