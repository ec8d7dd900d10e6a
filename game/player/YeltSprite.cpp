/*
 * Draws the player as a flat picture facing the view. Draw gets an animation and frame from
 * ChooseFrame, lets ProbeOcclusion look for surfaces between the eye and the picture, and passes
 * the result to DrawFrame, which builds the quads and sends them to the renderer. A blocked
 * picture is pulled towards the eye along its lines of sight, so it keeps its size on screen. The
 * constructor uploads the animations known by state or name, and others come in through
 * AddAnimation. Textures are cached by animation name and frame, so drawing reuses the uploaded
 * ones.
 */
#include "game/player/YeltSprite.h"

#include "game/collision/ArenaSpace.h"
#include "game/mods/ModImages.h"
#include "game/objects/FrameRounding.h"
#include "game/objects/ScriptGeometry.h"
#include "game/level/IRenderTarget.h"
#include "runtime/math/ScalarMath.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Qor::Game::Yelt {

using Engine::Render::Material;
using Engine::Render::Vertex;
using State = Yelt::State;

namespace {

constexpr const char* ChuteName = "K_CHUTE";
constexpr const char* ChuteSwingName = "K_CHUTEC";
constexpr const char* MuzzleFlashName = "K_MUZZF";
constexpr const char* BackUpName = "K_BCKUP";
// Frames of "K_CHUTE" shown before the swing over "K_CHUTEC" starts.
constexpr std::int32_t ChuteOpeningFrames = 5;

// A hit counts only when the player is not more than this far behind the surface hit.
constexpr float SurfaceTolerance = -0.5f;
// Places the picture slightly in front of the surface hit instead of in its plane.
constexpr float SurfaceMargin = 0.98f;
// Keeps the picture from shrinking into the eye when a surface is very close to it.
constexpr float NearestPull = 0.1f;
// Below the waist the picture comes at most this close to the eye, and at least this share.
constexpr float LowerReach = 2.0f;
constexpr float LowerLeast = 0.5f;
// Moves the flash along the view, away from the eye, so it does not share a plane with the body.
constexpr float FlashAhead = 0.05f;
// The view is this many canvas units high, and one sprite pixel covers one unit.
constexpr float CanvasHeight = 360.0f;

// The unsigned count is capped before the cast, so a huge one cannot turn negative.
std::int32_t FrameCountOf(const Formats::SpriteAnimation& animation) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(animation.FrameCount(), INT32_MAX));
}

} // namespace

// Built once, on first use. FrameCount and ChooseFrame look states up here, so a new state needs a
// row. Looping animations wrap around and the others hold their last frame. HelmetOn and HelmetOff
// share one animation, which ChooseFrame plays backwards for HelmetOff.
const Qor::Dictionary<State, YeltSprite::StateAnimation>& YeltSprite::StateAnimations() {
    static const Qor::Dictionary<State, StateAnimation> table = [] {
        Qor::Dictionary<State, StateAnimation> states;
        const auto add = [&](State state, const char* name, bool looping) { states.Add(state, {name, looping}); };
        add(State::Still, "K_STILL", false);
        add(State::Idle, "K_IDLE", false);
        add(State::Run, "K_RUN", true);
        add(State::Side, "K_SIDE", true);
        add(State::Turn, "K_TRN45", true);
        add(State::Jump, "K_JUMP", false);
        add(State::RunJump, "K_RJMP", false);
        add(State::Fall, "K_FALL", true);
        add(State::Chute, ChuteName, false);
        add(State::Land, "K_LAND", false);
        add(State::Shot, "K_SHOT", true);
        add(State::RunFire, "K_RUNFIR", true);
        add(State::Throw, "K_SPWEP", false);
        add(State::Knocked, "K_BANG", false);
        add(State::GetUp, "K_BFLIP", false);
        add(State::Dead, "K_BANG", false);
        add(State::Slip, "K_SLIP", false);
        add(State::Slide, "K_SLIDE", true);
        add(State::SlideFast, "K_FSLIDE", true);
        add(State::SlideBrake, "K_BSLIDE", false);
        add(State::Hang, "K_HANG", false);
        add(State::HardLand, "K_CRASHL", false);
        add(State::RollLeft, "K_ROLLL", false);
        add(State::RollRight, "K_ROLLR", false);
        add(State::HelmetOn, "K_HELM", false);
        add(State::HelmetOff, "K_HELM", false);
        return states;
    }();
    return table;
}

