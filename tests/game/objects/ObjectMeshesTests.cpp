/*
 * Checks what an object derives from its model, animation and frame: part meshes, boxes, points
 * and centres in world space, and the height at which a segment meets a part. The models are small
 * boxes with a three-frame animation, so the expected numbers can be worked out by hand. Derived
 * meshes and boxes live in static caches shared by all objects, which is why several tests compare
 * addresses and not just values. References from those caches must not be used after ClearCaches,
 * which the fixture calls after each test.
 */
#include "game/objects/QorObject.h"

#include "tools/authoring/geometry/ModelWriter.h"
#include "fixtures/ObjectModels.h"
#include "runtime/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace Qor::Game::Objects {
namespace {

using Formats::Model;
using Formats::ModelAnimation;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

class ObjectMeshesTests : public ::testing::Test {
protected:
    // The caches are static and outlive the objects. Emptying them here, even after a failed
    // assertion, keeps one test's entries out of the next.
    void TearDown() override { QorObject::ClearCaches(); }
};

// A body box that rises 2 units a frame over three frames, and a head box that stays.
struct WalkingModel {
    std::shared_ptr<const Formats::Model> Model;
    std::shared_ptr<const Formats::ModelAnimation> Animation;
};

WalkingModel Walking() {
    auto body = Tests::BoxPart("BODY", {0, 0, 0}, {2, 2, 2});
    auto head = Tests::BoxPart("HEAD", {0, 0, 4}, {1, 1, 5});
    std::shared_ptr<Formats::Model> model = Tests::ModelOf("WALKER", {body, head});
    model->Points = {{1, 0, 0}, {0, 3, 0}};
    // Deliberately larger than the parts, which together span (0, 0, 0) to (2, 2, 5), so a test
    // can tell the stored box from a computed one.
    model->Bounds = {{-9, -9, -9}, {9, 9, 9}};

    Authoring::AnimationFixture fixture;
    fixture.FramesPerSecond = 1;
    fixture.FrameCount = 3;
    fixture.Motion.assign(3, {});
    fixture.Points = {{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}};  // a track for point 0 only
    // One step of (0, 0, 2) for each of the box's eight vertices. Two such blocks put the bottom
    // of the body at z = 0, 2 and 4 in frames 0, 1 and 2.
    const std::vector<std::int8_t> rise{0, 0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2};
    // The animation names only BODY. HEAD has no entry and so keeps its stored vertices in every
    // frame.
    fixture.Parts = {Authoring::AnimationPartFixture{"BODY", 1.0f, Authoring::KeyedFrames(body->Vertices, 1, {Authoring::KeyedBlock{rise, 2}, Authoring::KeyedBlock{rise, 9}})}};
    auto data = std::make_shared<const std::vector<std::uint8_t>>(Authoring::AnimationBytes(fixture));
    return {model, ModelAnimation::Read("RISE", data, 0)};
}

TEST_F(ObjectMeshesTests, MeshesFollowTheAnimationFrame) {
    const WalkingModel walking = Walking();
    QorObject object;
    // Without a model the lists are empty, and asking for them is not an error.
    EXPECT_TRUE(object.FrameMeshes().empty());
    EXPECT_TRUE(object.PartBoxes().empty());

    object.Model = walking.Model;
    EXPECT_EQ(object.FrameMeshes(), walking.Model->GetPartVertices());
    // The same address shows that the object hands out the cached meshes and not a copy.
    EXPECT_EQ(&object.FrameMeshes(), &QorObject::StaticMeshes(walking.Model));

    object.SetAnimation(walking.Animation, 0);
    object.AnimationFrame = 2;
    const PartMeshes& frame = object.FrameMeshes();
    EXPECT_EQ(&frame, &QorObject::AnimatedMeshes(walking.Model, walking.Animation)[2]);
    ASSERT_EQ(frame.size(), 2u);
    // The first body vertex starts at z = 0 and has risen 2 units twice by frame 2.
    EXPECT_EQ(frame[0][0], Vector3(0, 0, 4));
    EXPECT_EQ(frame[1], walking.Model->Parts[1]->Vertices);

    const std::vector<PartBox>& boxes = object.PartBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].Valid);
    EXPECT_EQ(boxes[0].Min, Vector3(0, 0, 4));
    EXPECT_EQ(boxes[0].Max, Vector3(2, 2, 6));
    EXPECT_EQ(boxes[1].Max, Vector3(1, 1, 5));

    // A frame the animation does not have shows the model as stored.
    object.AnimationFrame = 7;
    EXPECT_EQ(&object.FrameMeshes(), &QorObject::StaticMeshes(walking.Model));
    EXPECT_EQ(object.PartBoxes()[0].Max, Vector3(2, 2, 2));
}

