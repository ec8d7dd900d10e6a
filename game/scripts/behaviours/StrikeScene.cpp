/*
 * Plays the strike cutscene by stepping a plane object of its own through an animation while the
 * whole scene turns. Start looks up the model and animation, dresses the plane and sets Playing;
 * Advance then moves Time, counted in animation frames, and Heading, in degrees, and copies both
 * to the plane. CameraPoints derives the camera from the same two values, so plane and camera stay
 * in step. Each way out, including a start that lacks its data, runs OnEnd if one is set.
 */
#include "game/scripts/behaviours/StrikeScene.h"

#include "game/objects/ScriptGeometry.h"
#include "runtime/text/String.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {

namespace {

// NaN gives 0; values beyond the int range saturate.
std::int32_t SaturatingFrame(float time) {
    // Converting a NaN or an out-of-range float to an integer is undefined in C++, so these cases
    // are answered before the cast.
    if (std::isnan(time)) {
        return 0;
    }
    // As a float this limit rounds up to 2147483648, the first value that no longer fits.
    if (time >= 2147483647.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (time <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(time);
}

} // namespace

std::uint32_t CockpitHiddenParts(const Formats::Model& model) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < model.Parts.size(); ++i) {
        const std::string name = String::ToUpperInvariant(model.Parts[i]->Name);
        if (std::find(StrikeScene::CockpitParts.begin(), StrikeScene::CockpitParts.end(), name) ==
            StrikeScene::CockpitParts.end()) {
            mask |= Objects::QorObject::PartBit(static_cast<std::int32_t>(i));
        }
    }
    return mask;
}

void StrikeScene::Start(const IStrikeSceneSource& runtime, Kind kind, Plane plane) {
    const std::string arena = runtime.SceneArena();
    const std::string name = kind != 0 ? "X_STRIKD" : "X_STRIKB";
    const IStrikeSceneSource::ModelPtr model = runtime.SceneModel(arena, name);
    Animation = kind != 0 ? runtime.ArenaAnimation(arena, name) : runtime.ItemAnimation(name);
    // CameraPoints falls back on the model's points 1 and 0, hence the demand for two points. The
    // plane object is still untouched when this returns.
    if (!model || !Animation || Animation->FrameCount == 0 || model->Points.size() <= 1) {
        if (OnEnd) {
            OnEnd();
        }
        return;
    }
    PlaneObject->TypeName = name;
    PlaneObject->Model = model;
    PlaneObject->Arena = arena;
    PlaneObject->Animation = Animation;
    PlaneObject->HiddenParts = plane == Cockpit ? CockpitHiddenParts(*model) : 0;
    Playing = true;
    PlaneObject->AnimationFrame = SaturatingFrame(Time);
    PlaneObject->Yaw = Heading;
}

namespace {

constexpr float FramesPerSecond = 30;
constexpr float TurnPerSecond = 45;

// Point k of a track, clamped into it; the origin for an empty track.
Vector3 TrackPoint(const std::vector<Vector3>& track, std::int32_t k) {
    if (track.empty()) {
        return {};
    }
    // Both ends are clamped, so a track shorter than the animation holds its last point.
    return track[static_cast<std::size_t>(std::clamp(k, 0, static_cast<std::int32_t>(track.size()) - 1))];
}

} // namespace

void StrikeScene::Advance(float dt) {
    if (!Playing) {
        return;
    }
    // With a speed factor of 1, a dt of 0.1 adds 3 frames and 4.5 degrees.
    Time += Animation->FramesPerSecond * FramesPerSecond * dt;
    Heading += TurnPerSecond * dt;
    if (Time >= static_cast<float>(Animation->FrameCount)) {
        // Playing is cleared before the callback, so an End or Advance called from inside OnEnd
        // returns at once instead of running it again.
        Playing = false;
        if (OnEnd) {
            OnEnd();
        }
        return;
    }
    PlaneObject->AnimationFrame = SaturatingFrame(Time);
    PlaneObject->Yaw = Heading;
}

void StrikeScene::End() {
    if (!Playing) {
        return;
    }
    Playing = false;
    if (OnEnd) {
        OnEnd();
    }
}

std::pair<Vector3, Vector3> StrikeScene::CameraPoints() const {
    const std::int32_t frames = Animation ? Animation->FrameCount : 0;
    // Time can stand past the last frame once the scene has ended: 41.5 in an animation of 40
    // frames gives frame 39.
    const std::int32_t k = std::min(SaturatingFrame(Time), frames - 1);
    const std::vector<std::vector<Vector3>> noTracks;
    const std::vector<std::vector<Vector3>>& tracks = Animation ? Animation->PointFrames : noTracks;
    const std::vector<Vector3> noPoints;
    const std::vector<Vector3>& extra = PlaneObject->Model ? PlaneObject->Model->Points : noPoints;
    Vector3 eye;
    if (tracks.size() >= 2) {
        eye = TrackPoint(tracks[1], k);
    } else if (extra.size() >= 2) {
        eye = extra[1];
    }
    Vector3 target;
    if (!tracks.empty()) {
        target = TrackPoint(tracks[0], k);
    } else if (!extra.empty()) {
        target = extra[0];
    }
    const Matrix4x4 turn = Matrix4x4::CreateRotationZ(Heading * DegreesToRadians);
    return {Vector3::Transform(eye, turn), Vector3::Transform(target, turn)};
}

} // namespace Qor::Game::Scripts