// Some of these also belong to states; AnimationNames lists such names once.
const std::vector<std::string>& YeltSprite::RideAnimations() {
    static const std::vector<std::string> rides{"K_SURF", "K_SURFJ", "K_SLIP", "K_SLIDE", "K_FSLIDE", "K_BSLIDE"};
    return rides;
}

namespace {

// Keeps the order of first appearance.
void AddOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

// The states' animations, then the three used by name.
std::vector<std::string> OwnAnimationNames() {
    std::vector<std::string> names;
    for (const auto& entry : YeltSprite::StateAnimations()) {
        AddOnce(names, entry.second.Name);
    }
    for (const char* name : {ChuteSwingName, MuzzleFlashName, BackUpName}) {
        AddOnce(names, name);
    }
    return names;
}

} // namespace

// Lists names whether or not the sprites contain them, while the constructor skips the absent
// ones.
std::vector<std::string> YeltSprite::AnimationNames() {
    std::vector<std::string> names = OwnAnimationNames();
    for (const std::string& name : RideAnimations()) {
        AddOnce(names, name);
    }
    return names;
}

// Gives for example K_RUN_3. Preloading and finding mod images both build their keys here, so they
// must stay in step.
std::string YeltSprite::AnimationKey(const std::string& name, std::int32_t frame) {
    return fmt::format("{}_{}", name, frame);
}

YeltSprite::YeltSprite(Level::IRenderTarget& renderer, std::shared_ptr<Formats::Bni> sprites,
                       std::shared_ptr<const Formats::Dti> level, std::int32_t shading,
                       std::shared_ptr<const Mods::ModImages> modImages)
    : m_renderer(renderer), m_sprites(std::move(sprites)), m_shading(shading), m_level(std::move(level)),
      m_modImages(std::move(modImages)) {
    // The palette texture has to exist before UploadFrames, because MaterialFor puts its id into
    // each material.
    m_paletteTexture = m_renderer.CreatePaletteTexture(m_level->Palette->Colours);
    m_bodyBuffer = m_renderer.CreateVertexBuffer(BodyVertices);
    m_flashBuffer = m_renderer.CreateVertexBuffer(FlashVertices);
    std::vector<std::shared_ptr<const Formats::SpriteAnimation>> animations;
    for (const std::string& name : OwnAnimationNames()) {
        if (m_sprites->Index()->Contains(name)) {
            animations.push_back(m_sprites->GetSpriteAnimation(name));
        }
    }
    // All images are preloaded in one batch before UploadFrames asks for them one by one.
    PreloadModImages(animations);
    for (const auto& animation : animations) {
        UploadFrames(*animation);
    }
}

// An added animation takes precedence over one of the same name in the sprites. Null is ignored.
void YeltSprite::AddAnimation(std::shared_ptr<const Formats::SpriteAnimation> animation) {
    if (!animation) {
        return;
    }
    m_animations[animation->Name()] = animation;
    PreloadModImages({animation});
    UploadFrames(*animation);
}

std::int32_t YeltSprite::FrameCount(State state) const {
    return FrameCount(StateAnimations().At(state).Name);
}

// Gives 0 for an unknown name, which callers use as the test for whether an animation can be
// shown.
std::int32_t YeltSprite::FrameCount(const std::string& name) const {
    const auto added = m_animations.find(name);
    if (added != m_animations.end()) {
        return FrameCountOf(*added->second);
    }
    if (m_sprites->Index()->Contains(name)) {
        return FrameCountOf(*m_sprites->GetSpriteAnimation(name));
    }
    return 0;
}

// Asks the sprites without looking in their index, so test a name that may be absent with
// FrameCount first.
std::shared_ptr<const Formats::SpriteAnimation> YeltSprite::Animation(const std::string& name) const {
    const auto added = m_animations.find(name);
    if (added != m_animations.end()) {
        return added->second;
    }
    return m_sprites->GetSpriteAnimation(name);
}

