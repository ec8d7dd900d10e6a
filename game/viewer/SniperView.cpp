/*
 * Draws the sniper rounds in flight and, while the player is in sniper mode, the scope picture
 * around them. Draw hands the overlay a snapshot of the scope first, then uses the overlay's
 * transform to place one layer for each flying round's camera and one for the chamber.
 * StrikeCamera works apart from Draw: it advances a playing strike scene, draws its plane and
 * returns the view to use. Both paths draw objects through the same drawer and a palette set kept
 * for each arena.
 */
#include "game/viewer/SniperView.h"

#include "game/level/LevelData.h"
#include "game/player/Yelt.h"
#include "game/objects/ScriptGeometry.h"
#include "game/scripts/ScriptRuntime.h"
#include "game/views/FrameBlend.h"
#include "game/level/IRenderTarget.h"
#include "game/views/ObjectView.h"
#include "runtime/math/ScalarMath.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game {

using Engine::Render::Rect;

namespace {

// The round views' boxes in the overlay's 640 x 480 frame, from the window's corner.
constexpr float WindowX = 20;
constexpr float WindowY = 60;
constexpr float WindowWidth = 600;
constexpr float WindowHeight = 360;
// Indexed by round slot. The window's corner is added when drawing, so at scale 1 and offset 0 the
// first box starts at 92, 70.
constexpr std::array<Vector2, 3> RoundBoxes{{{72, 10}, {228, 0}, {384, 10}}};
constexpr float RoundBoxWidth = 140;
constexpr float RoundBoxHeight = 70;

// The chamber's camera.
constexpr float ChamberFov = 71.50777f;
constexpr float ChamberNear = 1;
constexpr float ChamberFar = 1000;
// The strike scene's camera keeps the horizontal field of view of this vertical one at 4:3.
constexpr float StrikeFov = 12.078419f;
constexpr float RadiansToDegrees = 180.0f / 3.1415927f;

// Chamber pose keys by whole slot: x, z, the angles about z, y and x in degrees, the scale.
struct ChamberKey {
    float X, Z, AngleZ, AngleY, AngleX, Scale;
};
constexpr std::array<ChamberKey, 4> ChamberKeys{{
    {-225, 65, -30, 180, 90, 4},
    {-203, 107, 0, 180, 0, 9},
    {-176, 145, 0, 180, 0, 9},
    {-154, 174, 0, 180, 0, 9},
}};
// The chamber camera sits at the origin looking along -y, so this puts the rounds 242 units in
// front of it, between its near and far planes.
constexpr float ChamberDepth = -242;

// The unit vector perpendicular to the direction in its vertical plane, pointing up.
Vector3 UpAcross(Vector3 direction) {
    const Vector3 up = Vector3::UnitZ();
    // Taking away the part along the direction leaves the part across it. This needs a unit
    // direction that is not vertical, since a vertical one leaves nothing to normalize.
    return Vector3::Normalize(up - direction * Vector3::Dot(direction, up));
}

float Lerp(float a, float b, float t) {
    return a * (1 - t) + b * t;
}

} // namespace

// The drawing function holds the shared pointer itself, so the object view lives as long as the
// function does.
SniperView::SniperView(Level::IRenderTarget& renderer, std::shared_ptr<Objects::ObjectView> objectView,
                       std::shared_ptr<Level::LevelData> level, std::shared_ptr<Hud::SniperOverlay> overlay)
    : SniperView(
          renderer,
          [view = std::move(objectView)](const Objects::QorObject& object, const Level::PaletteSet& palettes,
                                         const Matrix4x4& world,
                                         const Objects::PartMeshes& frame) { view->Draw(object, palettes, world, frame); },
          std::move(level), std::move(overlay)) {}

SniperView::SniperView(Level::IRenderTarget& renderer, ObjectDrawer drawObject,
                       std::shared_ptr<Level::LevelData> level, std::shared_ptr<Hud::SniperOverlay> overlay)
    : m_renderer(renderer), m_drawObject(std::move(drawObject)), m_level(std::move(level)),
      m_overlay(std::move(overlay)) {
    m_paletteSets.max_load_factor(1.0f);
    for (auto& round : m_chamberRounds) {
        round = std::make_shared<Objects::QorObject>();
    }
}

// Builds an arena's set at its first request and returns the kept one afterwards.
const Level::PaletteSet& SniperView::PaletteSetFor(const std::string& arena) {
    if (const auto found = m_paletteSets.find(arena); found != m_paletteSets.end()) {
        return found->second;
    }
    return m_paletteSets.emplace(arena, Level::PaletteSet::For(*m_level, arena)).first->second;
}

void SniperView::DrawObject(const Objects::QorObject& object, const std::string& arena, const Matrix4x4& world) {
    m_drawObject(object, PaletteSetFor(arena), world, object.FrameMeshes());
}