TEST_F(ObjectMeshesTests, HiddenPartsLeaveTheMeshesAndTheBox) {
    const WalkingModel walking = Walking();
    QorObject object;
    // With no model there are neither parts nor a stored box, so the default box is returned.
    EXPECT_EQ(object.LocalBox(), Formats::Box{});

    object.Model = walking.Model;
    // The union of the body, (0, 0, 0) to (2, 2, 2), and the head, (0, 0, 4) to (1, 1, 5).
    EXPECT_EQ(object.LocalBox(), (Formats::Box{{0, 0, 0}, {2, 2, 5}}));

    // Part 33 shares the bit of part 1.
    EXPECT_EQ(QorObject::PartBit(33), QorObject::PartBit(1));
    object.HiddenParts = QorObject::PartBit(33);
    // A hidden part keeps its place with an empty mesh, so part indices stay valid for the parts
    // after it.
    const PartMeshes visible = object.VisibleMeshes();
    EXPECT_EQ(visible[0].size(), 8u);
    EXPECT_TRUE(visible[1].empty());
    EXPECT_EQ(object.LocalBox(), (Formats::Box{{0, 0, 0}, {2, 2, 2}}));

    // With every part hidden the model's own box stands in.
    object.HiddenParts = 0x3;
    EXPECT_EQ(object.LocalBox(), walking.Model->Bounds);

    // A part without vertices has no box.
    auto empty = std::make_shared<Model::Part>();
    auto model = Tests::ModelOf("HALF", {empty, Tests::BoxPart("REST", {1, 1, 1}, {3, 3, 3})});
    QorObject half;
    half.Model = model;
    EXPECT_FALSE(half.PartBoxes()[0].Valid);
    // The invalid box is left out of the union, so the result is exactly the box of the other
    // part.
    EXPECT_EQ(half.LocalBox(), (Formats::Box{{1, 1, 1}, {3, 3, 3}}));
}

TEST_F(ObjectMeshesTests, FindPartMatchesExactly) {
    QorObject object;
    // -1 stands both for a name that is not found and for an object without a model. Names are
    // compared whole and with case.
    EXPECT_EQ(object.FindPart("HEAD"), -1);
    object.Model = Walking().Model;
    EXPECT_EQ(object.FindPart("HEAD"), 1);
    EXPECT_EQ(object.FindPart("BODY"), 0);
    EXPECT_EQ(object.FindPart("head"), -1);
    EXPECT_EQ(object.FindPart("HEA"), -1);
}