// A ride animation comes first, then the folded chute, then the state. An empty result means that
// nothing is drawn.
std::optional<YeltSprite::FrameChoice> YeltSprite::ChooseFrame(const Yelt& player) const {
    if (player.ride_animation) {
        const std::int32_t n = FrameCount(player.ride_animation->Name);
        // A ride animation that is absent or empty falls through to the choices below.
        if (n > 0) {
            const std::int32_t k = Objects::Detail::SaturateToInt32(static_cast<double>(player.ride_animation->Frame));
            return FrameChoice{player.ride_animation->Name, Objects::FrameModulo(k, n)};
        }
    }
    if (player.chute_folded) {
        return FrameChoice{ChuteName, FoldedChuteFrame};
    }
    // A copy, so that changing the name for running backwards leaves the shared table as it is.
    StateAnimation entry = StateAnimations().At(player.state);
    if (player.beta_moves && player.state == State::Run && player.forward_speed < 0 && FrameCount(BackUpName) > 0) {
        entry.Name = BackUpName;
    }
    const std::int32_t n = FrameCountOf(*Animation(entry.Name));
    const std::int32_t f = Objects::Detail::SaturateToInt32(std::floor(static_cast<double>(player.anim_frame)));
    if (f >= ChuteOpeningFrames && player.state == State::Chute) {
        // Back and forth over the swing's frames; a swing of one frame stays on it, and one
        // without frames shows nothing.
        const std::int32_t m = FrameCountOf(*Animation(ChuteSwingName)) - 1;
        if (m < 0) {
            return std::nullopt;
        }
        if (m == 0) {
            return FrameChoice{ChuteSwingName, 0};
        }
        // One swing there and back takes twice the last index. With 4 frames m is 3 and p is 6, so
        // frames 5 to 11 of the state show 0, 1, 2, 3, 2, 1, 0. The 64-bit type keeps the doubling
        // from overflowing.
        const std::int64_t p = 2 * std::int64_t{m};
        std::int64_t k = (std::int64_t{f} - ChuteOpeningFrames) % p;
        if (k > m) {
            k = p - k;
        }
        return FrameChoice{ChuteSwingName, static_cast<std::int32_t>(k)};
    }
    if (n == 0) {
        return std::nullopt;
    }
    std::int32_t i = 0;
    if (entry.Looping) {
        i = Objects::FrameModulo(f, n);
    } else {
        // Holds the first frame for negative values and the last one once the animation has run
        // out.
        i = f < 0 ? 0 : std::min(f, n - 1);
    }
    // Reverses the order: of 8 frames, index 2 becomes 5.
    if (player.state == State::HelmetOff) {
        i = n - 1 - i;
    }
    return FrameChoice{entry.Name, i};
}

// forward and up must have unit length, since depths and the picture's height are measured with
// them. With a field of view of 90 degrees and the player at depth 180, one canvas unit is exactly
// one world unit.
void YeltSprite::Draw(const Yelt& player, Vector3 position, Vector3 eye, Vector3 forward, Vector3 up, float fov,
                      Collision::ArenaSpace& space) {
    const float d = Vector3::Dot(position - eye, forward);
    // The negated test also rejects a depth that is not a number, before anything is divided by
    // it.
    if (!player.visible || !(d > 0) || player.sniper_mode) {
        return;
    }
    // One canvas unit at the player's depth.
    const float s = std::tan(fov * 0.5f * Scripts::DegreesToRadians) * 2 * d / CanvasHeight;
    // Scaled to one canvas unit, so the quad corners can be given in sprite pixels.
    Vector3 right = Vector3::Normalize(Vector3::Cross(forward, up)) * s;
    // The roll to the left is drawn mirrored; the material is double sided, so the reversed
    // corners still show.
    if (player.state == State::RollLeft) {
        right = -right;
    }
    const Billboard billboard{position, right, up * s};
    const std::optional<FrameChoice> frame = ChooseFrame(player);
    if (!frame) {
        return;
    }
    // Half a world unit in canvas units. The picture is cut at this height above its origin, and
    // the two parts get their own pull.
    const float halfUnit = 0.5f / s;
    const Occlusion occlusion = ProbeOcclusion(eye, forward, billboard, *frame, halfUnit, space);
    // A hit at depth 5 with the player at 10 gives 0.49. Without a hit the upper part stays at the
    // player's depth.
    const float upper =
        occlusion.Hit ? ScalarMath::Min(ScalarMath::Max(occlusion.Depth / d * SurfaceMargin, NearestPull), 1.0f) : 1.0f;
    // At depth 10 this gives 0.8 without a hit, and at depth 3 the least share of 0.5. The upper
    // share caps it, so the lower part is not farther from the eye than the upper.
    const float lower = ScalarMath::Min(ScalarMath::Max((d - LowerReach) / d, LowerLeast), upper);
    DrawFrame(m_bodyBuffer, *frame, billboard, 0, 0, {eye, upper, lower, halfUnit});
    // The flash's frame comes from the player's firing step; one the animation lacks is not drawn.
    if (player.flash_visible && player.flash_frame >= 0 && player.flash_frame < FrameCount(MuzzleFlashName)) {
        const Billboard flash{position + forward * FlashAhead, billboard.Right, billboard.Up};
        // Both shares are the same, so the flash is one flat picture even if it is cut. Its own
        // buffer leaves the body's vertices untouched.
        DrawFrame(m_flashBuffer, {MuzzleFlashName, player.flash_frame}, flash, player.flash_x, player.flash_y,
                  {eye, upper, upper, 0});
    }
}

