/*
 * Checks how FrameBlend draws things between two game ticks, and how PullTowardEye shifts an
 * object that pokes through a wall. The mesh tests share a fixture that gives an object a previous
 * state at frame 0 and a current one at frame 1, then read its vertices at a chosen TickFraction.
 * The debris test calls the static piece functions directly, first without and then with a
 * previous pose. The last test compares pulled world matrices with factors worked out by hand.
 */
#include "game/views/FrameBlend.h"
#include "game/viewer/PullTowardEye.h"

#include "CameraRig.h"
#include "fixtures/ObjectModels.h"
#include "fixtures/TwoFrameModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Qor::Game::ViewerTests {
namespace {

using Objects::QorObject;
using Qor::Tests::TwoFrameModel;

class FrameBlendMeshTests : public ::testing::Test {
protected:
    // One test edits the cached animation frames in place, so the caches are emptied after each
    // test; otherwise the changed frames could reach the next one.
    void TearDown() override { QorObject::ClearCaches(); }

    // An object of the model between its two frames, at fraction t of the tick.
    std::shared_ptr<QorObject> Between(const TwoFrameModel& model) {
        auto object = std::make_shared<QorObject>();
        object->Model = model.Model;
        object->SetAnimation(model.Animation, 1);
        object->AnimationTime = 0;
        object->AnimationFrame = 0;
        // Time 0 and frame 0 become the previous state here, so this must come before the lines
        // below move the object on to frame 1.
        object->SavePrevious();
        object->AnimationTime = 1;
        object->AnimationFrame = 1;
        return object;
    }

    // Two moving parts of 4 vertices, one that stays.
    TwoFrameModel model = TwoFrameModel::Build(3, 4, 2);
    FrameBlend blend{true};
};

TEST_F(FrameBlendMeshTests, MovingPartsAreBlendedAndStillOnesCopied) {
    auto object = Between(model);
    for (float t : {0.5f, 0.25f, 0.0f}) {
        SCOPED_TRACE(t);
        blend.TickFraction = t;
        const FrameBlend::PartMeshes& frame = blend.BlendedFrame(*object);
        ASSERT_EQ(frame.size(), 3u);
        for (std::size_t p = 0; p < 3; ++p) {
            ASSERT_EQ(frame[p].size(), 4u);
            // Parts 0 and 1 rise by Rise over the tick and part 2 stays at 0. With Rise at 2, t =
            // 0.25 puts the moving parts at z 0.5.
            const float z = p < 2 ? TwoFrameModel::Rise * t : 0;
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_EQ(frame[p][k], Vector3(static_cast<float>(k), static_cast<float>(p), z));
            }
        }
    }
    // At the end of the tick there is nothing to blend: the current frame.
    blend.TickFraction = 1;
    EXPECT_EQ(&blend.BlendedFrame(*object), &object->FrameMeshes());
}

TEST_F(FrameBlendMeshTests, TheResultLastsUntilTheNextCallForTheSameModel) {
    auto first = Between(model);
    auto second = Between(model);
    // The second object starts from time 0.5 instead of 0, so half a tick on it stands at 0.75 and
    // its moving parts at z 1.5.
    second->Previous->AnimationTime = 0.5f;
    const TwoFrameModel other = TwoFrameModel::Build(1, 2, 1);
    auto third = Between(other);
    blend.TickFraction = 0.5f;
    const FrameBlend::PartMeshes& a = blend.BlendedFrame(*first);
    EXPECT_EQ(a[0][0].Z, 1.0f);
    const FrameBlend::PartMeshes& c = blend.BlendedFrame(*third);
    EXPECT_NE(&a, &c) << "each model has its own buffers";
    EXPECT_EQ(a[0][0].Z, 1.0f);
    const FrameBlend::PartMeshes& b = blend.BlendedFrame(*second);
    // Buffers belong to the model, not the object: after this call a reads the second object's
    // vertices, so a caller must be done with a result before asking for another object of that
    // model.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(b[0][0].Z, 1.5f);
    EXPECT_EQ(blend.MeshCache.size(), 2u);
}