TEST_F(ObjectMeshesTests, PartPointFollowsTheTrackScaleAndYaw) {
    const WalkingModel walking = Walking();
    QorObject object;
    object.Position = {10, 20, 30};
    // The object's own position is the answer whenever there is no such point: no model, a
    // negative index, or one past the end.
    EXPECT_EQ(object.PartPoint(0), object.Position);

    object.Model = walking.Model;
    object.Scale = 2;
    object.Yaw = 90;
    object.Pitch = 45;  // only the yaw turns points
    // The point (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and added to
    // the position. Point 1 goes from (0, 3, 0) through (0, 6, 0) to (-6, 0, 0).
    ExpectNear(object.PartPoint(0), {10, 22, 30});
    ExpectNear(object.PartPoint(1), {4, 20, 30});
    EXPECT_EQ(object.PartPoint(2), object.Position);
    EXPECT_EQ(object.PartPoint(-1), object.Position);

    object.SetAnimation(walking.Animation, 0);
    object.AnimationFrame = 1;
    // The track has x = 2 at frame 1, so the offset is 4 along y after scaling and turning.
    ExpectNear(object.PartPoint(0), {10, 24, 30});
    // A frame beyond the track takes its last entry.
    object.AnimationFrame = 40;
    // Unlike the meshes, which return to the stored model for a frame out of range, a point holds
    // its last track entry: x = 3, scaled to 6.
    ExpectNear(object.PartPoint(0), {10, 26, 30});
    // Point 1 has no track: the model's point.
    ExpectNear(object.PartPoint(1), {4, 20, 30});
}

TEST_F(ObjectMeshesTests, PartCenterUsesTheCurrentVertices) {
    QorObject object;
    object.Position = {1, 2, 3};
    EXPECT_EQ(object.PartCenter(0), object.Position);

    // Has a stored box but no vertices, to reach the path that cannot compute a centre from a
    // mesh.
    auto hollow = std::make_shared<Model::Part>();
    hollow->Bounds = {{2, 0, 0}, {4, 0, 0}};
    object.Model = Tests::ModelOf("M", {Tests::BoxPart("BODY", {0, 0, 0}, {2, 2, 2}), hollow});
    object.Scale = 2;
    object.Yaw = 90;
    object.Pitch = 90;
    EXPECT_EQ(object.PartCenter(-1), object.Position);
    // Through the whole world matrix: (1, 1, 1) scaled, pitched up, turned.
    ExpectNear(object.PartCenter(0), Vector3::Transform({1, 1, 1}, object.WorldMatrix()));
    // Without vertices: the stored box's centre (3, 0, 0), scaled and turned by the yaw only.
    ExpectNear(object.PartCenter(1), {1, 8, 3});
    EXPECT_EQ(object.PartCenter(2), object.Position);
}

// Segment against triangle in world space, the slow way, for comparison.
std::optional<float> WorldHeight(const QorObject& object, Vector3 from, Vector3 to) {
    const Matrix4x4 world = object.WorldMatrix();
    const Model::Part& part = *object.Model->Parts[0];
    std::optional<float> best;
    // Lies beyond the range 0 to 1 that a hit can have, so the first hit is accepted.
    float bestT = 2;
    const Vector3 d = to - from;
    for (std::size_t t = 0; t < part.Indices.size() / 3; ++t) {
        const Vector3 a = Vector3::Transform(part.Vertices[static_cast<std::size_t>(part.Indices[3 * t])], world);
        const Vector3 b = Vector3::Transform(part.Vertices[static_cast<std::size_t>(part.Indices[3 * t + 1])], world);
        const Vector3 c = Vector3::Transform(part.Vertices[static_cast<std::size_t>(part.Indices[3 * t + 2])], world);
        const Vector3 n = Vector3::Cross(b - a, c - a);
        const double denominator = Vector3::Dot(n, d);
        // The segment runs parallel to the triangle's plane, or the triangle has no area, and the
        // division below would have no meaning.
        if (std::fabs(denominator) < 1e-12) {
            continue;
        }
        // The fraction of the way from the start to the end at which the plane is crossed. For a
        // plane at z = 2 and a segment from z = 100 to -100 it is (2 - 100) / -200 = 0.49. The
        // length of n cancels out, so n need not be normalised.
        const double s = Vector3::Dot(n, a - from) / denominator;
        if (s < 0 || s > 1) {
            continue;
        }
        const Vector3 p = from + d * static_cast<float>(s);
        // Inside when p lies on the inner side of all three edges.
        const double e0 = Vector3::Dot(Vector3::Cross(b - a, p - a), n);
        const double e1 = Vector3::Dot(Vector3::Cross(c - b, p - b), n);
        const double e2 = Vector3::Dot(Vector3::Cross(a - c, p - c), n);
        if (e0 >= 0 && e1 >= 0 && e2 >= 0 && s < bestT) {
            bestT = static_cast<float>(s);
            // The result is the world height of the nearest hit and not the fraction along the
            // segment.
            best = p.Z;
        }
    }
    return best;
}