// Casts nine rays, to the top, cut and bottom rows at the left edge, the hot spot column and the
// right edge. The nearest accepted hit decides for the whole picture. Depth is measured along
// forward, not along the ray, so that Draw can divide it by the player's depth.
YeltSprite::Occlusion YeltSprite::ProbeOcclusion(Vector3 eye, Vector3 forward, const Billboard& billboard,
                                                 const FrameChoice& frame, float halfUnitHeight,
                                                 Collision::ArenaSpace& space) {
    const Formats::SpriteFrame& sprite = Animation(frame.Name)->GetFrame(frame.Index);
    const auto w = static_cast<float>(sprite.Texture->Width);
    const auto h = static_cast<float>(sprite.Texture->Height);
    const auto ox = static_cast<float>(sprite.OffsetX);
    const float top = static_cast<float>(sprite.OffsetY + HotSpotHeight);
    // Must match the cut in DrawFrame, so that the middle rays meet the line where the picture is
    // split.
    const float cut = std::clamp(top - halfUnitHeight, 0.0f, h);
    Occlusion result;
    for (const float row : {0.0f, cut, h}) {
        for (const float column : {0.0f, ox, w}) {
            const Vector3 point =
                billboard.Origin + billboard.Right * (column - ox) + billboard.Up * (top - row);
            const std::optional<Collision::ArenaSpace::SegmentHit> hit = space.RayCastNearest(eye, point);
            ++RaysCast;
            if (!hit) {
                continue;
            }
            const Vector3 normal = hit->Bsp->NodeAt(hit->Bsp->NodeOfTriangle(hit->Triangle)).Normal;
            // Drops surfaces that the player is clearly behind, measured along their normal.
            if (!(Vector3::Dot(normal, billboard.Origin - hit->Point) >= SurfaceTolerance)) {
                continue;
            }
            const float depth = Vector3::Dot(hit->Point - eye, forward);
            if (!result.Hit || depth < result.Depth) {
                result = {depth, true};
            }
        }
    }
    return result;
}

// The texture is created here if this frame has none yet, so calling this can reach the renderer.
Material YeltSprite::MaterialFor(const std::string& name, std::int32_t index, const Formats::Texture& texture) {
    Material material;
    material.Texture = TextureFor(name, index, texture);
    material.Palette = m_paletteTexture;
    material.Tint = {1, 1, 1, 1};
    material.Frames = 1;
    material.Kind = Engine::Render::DrawKind::DoubleSided;
    material.Shading = m_shading;
    return material;
}

// Each frame is created once in the renderer; later calls return the stored id.
std::int32_t YeltSprite::TextureFor(const std::string& name, std::int32_t index, const Formats::Texture& texture) {
    const auto key = std::make_pair(name, index);
    const auto found = m_textures.find(key);
    if (found != m_textures.end()) {
        return found->second;
    }
    const std::int32_t id = m_renderer.CreateIndexTexture(texture.Width, texture.Height, texture.Pixels);
    m_textures.emplace(key, id);
    return id;
}

// Images replace frames only when they were supplied and the enhanced shading is active.
bool YeltSprite::ReplacesFrames() const {
    return m_modImages && m_shading == EnhancedShading;
}

// The texture pointers are borrowed, so the animations must stay alive during the call.
void YeltSprite::PreloadModImages(const std::vector<std::shared_ptr<const Formats::SpriteAnimation>>& animations) {
    if (!ReplacesFrames()) {
        return;
    }
    std::vector<Mods::ModImages::PreloadItem> frames;
    for (const auto& animation : animations) {
        for (std::int32_t i = 0; i < FrameCountOf(*animation); ++i) {
            frames.emplace_back(AnimationKey(animation->Name(), i), animation->GetFrame(i).Texture.get());
        }
    }
    m_modImages->Preload(frames, m_level->Palette->Colours);
}

