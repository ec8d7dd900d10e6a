/*
 * Draws the player's animations frame by frame from a table that gives each name a kind of motion,
 * a frame count and a lean. PlayerAnimations walks the table, DrawFrame asks PoseAt for the joint
 * angles of a frame and paints the limbs through Figure, and the finished canvas becomes a coded
 * sprite frame. The names and the archive entries both come from the one sorted map, so they agree
 * in content and order. A new animation needs just a row in the table, unless it moves in a new
 * way.
 */
#include "tools/demo/DemoFigure.h"

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoPalette.h"

#include <cmath>
#include <map>
#include <numbers>

namespace Qor::Demo {
namespace {

constexpr std::int32_t FrameWidth = 48;
constexpr std::int32_t FrameHeight = 80;
constexpr float Pi = std::numbers::pi_v<float>;

// How an animation moves its figure.
enum class Motion { Stand, Walk, Jump, Fall, Chute, Down, Roll, Slide, Hang, Flash };

// Frames must be at least 1 for a sprite to have a picture, and PoseAt divides by it. For a roll,
// Lean is no angle but the direction of the turn, -1 or 1.
struct AnimationStyle {
    Motion Kind = Motion::Stand;
    std::int32_t Frames = 1;
    float Lean = 0; // sideways lean in radians
};

const std::map<std::string, AnimationStyle>& Styles() {
    static const std::map<std::string, AnimationStyle> styles = {
        {"K_STILL", {Motion::Stand, 1}},     {"K_IDLE", {Motion::Stand, 4}},     {"K_RUN", {Motion::Walk, 8}},
        {"K_SIDE", {Motion::Walk, 8, 0.2f}}, {"K_TRN45", {Motion::Walk, 4}},     {"K_JUMP", {Motion::Jump, 6}},
        {"K_RJMP", {Motion::Jump, 6}},       {"K_FALL", {Motion::Fall, 4}},      {"K_CHUTE", {Motion::Chute, 8}},
        {"K_CHUTEC", {Motion::Chute, 4}},    {"K_LAND", {Motion::Jump, 4}},      {"K_SHOT", {Motion::Stand, 4}},
        {"K_RUNFIR", {Motion::Walk, 8}},     {"K_SPWEP", {Motion::Stand, 6}},    {"K_BANG", {Motion::Down, 8}},
        {"K_BFLIP", {Motion::Down, 8}},      {"K_SLIP", {Motion::Slide, 4}},     {"K_SLIDE", {Motion::Slide, 4}},
        {"K_FSLIDE", {Motion::Slide, 4}},    {"K_BSLIDE", {Motion::Slide, 4}},   {"K_HANG", {Motion::Hang, 4}},
        {"K_CRASHL", {Motion::Down, 6}},     {"K_ROLLL", {Motion::Roll, 8, -1}}, {"K_ROLLR", {Motion::Roll, 8, 1}},
        {"K_HELM", {Motion::Stand, 6}},      {"K_MUZZF", {Motion::Flash, 2}},    {"K_BCKUP", {Motion::Walk, 8}},
        {"K_SURF", {Motion::Slide, 4}},      {"K_SURFJ", {Motion::Jump, 4}},
    };
    return styles;
}

struct Pose {
    float LeftLeg = 0, RightLeg = 0;  // swing of the legs (radians, 0 straight down)
    float LeftArm = 0, RightArm = 0;  // swing of the arms
    float Crouch = 0;                 // how far the hips come down, 0 to 1
    float Tilt = 0;                   // the whole figure's tilt (radians)
};

Pose PoseAt(const AnimationStyle& style, std::int32_t frame) {
    // Runs from 0 to just below 1, so the last frame leads back into the first without repeating
    // it. An animation of one frame stays at t = 0 with no swing.
    const float t = static_cast<float>(frame) / static_cast<float>(style.Frames);
    const float swing = std::sin(2 * Pi * t);
    Pose pose;
    switch (style.Kind) {
    case Motion::Stand:
        pose.LeftArm = pose.RightArm = 0.15f + 0.05f * swing;
        break;
    case Motion::Walk:
        // Legs go opposite ways and each arm goes against the leg on its side. In an eight-frame
        // walk, frame 2 has swing 1: legs at 0.5 and -0.5, arms at -0.4 and 0.4, hips lowest.
        // Frame 6 mirrors it.
        pose.LeftLeg = 0.5f * swing;
        pose.RightLeg = -0.5f * swing;
        pose.LeftArm = -0.4f * swing;
        pose.RightArm = 0.4f * swing;
        pose.Crouch = 0.1f * std::abs(swing);
        break;
    case Motion::Jump:
        pose.LeftLeg = pose.RightLeg = 0.4f;
        // The arms start high and sink while the crouch straightens out, so this motion does not
        // loop smoothly as the swinging ones do.
        pose.LeftArm = pose.RightArm = 2.2f - t;
        pose.Crouch = 0.4f * (1 - t);
        break;
    case Motion::Fall:
        pose.LeftLeg = 0.3f + 0.2f * swing;
        pose.RightLeg = 0.3f - 0.2f * swing;
        pose.LeftArm = pose.RightArm = 2.5f;
        break;
    case Motion::Chute:
    case Motion::Hang:
        pose.LeftArm = pose.RightArm = 2.8f;
        pose.LeftLeg = 0.1f * swing;
        pose.RightLeg = -0.1f * swing;
        pose.Tilt = 0.1f * swing;
        break;
    case Motion::Down:
        // The figure topples in the first half and lies still in the second: with eight frames the
        // tilt reaches 1.4 at frame 4 and stays there.
        pose.Tilt = 1.4f * std::min(1.0f, t * 2);
        pose.LeftArm = pose.RightArm = 1.0f;
        break;
    case Motion::Roll:
        // One full turn over the animation, 45 degrees a frame for eight frames.
        pose.Tilt = style.Lean * 2 * Pi * t;
        pose.Crouch = 0.6f;
        pose.LeftLeg = pose.RightLeg = 1.2f;
        break;
    case Motion::Slide:
        pose.LeftLeg = 0.6f;
        pose.RightLeg = -0.2f;
        pose.LeftArm = 1.2f + 0.1f * swing;
        pose.RightArm = 1.2f - 0.1f * swing;
        pose.Crouch = 0.3f;
        break;
    case Motion::Flash:
        break;
    }
    // A roll has already used Lean as its direction; adding it here would turn every frame by a
    // further radian.
    if (style.Kind != Motion::Roll) {
        pose.Tilt += style.Lean;
    }
    return pose;
}

// Holds the canvas by reference, so it must not outlive it. Offsets are taken before the tilt,
// with y growing downwards: a positive tilt carries the head, at (0, -30), to the right.
struct Figure {
    DemoCanvas& Canvas;
    float Cx, Cy; // the hips
    float Tilt;