TEST_F(ObjectMeshesTests, RaycastPartAgreesWithAWorldSpaceTest) {
    QorObject object;
    object.Model = Tests::BoxModel({-1, -2, -3}, {3, 2, 1});
    // A scale other than 1, three different angles and an offset make each part of the world
    // matrix matter.
    object.Scale = 1.5f;
    object.Yaw = 37;
    object.Pitch = -20;
    object.Roll = 65;
    object.Position = {100, -50, 20};
    const Collision::Solids::ISurface& surface = object;
    EXPECT_TRUE(surface.HasSurface());

    // The fixed seed makes the segments the same in every run, so a failing index can be
    // reproduced.
    Random random(1234);
    auto between = [&random](float low, float high) { return low + (high - low) * random.NextSingle(); };
    // (1, 0, -1) is the middle of the box in object space, taken into the world.
    const Vector3 centre = Vector3::Transform({1, 0, -1}, object.WorldMatrix());
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector3 direction =
            Vector3::Normalize(Vector3(between(-1, 1), between(-1, 1), between(-1, 1)) + Vector3(0, 0, 0.001f));
        // Scaled by 1.5, the box reaches 3 units from its centre along its own axes and about 5.2
        // at the corners, so a start 40 away lies outside.
        const Vector3 from = centre + direction * 40;
        // Toward a point well inside, through it, or stopping short of the box.
        const Vector3 aim = centre + Vector3(between(-1, 1), between(-1, 1), between(-1, 1));
        // Every third segment covers a fifth of the way and ends far outside. The others reach the
        // aim point, at most about 1.7 from the centre and thus inside the box, or go beyond it,
        // so they must hit.
        const float reach = i % 3 == 0 ? 0.2f : between(1, 2);
        const Vector3 to = from + (aim - from) * reach;
        const std::optional<float> expected = WorldHeight(object, from, to);
        const std::optional<float> actual = surface.RaycastPart(0, from, to);
        ASSERT_EQ(actual.has_value(), expected.has_value()) << "segment " << i;
        if (actual) {
            ++hits;
            EXPECT_NEAR(*actual, *expected, 1e-3) << "segment " << i;
        }
    }
    // About 200 hits are expected. The bounds make sure that both outcomes occurred, since two
    // tests that never hit would also agree.
    EXPECT_GT(hits, 150);
    EXPECT_LT(hits, 300);

    // Segments that pass the box by.
    EXPECT_FALSE(object.RaycastPart(0, centre + Vector3(20, 0, 0), centre + Vector3(20, 0, 30)).has_value());
    // A part the model does not have.
    EXPECT_FALSE(object.RaycastPart(1, centre + Vector3(0, 0, 40), centre).has_value());
    EXPECT_FALSE(object.RaycastPart(-1, centre + Vector3(0, 0, 40), centre).has_value());
    // A model squashed flat cannot be turned back into object space.
    QorObject flat = object;
    flat.Scale = 0;
    EXPECT_FALSE(flat.RaycastPart(0, centre + Vector3(0, 0, 40), centre).has_value());
}