void YeltSprite::UploadFrames(const Formats::SpriteAnimation& animation) {
    const bool replace = ReplacesFrames();
    for (std::int32_t i = 0; i < FrameCountOf(animation); ++i) {
        const Formats::Texture& texture = *animation.GetFrame(i).Texture;
        const Material material = MaterialFor(animation.Name(), i, texture);
        // The layer is reserved before an image is added for the same material, and for frames
        // without a replacement as well.
        m_renderer.ReserveArrayLayer(material);
        if (!replace) {
            continue;
        }
        std::optional<Mods::ModImage> image = m_modImages->Find(
            Mods::ModImages::Kind::Textures, AnimationKey(animation.Name(), i), texture, m_level->Palette->Colours);
        // An image with another frame count is passed over, and the sprite's own texture stays in
        // use.
        if (image && image->Frames == material.Frames) {
            m_renderer.AddArrayImage(material, image->Width, image->Height, std::move(image->Pixels));
        }
    }
}

// dx moves the picture right and dy moves it down, in canvas units: with OffsetX 20 and dx 5 the
// left edge lies at -15 instead of -20.
void YeltSprite::DrawFrame(std::int32_t buffer, const FrameChoice& frame, const Billboard& billboard, std::int32_t dx,
                           std::int32_t dy, const Placement& placement) {
    const Formats::SpriteFrame& sprite = Animation(frame.Name)->GetFrame(frame.Index);
    const Formats::Texture& texture = *sprite.Texture;
    const QuadFrame quad{texture.Width, texture.Height, (sprite.OffsetY - dy) + HotSpotHeight, sprite.OffsetX - dx};
    const float cut = std::clamp(static_cast<float>(quad.Top) - placement.HalfUnitHeight, 0.0f,
                                 static_cast<float>(quad.Height));
    std::array<Vertex, BodyVertices> vertices{};
    std::size_t count = 0;
    const auto part = [&](float r0, float r1, float k) {
        // An empty strip is left out, so a cut at the top or bottom edge yields one quad. Two
        // strips need 12 vertices.
        if (r0 < r1) {
            BuildQuad(std::span(vertices).subspan(count, 6), quad, billboard, placement, r0, r1, k);
            count += 6;
        }
    };
    part(0, cut, placement.Upper);
    part(cut, static_cast<float>(quad.Height), placement.Lower);
    // A frame without height has no strip, and nothing is sent.
    if (count == 0) {
        return;
    }
    m_renderer.UpdateVertices(buffer, std::span(vertices).first(count));
    const Material material = MaterialFor(frame.Name, frame.Index, texture);
    m_renderer.ReserveArrayLayer(material);
    m_renderer.Draw(buffer, 0, static_cast<std::int32_t>(count), material, 0);
}

// Builds the rows r0 to r1 as two triangles. The caller ensures r0 < r1 within the height, so the
// height is not zero in the divisions.
void YeltSprite::BuildQuad(std::span<Vertex> out, const QuadFrame& frame, const Billboard& billboard,
                           const Placement& placement, float r0, float r1, float k) {
    const auto xl = static_cast<float>(-frame.Left);
    const auto xr = static_cast<float>(frame.Width - frame.Left);
    const float yt = static_cast<float>(frame.Top) - r0;
    const float yb = static_cast<float>(frame.Top) - r1;
    const auto h = static_cast<float>(frame.Height);
    const auto corner = [&](float x, float y, float u, float v) {
        // Scaling by k about the eye keeps each corner on its line of sight: at 10 units and k
        // 0.49 it moves to 4.9 but looks the same. Strips with different shares therefore still
        // meet on screen.
        const Vector3 p = placement.Eye +
                          (billboard.Origin + billboard.Right * x + billboard.Up * y - placement.Eye) * k;
        return Vertex{p.X, p.Y, p.Z, u, v, 255, 255, 255, 255};
    };
    // The texture rows are shares of the full height, so the lower strip continues where the upper
    // one ends.
    out[0] = corner(xl, yt, 0, r0 / h);
    out[1] = corner(xr, yt, 1, r0 / h);
    out[2] = corner(xr, yb, 1, r1 / h);
    out[3] = corner(xl, yt, 0, r0 / h);
    out[4] = corner(xr, yb, 1, r1 / h);
    out[5] = corner(xl, yb, 0, r1 / h);
}

} // namespace Qor::Game::Yelt