void SniperView::Draw(const Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, const FrameBlend& blend, float dt) {
    const float f = blend.Enabled ? blend.TickFraction : 1.0f;
    // Drawn before the sniper mode test, so rounds still in the air stay visible after the player
    // leaves the scope.
    if (runtime.SniperRounds) {
        for (const auto& round : runtime.SniperRounds->FlyingObjects()) {
            DrawObject(*round, round->Arena, runtime.SniperRounds->BlendedPose(*round, f));
        }
    }
    if (!player.sniper_mode) {
        // The overlay still gets the time step outside sniper mode, with no snapshot to show.
        m_overlay->Update(dt, std::nullopt);
        return;
    }
    m_roundViews.clear();
    if (runtime.SniperRounds) {
        // Every slot adds an entry, flying or not, so that an entry's index also picks its box in
        // RoundBoxes.
        for (std::int32_t slot = 0; slot < ChamberSlots; ++slot) {
            m_roundViews.push_back(runtime.SniperRounds->BlendedPosition(slot, f));
        }
    }
    Hud::ScopeSnapshot snapshot;
    snapshot.Zoom = blend.Zoom;
    if (player.inventory) {
        snapshot.Ammo = player.inventory->ammo;
        snapshot.Selected = player.inventory->selected_ammo;
    }
    snapshot.Views = m_roundViews;
    snapshot.Strike = StrikeAnswer(player, runtime);
    m_overlay->Update(dt, snapshot);

    // At 16:9 the argument is 640, the canvas width that belongs to a height of 360.
    const Hud::FrameTransform frame = m_overlay->MakeTransform(m_renderer.GetAspectRatio() * 360);
    const float s = frame.Scale;
    const float b = frame.OffsetX;
    for (std::size_t i = 0; i < m_roundViews.size() && i < RoundBoxes.size(); ++i) {
        // Only x takes the offset. With a scale of 0.75 and an offset of 80, the first box starts
        // at 149, 52.5 and measures 105 by 52.5.
        DrawRoundCamera(m_roundViews[i], {(RoundBoxes[i].X + WindowX) * s + b, (RoundBoxes[i].Y + WindowY) * s,
                                          RoundBoxWidth * s, RoundBoxHeight * s});
    }
    DrawChamber(player, runtime, blend.Reload, {WindowX * s + b, WindowY * s, WindowWidth * s, WindowHeight * s});
}

std::int32_t SniperView::StrikeAnswer(const Yelt::Yelt& player, Scripts::ScriptRuntime& runtime) {
    // Without the strike ammo selected, or while the reload timer runs, the answer is NoStrike and
    // no target is searched for. NoTarget therefore means that the strike is ready but finds
    // nothing, or that the runtime has no air strike.
    if (!player.inventory || player.inventory->selected_ammo != StrikeAmmo || !player.scope ||
        player.scope->reload_timer > 0) {
        return Hud::ScopeSnapshot::NoStrike;
    }
    const bool target =
        runtime.AirStrike && runtime.AirStrike->FindTarget(player.EyePosition(), player.AimDirection()).has_value();
    return target ? Hud::ScopeSnapshot::ValidTarget : Hud::ScopeSnapshot::NoTarget;
}

void SniperView::DrawRoundCamera(const Hud::RoundView& view, const Rect& rectangle) {
    if (view.Mode != Scripts::SniperRounds::Flying) {
        return;
    }
    const float aspect = rectangle.Width / rectangle.Height;
    // This vertical angle makes the horizontal one 90 degrees whatever the box's shape: the 140 by
    // 70 box has aspect 2 and gets about 53.1 degrees.
    const float fov = 2 * std::atan(1 / aspect) * RadiansToDegrees;
    const CameraView camera = CameraView::Build(view.Point, view.Direction, UpAcross(view.Direction), fov, aspect,
                                                CameraView::NearPlane, CameraView::FarPlane);
    // The layer shows the main picture from the round; nothing is drawn into it here.
    m_renderer.PushOverlayLayer(camera.ToRenderView(), rectangle, 0, 0);
    m_renderer.ClearCurrentLayer();
}

