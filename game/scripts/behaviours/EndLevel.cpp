/*
 * Runs the break-up in stages that Update steps through: the player's climb speed, rise, must pass
 * TiltRise before the camera tilts, and the tilt must reach its target before the flash grows.
 * Start sorts the arena's triangles into queue once; each tick then moves a few from queue to torn
 * and pieces, and the pieces circle the player's position. Update does nothing until Start has
 * stored the runtime, which is held as a plain pointer and must outlive the break-up. Without an
 * arena the queue stays empty, but the lift, tilt and flash still run.
 */
#include "game/scripts/behaviours/EndLevel.h"

#include "game/level/IRenderTarget.h"
#include "game/level/LevelData.h"
#include "game/level/MaterialResolver.h"
#include "game/objects/FrameRounding.h"
#include "game/player/Yelt.h"
#include "game/scripts/behaviours/IBehaviourRuntime.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "runtime/core/Exceptions.h"
#include "runtime/math/Matrix3x2.h"
#include "runtime/math/Vector2.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Qor::Game::Scripts {

namespace {

// A triangle with this flag bit is left out of the queue.
constexpr std::int32_t HiddenTriangle = 0x10;
constexpr std::int32_t MostTornPerTick = 8; // Next(8): 0 to 7 a tick
// The gains are added per unit of dt. SpinGain, MostSpin and RiseGain serve both the pieces and
// the player; at dt 1 the spin reaches its limit on tick 17, since 16 x 0.15 is only 2.4.
constexpr float SpinGain = 0.15f;
constexpr float MostSpin = 2.5f;
constexpr float RiseGain = 0.025f;
// Replaces RiseGain for the player once his climb speed would pass TiltRise.
constexpr float FastRiseGain = 0.075f;
constexpr float TiltSpeed = 22.5f / 30.0f;
constexpr float FlashGain = 8.0f;
constexpr float MostFlash = 255.0f;
constexpr float ShakeAtStart = 5.0f;

// The material resolver's drawable test needs no renderer: it only looks names up. This target
// stands behind the resolver the break-up asks, and refuses every call that would upload.
class NoUploadTarget final : public Level::IRenderTarget {
public:
    using Material = Engine::Render::Material;

    std::int32_t CreateIndexTexture(std::int32_t, std::int32_t, Formats::ByteSpan) override { Refuse(); }
    void UpdateIndexTexture(std::int32_t, std::int32_t, std::int32_t, Formats::ByteSpan) override { Refuse(); }
    std::int32_t CreatePaletteTexture(Formats::ByteSpan) override { Refuse(); }
    std::int32_t UploadIndexedTexture(const Engine::Render::ReplacementImageSource&, const std::string&,
                                      const Formats::Texture&, Formats::ByteSpan, std::int32_t) override {
        Refuse();
    }
    void ApplyModImage(const Engine::Render::ReplacementImageSource&, const std::string&, const Formats::Texture&,
                       Formats::ByteSpan, std::int32_t, std::int32_t) override {
        Refuse();
    }
    void UploadRgbaImage(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Formats::ByteVector) override {
        Refuse();
    }
    Engine::Render::BitmapFont CreateFont(std::shared_ptr<const Formats::Font>, Formats::ByteSpan,
                                          const Engine::Render::ReplacementImageSource&, const std::string&) override {
        Refuse();
    }
    void ReserveArrayLayer(const Material&) override { Refuse(); }
    void AddArrayImage(const Material&, std::int32_t, std::int32_t, Formats::ByteVector) override { Refuse(); }
    std::int32_t CreateMesh(std::span<const Engine::Render::Vertex>) override { Refuse(); }
    std::int32_t CreateVertexBuffer(std::int32_t) override { Refuse(); }
    void UpdateVertices(std::int32_t, std::span<const Engine::Render::Vertex>) override { Refuse(); }
    void Draw(std::int32_t, std::int32_t, std::int32_t, const Material&, std::int32_t) override { Refuse(); }
    void DrawLines(std::int32_t, std::int32_t, std::int32_t, const Material&) override { Refuse(); }
    void DrawTransformed(std::int32_t, std::int32_t, std::int32_t, const Material&, std::int32_t,
                         const Matrix4x4&) override {
        Refuse();
    }
    Engine::Render::VertexAllocation AllocateVertices(std::int32_t) override { Refuse(); }
    bool FarLayer() const override { return false; }
    void SetFarLayer(bool) override { Refuse(); }
    void DrawImage(std::int32_t, std::int32_t, Vector2, const Engine::Render::Rect&, const Engine::Render::Rect&,
                   const Engine::Render::Colour&) override {
        Refuse();
    }
    void FillRect(const Engine::Render::Rect&, const Engine::Render::Colour&) override { Refuse(); }
    void DrawRectOutline(const Engine::Render::Rect&, float, const Engine::Render::Colour&) override { Refuse(); }
    float DrawText(const Engine::Render::BitmapFont&, std::string_view, float, float, float, float) override {
        Refuse();
    }
    // Queries such as these change nothing, so they answer with fixed values instead of throwing.
    float GetAspectRatio() const override { return 1.0f; }
    Engine::Render::Rect GetCanvasRect() const override { return {0, 0, 360, 360}; }
    Vector2 WindowToCanvas(Vector2 position) const override { return position; }
    Engine::Render::FrameStats LastFrame() const override { return {}; }
    Engine::Render::StereoMode StereoMode() const override { return Engine::Render::StereoMode::Off; }
    void PushOverlayLayer(const Engine::Render::View&, const Engine::Render::Rect&, std::int32_t,
                          std::int32_t) override {
        Refuse();
    }
    void ClearCurrentLayer() override { Refuse(); }

private:
    // Being noreturn, it lets the overrides that should return a value end without a return
    // statement.
    [[noreturn]] static void Refuse() {
        throw InvalidOperationException("The break-up's material test cannot upload or draw.");
    }
};

// The largest z of the triangle's corners.
float HighestCorner(const Formats::Arena& arena, std::int32_t triangle) {
    const auto first = static_cast<std::size_t>(triangle) * 3;
    // Starting at minus infinity lets the first corner replace it even in an arena wholly below z
    // 0. The indices are used unchecked, so the caller must have skipped marked triangles.
    float highest = -std::numeric_limits<float>::infinity();
    for (std::size_t i = first; i < first + 3; ++i) {
        highest = std::max(highest, arena.Vertices[static_cast<std::size_t>(arena.Indices[i])].Z);
    }
    return highest;
}

// The mean of the three corners, where a torn piece starts: z values 0, 3 and 6 give 3. Indices
// are unchecked here too, as the queue holds only triangles that passed ChoosePieces.
Vector3 Centroid(const Formats::Arena& arena, std::int32_t triangle) {
    const auto first = static_cast<std::size_t>(triangle) * 3;
    Vector3 sum;
    for (std::size_t i = first; i < first + 3; ++i) {
        sum = sum + arena.Vertices[static_cast<std::size_t>(arena.Indices[i])];
    }
    return sum / 3.0f;
}

} // namespace