    // A point at (dx, dy) from the hips, turned by the tilt.
    std::pair<float, float> At(float dx, float dy) const {
        return {Cx + dx * std::cos(Tilt) - dy * std::sin(Tilt), Cy + dx * std::sin(Tilt) + dy * std::cos(Tilt)};
    }
    // A limb from (dx, dy), swung by the angle, of the length.
    void Limb(float dx, float dy, float angle, float length, float thickness, std::uint8_t index) {
        const auto [x0, y0] = At(dx, dy);
        // The sideways reach is halved, which keeps swung limbs narrow. Angle 0 points straight
        // down and angles past a quarter turn point up: an arm of 20 at 2.8 ends about 19 above
        // its shoulder and 3 to the side.
        const auto [x1, y1] = At(dx + std::sin(angle) * length * 0.5f, dy + std::cos(angle) * length);
        Canvas.Line(x0, y0, x1, y1, thickness, index);
    }
};

DemoCanvas DrawFrame(const AnimationStyle& style, std::int32_t frame) {
    DemoCanvas canvas(FrameWidth, FrameHeight);
    // The flash has no figure: a bright core in a darker disc, smaller in the second frame.
    // Returning here keeps it away from the pose.
    if (style.Kind == Motion::Flash) {
        const float r = frame == 0 ? 9.0f : 6.0f;
        canvas.Disc(24, 40, r, Colours::Gold.At(0.7f));
        canvas.Disc(24, 40, r * 0.5f, Colours::Gold.At(1.0f));
        return canvas;
    }
    const Pose pose = PoseAt(style, frame);
    // A crouch lowers the hips by 10 and shortens the legs by 8, so straight legs end at 74 when
    // upright and at 74.8 at a crouch of 0.4. The feet stay almost in place while the body sinks.
    Figure figure{canvas, 24, 44 + pose.Crouch * 10, pose.Tilt};
    // Legs, then the body over them, the backpack, arms and head.
    figure.Limb(-5, 0, pose.LeftLeg, 30 - pose.Crouch * 8, 7, Colours::Blue.At(0.3f));
    figure.Limb(5, 0, pose.RightLeg, 30 - pose.Crouch * 8, 7, Colours::Blue.At(0.4f));
    const auto [bx0, by0] = figure.At(0, -2);
    const auto [bx1, by1] = figure.At(0, -22);
    canvas.Line(bx0, by0, bx1, by1, 15, Colours::Red.At(0.5f));
    const auto [px, py] = figure.At(0, -14);
    canvas.Line(px, py - 5, px, py + 5, 9, Colours::Grey.At(0.35f));
    // The left angle is negated so that equal arm values spread the arms evenly to both sides.
    figure.Limb(-10, -20, -pose.LeftArm, 20, 5, Colours::Red.At(0.7f));
    figure.Limb(10, -20, pose.RightArm, 20, 5, Colours::Red.At(0.7f));
    const auto [hx, hy] = figure.At(0, -30);
    canvas.Disc(hx, hy, 6.5f, Colours::Skin.At(0.3f));
    canvas.Disc(hx, hy - 1, 5.5f, Colours::Gold.At(0.2f)); // the helmet seen from behind
    return canvas;
}

} // namespace

const std::vector<std::string>& PlayerAnimationNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& [name, style] : Styles()) {
            all.push_back(name);
        }
        return all;
    }();
    return names;
}

std::vector<ArchiveEntry> PlayerAnimations() {
    std::vector<ArchiveEntry> entries;
    for (const auto& [name, style] : Styles()) {
        std::vector<SpriteFrameRecord> frames;
        for (std::int32_t f = 0; f < style.Frames; ++f) {
            const DemoCanvas canvas = DrawFrame(style, f);
            // The offsets put the sprite's origin at the middle of the frame's bottom edge, so
            // frames of differing poses share one standing point.
            frames.push_back(CodedFrame(FrameWidth, FrameHeight, canvas.Pixels(), -FrameWidth / 2, -FrameHeight));
        }
        entries.push_back({name, SpriteEntry(frames)});
    }
    return entries;
}

} // namespace Qor::Demo