void SniperView::DrawChamber(const Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, float reload,
                             const Rect& rectangle) {
    if (!player.inventory || !player.scope) {
        return;
    }
    const std::int32_t ammo = player.inventory->selected_ammo;
    // The selected ammo indexes RoundModels below, so a value outside the table draws no chamber.
    if (ammo < 0 || ammo >= static_cast<std::int32_t>(RoundModels.size())) {
        return;
    }
    const Objects::QorObject::ModelPtr model =
        runtime.FindModel(runtime.CurrentArena, std::string(RoundModels[static_cast<std::size_t>(ammo)]));
    if (!model) {
        return;
    }
    // Up is -z here, so a round with a larger z appears lower in the picture.
    const CameraView camera = CameraView::Build({0, 0, 0}, {0, -1, 0}, {0, 0, -1}, ChamberFov,
                                                rectangle.Width / rectangle.Height, ChamberNear, ChamberFar);
    bool drawn = false;
    for (std::int32_t k = 0; k < ChamberSlots && player.scope->chamber > k; ++k) {
        // The reload fraction slides all rounds along the keys together: at 0.25 the first two
        // stand at slots 0.25 and 1.25. Slot 0 itself is not drawn, so at rest the first round is
        // left out. The negated comparison also skips a NaN slot.
        const float slot = static_cast<float>(k) + reload;
        if (slot == 0 || !(slot < ChamberSlots)) {
            continue;
        }
        // The layer is pushed only once a round is certain to be drawn, so an empty chamber adds
        // none.
        if (!drawn) {
            m_renderer.PushOverlayLayer(camera.ToRenderView(), rectangle, 1, 1);
            drawn = true;
        }
        Objects::QorObject& round = *m_chamberRounds[static_cast<std::size_t>(k)];
        const Pose pose = ChamberPose(slot);
        // The object is reused from frame to frame and repeats the pose of the matrix below,
        // because the drawer receives both.
        round.Model = model;
        round.Flags = Objects::QorObject::RollingFlag;
        round.RollingBasis = pose.Rotation;
        round.Position = pose.Position;
        round.Scale = pose.Scale;
        // Scaled, turned by the rolling basis, then placed.
        const Matrix4x4 world = Matrix4x4::CreateScale(pose.Scale, pose.Scale, pose.Scale) * pose.Rotation *
                                Matrix4x4::CreateTranslation(pose.Position);
        DrawObject(round, runtime.CurrentArena, world);
    }
    // Matches the push in the loop, which happens at most once.
    if (drawn) {
        m_renderer.ClearCurrentLayer();
    }
}

SniperView::Pose SniperView::ChamberPose(float slot) {
    // The whole part picks the keys (saturating, NaN 0); slots of 3 or more are never asked for,
    // so the last pair of keys also serves anything beyond.
    const float whole = std::isnan(slot) ? 0.0f : std::floor(slot);
    // Stopping at 2 keeps the second key, a + 1, inside the table of four.
    const auto a = static_cast<std::size_t>(std::clamp(whole, 0.0f, 2.0f));
    // Slot 1.25 gives a = 1 and t = 0.25, so x is -196.25, z is 116.5 and the scale stays 9.
    const float t = (std::isnan(slot) ? 0.0f : slot) - static_cast<float>(a);
    const ChamberKey& from = ChamberKeys[a];
    const ChamberKey& to = ChamberKeys[a + 1];
    const float x = Lerp(from.X, to.X, t);
    const float z = Lerp(from.Z, to.Z, t);
    const float angleZ = Lerp(from.AngleZ, to.AngleZ, t) * Scripts::DegreesToRadians;
    const float angleY = Lerp(from.AngleY, to.AngleY, t) * Scripts::DegreesToRadians;
    const float angleX = Lerp(from.AngleX, to.AngleX, t) * Scripts::DegreesToRadians;
    // Applied from left to right: about x, then y with its sign reversed, then z.
    const Matrix4x4 rotation = Matrix4x4::CreateRotationX(angleX) * Matrix4x4::CreateRotationY(-angleY) *
                               Matrix4x4::CreateRotationZ(angleZ);
    return {rotation, {x, ChamberDepth, z}, Lerp(from.Scale, to.Scale, t)};
}

std::optional<CameraView> SniperView::StrikeCamera(Scripts::ScriptRuntime& runtime, bool skip, float dt) {
    const std::shared_ptr<Scripts::StrikeScene>& scene = runtime.StrikeScene;
    if (!scene || !scene->Playing) {
        return std::nullopt;
    }
    // A skip ends the scene before it advances, so its plane is not drawn again.
    if (skip) {
        scene->End();
        return std::nullopt;
    }
    scene->Advance(dt);
    // Advance can end the scene, so the state is tested again before the camera points and the
    // plane are used.
    if (!scene->Playing) {
        return std::nullopt;
    }
    const auto [eye, target] = scene->CameraPoints();
    const Objects::QorObject& plane = *scene->PlaneObject;
    // The plane is drawn as part of asking for the camera, so a second call in a frame would draw
    // it twice and advance the scene twice.
    DrawObject(plane, plane.Arena, plane.WorldMatrix());
    const Vector3 forward = Vector3::Normalize(target - eye);
    const float aspect = m_renderer.GetAspectRatio();
    return CameraView::Build(eye, forward, UpAcross(forward), CameraView::FovForAspect(StrikeFov, aspect), aspect,
                             CameraView::NearPlane, CameraView::FarPlane);
}

} // namespace Qor::Game