void EndLevel::Start(IBehaviourRuntime& owner) {
    runtime = &owner;
    // Cleared first, so that when no arena is found nothing of an earlier start stays in the
    // queue.
    arena.reset();
    name.clear();
    queue.clear();
    if (Level::LevelData* level = owner.LevelData()) {
        arena = level->FindArena(owner.CurrentArena());
    }
    if (arena) {
        name = arena->Name;
        // ChoosePieces uses the arena and the level data without a null test, so it may run only
        // once both are known.
        queue = ChoosePieces();
    }
    owner.Player()->in_sequence = true;
    owner.Player()->level_ending = true;
    owner.RaiseShake(ShakeAtStart);
}

std::deque<std::int32_t> EndLevel::ChoosePieces() const {
    Level::LevelData& level = *runtime->LevelData();
    // The session's flags (the triangle groups hide and show triangles); the file's when the
    // arena is not one of the level's list.
    const std::optional<std::size_t> index = level.IndexOf(*arena);
    const std::vector<std::int32_t>& flags = index ? level.FlagsOf(*index) : arena->TriangleFlags;
    const Level::TextureArchives archives = level.TextureArchivesFor(*arena);
    NoUploadTarget target;
    const Level::MaterialResolver resolver(target, level.Dti, Engine::Render::Shading{}, nullptr);
    // Remembers the answer for each material, failures included, so that CanResolve runs once per
    // material and not once per triangle.
    std::unordered_map<std::int32_t, bool> drawable;

    struct Candidate {
        std::int32_t triangle;
        float height;
    };
    std::vector<Candidate> chosen;
    const std::int32_t count = arena->TriangleCount();
    chosen.reserve(static_cast<std::size_t>(count));
    for (std::int32_t t = 0; t < count; ++t) {
        // There may be fewer flags than triangles: one past their end counts as visible. The
        // material list has no such test and must reach every triangle that gets that far.
        const auto at = static_cast<std::size_t>(t);
        // A triangle with a corner outside the vertices has no shape to tear.
        if ((at < flags.size() && (flags[at] & HiddenTriangle) != 0) || arena->IsTriangleMarked(t)) {
            continue;
        }
        const std::int32_t material = arena->TriangleMaterials[at];
        auto known = drawable.find(material);
        if (known == drawable.end()) {
            known = drawable.emplace(material, resolver.CanResolve(material, arena->Materials, archives)).first;
        }
        if (known->second) {
            chosen.push_back({t, HighestCorner(*arena, t)});
        }
    }
    // Neighbours that share their top corner have equal heights; a plain sort could order them
    // differently from one library to another.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const Candidate& a, const Candidate& b) { return a.height > b.height; });
    std::deque<std::int32_t> order;
    for (const Candidate& candidate : chosen) {
        order.push_back(candidate.triangle);
    }
    return order;
}