TEST_F(ObjectMeshesTests, RaycastPartHitsTheNearestFaceFromAbove) {
    QorObject object;
    // Placed at z = 10, the box has its bottom at world height 10 and its top at 12.
    object.Model = Tests::BoxModel({-1, -1, 0}, {1, 1, 2});
    object.Position = {5, 5, 10};
    // Off the diagonal that two triangles of a face share.
    const std::optional<float> top = object.RaycastPart(0, {5.3f, 4.6f, 100}, {5.3f, 4.6f, -100});
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(*top, 12, 1e-4);
    // From below the answer is 10: the face nearest the segment's start counts, not the highest
    // one.
    const std::optional<float> bottom = object.RaycastPart(0, {5.3f, 4.6f, -100}, {5.3f, 4.6f, 100});
    ASSERT_TRUE(bottom.has_value());
    EXPECT_NEAR(*bottom, 10, 1e-4);
    // A segment ending inside the box still meets the face it crossed.
    EXPECT_NEAR(object.RaycastPart(0, {5.3f, 4.6f, 100}, {5.3f, 4.6f, 11}).value_or(0), 12, 1e-4);
    // This segment stops at z = 13, one unit above the top face, and hits are not looked for
    // beyond its end.
    EXPECT_FALSE(object.RaycastPart(0, {5.3f, 4.6f, 100}, {5.3f, 4.6f, 13}).has_value());
}

TEST_F(ObjectMeshesTests, MarkedTrianglesAreNeverHit) {
    // The box's top face (triangles 2 and 3) marked: a ray from above meets the bottom.
    auto part = Tests::BoxPart("BODY", {-1, -1, 0}, {1, 1, 2});
    part->MarkedTriangles[2] = 1;
    part->MarkedTriangles[3] = 1;
    QorObject object;
    object.Model = Tests::ModelOf("MARKED", {part});
    // The segment passes the marked top and reaches the bottom from inside the box, so a face can
    // be hit from either side.
    const std::optional<float> hit = object.RaycastPart(0, {0.2f, 0.3f, 50}, {0.2f, 0.3f, -50});
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(*hit, 0, 1e-5);

    // A triangle the reader marked for its corner outside the vertices.
    Authoring::ModelPartFixture quad;
    quad.Vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Corner 40 is past the four vertices. The model is written to bytes and read back because it
    // is the reader that marks such a triangle.
    quad.Triangles = {Authoring::TriangleFixture{0, 1, 2, 0, {}, 0}, Authoring::TriangleFixture{0, 2, 40, 0, {}, 0}};
    Authoring::ModelFixture fixture;
    fixture.Parts = {quad};
    const auto bytes = Authoring::ModelBytes(fixture);
    QorObject read;
    read.Model = Model::Read("QUAD", bytes, 0, false);
    ASSERT_TRUE(read.Model->Parts[0]->IsTriangleMarked(1));
    EXPECT_TRUE(read.RaycastPart(0, {0.5f, -0.5f, 5}, {0.5f, -0.5f, -5}).has_value());
    // This point lies in the half of the square on the far side of the diagonal from corner 0 to
    // corner 2, which the first triangle does not cover.
    EXPECT_FALSE(read.RaycastPart(0, {-0.5f, 0.5f, 5}, {-0.5f, 0.5f, -5}).has_value());
}