TEST_F(FrameBlendMeshTests, APartWhoseFramesDifferInSizeShowsTheCurrentFrame) {
    auto object = Between(model);
    // The two frames of the cache made to disagree: frame 0's first part loses a vertex, frame
    // 1's second part gains one.
    auto& frames = const_cast<Formats::ModelAnimation::PoseFrames&>(QorObject::AnimatedMeshes(model.Model, model.Animation));
    // Part 0 now has 3 vertices against 4, and part 1 has 4 against 5, so neither can be paired
    // vertex by vertex.
    frames[0][0].pop_back();
    frames[1][1].push_back({9, 9, 9});
    blend.TickFraction = 0.5f;
    const FrameBlend::PartMeshes& frame = blend.BlendedFrame(*object);
    const FrameBlend::PartMeshes& now = object->FrameMeshes();
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[0], now[0]);
    EXPECT_EQ(frame[1], now[1]);
    EXPECT_EQ(frame[1].size(), 5u);
    EXPECT_EQ(frame[2], now[2]);
}

TEST(DebrisPieceBlendTests, PiecesBlendFromTheirPreviousPoseOnceTheyHaveOne) {
    Scripts::Debris::Piece piece;
    piece.position = {4, 0, 2};
    const float h = std::sqrt(0.5f);
    piece.rotation = {0, 0, h, h};  // a quarter turn about z
    for (float t : {0.0f, 0.5f, 2.0f}) {
        EXPECT_EQ(FrameBlend::LerpPiecePosition(piece, t), piece.position) << "no previous state";
        const Quaternion r = FrameBlend::LerpPieceRotation(piece, t);
        EXPECT_EQ(r.Z, piece.rotation.Z);
        EXPECT_EQ(r.W, piece.rotation.W);
    }
    piece.previousPosition = {0, 0, 0};
    piece.previousRotation = Quaternion::Identity();
    piece.hasPrevious = true;
    ExpectNear(FrameBlend::LerpPiecePosition(piece, 0.25f), {1, 0, 0.5f});
    EXPECT_EQ(FrameBlend::LerpPiecePosition(piece, 1), piece.position);
    // Half of the quarter turn is 45 degrees, which takes the x axis to (h, h, 0).
    const Vector3 turned = Vector3::Transform(Vector3{1, 0, 0}, FrameBlend::LerpPieceRotation(piece, 0.5f));
    ExpectNear(turned, {h, h, 0}, 1e-5f);
    ExpectNear(Vector3::Transform(Vector3{1, 0, 0}, FrameBlend::LerpPieceRotation(piece, 1)), {0, 1, 0}, 1e-5f);
}

TEST(PullTowardEyeTests, AnObjectTouchingASurfaceInFrontOfItIsDrawnInFrontOfTheSurface) {
    // The yard's wall stands at x = 150; the eye looks at it along +x from x = 100.
    CameraRig rig;
    const Vector3 eye{100, 0, 5};
    const Vector3 forward{1, 0, 0};
    struct Case {
        const char* What;
        Vector3 Corner;  // of the unit box
        bool Model;
        float Pull;      // 1: unchanged
    };
    // The eye is 50 from the wall and the first box's far side is 50.6 from the eye, so its factor
    // is 49 / 50.6, about 0.968. In the other rows the matrix must come back unchanged.
    const Case cases[] = {
        // The far samples at x 150.6 pull most: 0.98 of the way to the wall.
        {"through the wall", {149.6f, -0.5f, 4.5f}, true, 0.98f * 50 / 50.6f},
        {"in front of the wall", {140, -0.5f, 4.5f}, true, 1},
        {"well behind the wall", {155, -0.5f, 4.5f}, true, 1},
        {"without a model", {149.6f, -0.5f, 4.5f}, false, 1},
        {"behind the eye", {60, -0.5f, 4.5f}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QorObject object;
        if (c.Model) {
            object.Model = Qor::Tests::BoxModel({0, 0, 0}, {1, 1, 1});
        }
        const Matrix4x4 world = Matrix4x4::CreateTranslation(c.Corner);
        const Matrix4x4 pulled = PullTowardEye(world, object, eye, forward, rig.Space);
        if (c.Pull == 1) {
            EXPECT_EQ(pulled, world);
            continue;
        }
        // The pull scales both corners toward the eye by the same factor, so each slides along its
        // own line of sight: the box keeps its outline on screen and only its depth changes.
        for (const Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 1, 1}}) {
            const Vector3 placed = Vector3::Transform(p, world);
            ExpectNear(Vector3::Transform(p, pulled), eye + (placed - eye) * c.Pull, 1e-3f);
        }
    }
    // Looking the other way nothing is in front of the eye.
    QorObject object;
    object.Model = Qor::Tests::BoxModel({0, 0, 0}, {1, 1, 1});
    const Matrix4x4 world = Matrix4x4::CreateTranslation({149.6f, -0.5f, 4.5f});
    EXPECT_EQ(PullTowardEye(world, object, eye, {-1, 0, 0}, rig.Space), world);
}

} // namespace
} // namespace Qor::Game::ViewerTests