void EndLevel::Update(float dt) {
    if (done || runtime == nullptr) {
        return;
    }
    Yelt::Yelt& player = *runtime->Player();
    // The draw is made even when the queue is empty and does not depend on dt, so each tick until
    // the end takes one number here from the runtime's generator.
    TearPieces(runtime->Random().Next(MostTornPerTick));
    // The pieces turn about the player's position from before this tick's lift.
    UpdatePieces(player.position, dt);
    LiftPlayer(dt);
    // At dt 1 rise grows by 0.025 a tick from 0, so the camera waits about 120 ticks.
    if (rise <= TiltRise) {
        return;
    }
    const float target = TargetTilt();
    // From 0 to a target of -32 at 0.75 a tick takes 43 ticks, the last one cut short by the
    // clamp. The return keeps the flash back until the tick after. A target of 0 or more skips the
    // tilt.
    if (tilt > target) {
        tilt = std::max(tilt - TiltSpeed * dt, target);
        player.camera_tilt = tilt;
        return;
    }
    flash += FlashGain * dt;
    // The larger value wins, so a brighter flash already on the player is not dimmed. At dt 1 the
    // counter passes 255 on tick 32 and 300 on tick 38, and the player's value stays at the limit
    // in between.
    player.white_flash = std::max(player.white_flash, std::min(flash, MostFlash));
    if (flash > LastFlash) {
        // Set before the callback, so that an Update made from inside it returns at once and
        // onDone cannot run twice.
        done = true;
        if (onDone) {
            onDone();
        }
    }
}

void EndLevel::TearPieces(std::int32_t count) {
    for (std::int32_t i = 0; i < count && !queue.empty(); ++i) {
        const std::int32_t triangle = queue.front();
        queue.pop_front();
        // torn keeps the index for good, while the piece leaves its own list once it has flown too
        // high.
        torn.push_back(triangle);
        auto piece = std::make_shared<Piece>();
        piece->triangle = triangle;
        piece->position = Centroid(*arena, triangle);
        pieces.push_back(std::move(piece));
    }
}

void EndLevel::UpdatePieces(Vector3 centre, float dt) {
    // Runs from the back, so that erasing a piece shifts only those already moved this tick.
    for (std::size_t i = pieces.size(); i-- > 0;) {
        Piece& piece = *pieces[i];
        piece.riseSpeed += RiseGain * dt;
        piece.spinSpeed = std::min(piece.spinSpeed + SpinGain * dt, MostSpin);
        // Only x and y turn, so the piece keeps its level distance from the centre. At 2.5 degrees
        // a piece 10 units away moves about 0.44. Its own angle grows by the same degrees below.
        const Matrix3x2 turn = Matrix3x2::CreateRotation(ToRadians(piece.spinSpeed * dt));
        const Vector2 offset =
            Vector2::Transform({piece.position.X - centre.X, piece.position.Y - centre.Y}, turn);
        piece.position.X = centre.X + offset.X;
        piece.position.Y = centre.Y + offset.Y;
        piece.position.Z += piece.riseSpeed * dt;
        piece.angle += piece.spinSpeed * dt;
        if (piece.position.Z > centre.Z + PieceCeiling) {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void EndLevel::LiftPlayer(float dt) {
    Yelt::Yelt& player = *runtime->Player();
    spin = std::min(spin + SpinGain * dt, MostSpin);
    player.yaw -= spin * dt;
    // rise is a speed, not a height. The slow gain is tried first: from 2.99 it would give 3.015,
    // which is above TiltRise, so the fast gain applies and rise becomes 3.065.
    const float slow = rise + RiseGain * dt;
    rise = slow > TiltRise ? rise + FastRiseGain * dt : slow;
    player.position.Z += rise * dt;
    elapsed += dt;
    // elapsed is not reset at the switch, so K_FLOATC goes on from the frame time K_TAKEOF had
    // reached. With takeoffFrames 0 K_TAKEOF is never shown.
    const char* animation = elapsed < static_cast<float>(takeoffFrames) ? "K_TAKEOF" : "K_FLOATC";
    player.ride_animation =
        Yelt::Yelt::RideAnimation{animation, static_cast<float>(Objects::TruncateFrameTime(elapsed))};
}

float EndLevel::TargetTilt() const {
    // Kept when no arena is held or it has no record; the result is then (-60 - 4) x 0.5 = -32.
    float f = DefaultArenaPitch;
    if (arena) {
        if (const Formats::Dti::ArenaInfo* info = runtime->LevelData()->FindArenaInfo(arena->Name)) {
            f = info->CameraPitch;
        }
    }
    return (-60.0f - f) * 0.5f;
}

std::string EndLevel::Describe() const {
    // std::round takes halves away from zero, so a flash of 2.5 prints as 3; the format alone
    // would round it to the even 2.
    return fmt::format("end of level: torn {}, pieces {}, rise {:.2f}, tilt {:.1f}, flash {:.0f}", torn.size(),
                       pieces.size(), rise, tilt, std::round(flash));
}

} // namespace Qor::Game::Scripts