// The same object asked again and again while its model, animation and frame change and the
// caches are emptied answers as a new object with the same model, animation and frame does.
TEST_F(ObjectMeshesTests, AnObjectsBoxesFollowItsModelAnimationAndTheCaches) {
    const WalkingModel walking = Walking();
    auto half = Tests::ModelOf("HALF", {Tests::BoxPart("LOW", {0, 0, 0}, {1, 1, 1}),
                                        Tests::BoxPart("REST", {1, 1, 1}, {3, 3, 7})});
    struct Step {
        const char* Name;
        std::shared_ptr<const Formats::Model> Model;
        std::shared_ptr<const Formats::ModelAnimation> Animation;
        std::int32_t Frame;
        bool ClearFirst;
        Formats::Box Expected;
    };
    // The boxes are unions over the parts. In frame 1 the body spans z = 2 to 4 and the head 4 to
    // 5, giving 2 to 5; in frame 2 the body spans 4 to 6, giving 4 to 6.
    const Step steps[] = {
        {"stored model", walking.Model, nullptr, 0, false, {{0, 0, 0}, {2, 2, 5}}},
        {"animation frame 2", walking.Model, walking.Animation, 2, false, {{0, 0, 4}, {2, 2, 6}}},
        {"a frame the animation lacks", walking.Model, walking.Animation, 7, false, {{0, 0, 0}, {2, 2, 5}}},
        {"animation frame 1", walking.Model, walking.Animation, 1, false, {{0, 0, 2}, {2, 2, 5}}},
        {"another model", half, nullptr, 0, false, {{0, 0, 0}, {3, 3, 7}}},
        {"another model, the walk's animation", half, walking.Animation, 2, false, {}},
        {"back to the walk", walking.Model, walking.Animation, 2, false, {{0, 0, 4}, {2, 2, 6}}},
        {"caches emptied", walking.Model, walking.Animation, 0, true, {{0, 0, 0}, {2, 2, 5}}},
        {"caches emptied, stored model", walking.Model, nullptr, 0, true, {{0, 0, 0}, {2, 2, 5}}},
        {"caches emptied, another model", half, nullptr, 0, true, {{0, 0, 0}, {3, 3, 7}}},
    };
    // One object lives through all the steps, so an answer kept from an earlier step would differ
    // from that of the fresh object.
    QorObject object;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        if (step.ClearFirst) {
            QorObject::ClearCaches();
        }
        object.Model = step.Model;
        object.Animation = step.Animation;
        object.AnimationFrame = step.Frame;
        QorObject fresh;
        fresh.Model = step.Model;
        fresh.Animation = step.Animation;
        fresh.AnimationFrame = step.Frame;
        const std::vector<PartBox>& boxes = object.PartBoxes();
        // Equal addresses show that both objects were given the same cache entry, not just equal
        // boxes.
        EXPECT_EQ(&boxes, &fresh.PartBoxes());
        EXPECT_EQ(object.LocalBox(), fresh.LocalBox());
        // For the other model combined with the walk's animation, only agreement with the fresh
        // object is required. The expected box in that step is a blank and is not compared.
        if (step.Animation == nullptr || step.Model == walking.Model) {
            EXPECT_EQ(object.LocalBox(), step.Expected);
        }
    }
}

TEST_F(ObjectMeshesTests, CachesAreSharedAndWarmedAhead) {
    const WalkingModel walking = Walking();
    QorObject::WarmPartBoxes(walking.Model, walking.Animation);
    const auto& meshes = QorObject::AnimatedMeshes(walking.Model, walking.Animation);
    EXPECT_EQ(&QorObject::AnimatedMeshes(walking.Model, walking.Animation), &meshes);
    // One set of part meshes for each of the animation's three frames.
    ASSERT_EQ(meshes.size(), 3u);

    // Objects on many threads ask at once: every one sees the same cached boxes.
    std::vector<const std::vector<PartBox>*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&seen, &walking, i] {
            QorObject object;
            object.Model = walking.Model;
            object.Animation = walking.Animation;
            object.AnimationFrame = 1;
            seen[i] = &object.PartBoxes();
        });
    }
    for (std::thread& thread : threads) {
        // Joining makes the writes to seen visible before they are compared. A thread destroyed
        // without being joined would end the program.
        thread.join();
    }
    for (const auto* boxes : seen) {
        EXPECT_EQ(boxes, seen[0]);
    }
    EXPECT_EQ((*seen[0])[0].Min, Vector3(0, 0, 2));

    // Cleared caches are built again on the next use.
    QorObject::ClearCaches();
    QorObject object;
    object.Model = walking.Model;
    EXPECT_EQ(object.PartBoxes()[0].Max, Vector3(2, 2, 2));
}

} // namespace
} // namespace Qor::Game::Objects
