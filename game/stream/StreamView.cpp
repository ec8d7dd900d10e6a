/*
 * Draws one frame of the ride from the simulation's state, which it only reads. The constructor
 * uploads the pictures and creates the vertex buffers; Draw then paints the background, the
 * models, the blended tube, the floaters, the health display and finally the fades, so later
 * layers cover or tint earlier ones. The background, tube and floater steps build their triangles
 * in the same staging list, so each one clears it, fills it and uploads it before the next begins.
 * BuildCamera supplies the matching view from the same eye, look and up vectors that place the
 * background and turn the floaters to the screen.
 */
#include "game/stream/StreamView.h"

#include "engine/render/Renderer.h"
#include "formats/levels/Dti.h"
#include "game/objects/FrameRounding.h"
#include "game/stream/Rotation3.h"
#include "game/stream/StreamNames.h"

#include <algorithm>
#include <string>

namespace Qor::Game::Stream {

using Engine::Render::Colour;
using Engine::Render::DrawKind;
using Engine::Render::Material;
using Engine::Render::Rect;
using Engine::Render::Vertex;

namespace {

constexpr Colour White{1, 1, 1, 1};
constexpr float PlanetScale = 0.5f;
constexpr float LightScale = 0.25f;
// These two must agree with the Kind values that the tube puts in its spawn records.
constexpr std::int32_t LightKind = 0;
constexpr std::int32_t PlanetKind = 1;
// The health panel's distance from the canvas's right and bottom edges.
constexpr float PanelRight = 16;
constexpr float PanelBottom = 10;
// The glyph strip starts with "0": character c is the cell c - '0'.
constexpr std::int32_t FirstGlyph = '0';

Material PictureMaterial(std::int32_t texture, std::int32_t palette, DrawKind kind) {
    Material material;
    material.Texture = texture;
    material.Palette = palette;
    material.Tint = White;
    material.Frames = 1;
    material.Kind = kind;
    return material;
}

// The model matrix of a basis (rows right, forward, up) placed at a point.
Matrix4x4 Placement(const Matrix3& axes, Vector3 position) {
    // The basis vectors fill the rows and the position goes in the fourth row, which suits row
    // vectors multiplied from the left.
    Matrix4x4 m = Matrix4x4::Identity();
    m.M11 = axes[0], m.M12 = axes[1], m.M13 = axes[2];
    m.M21 = axes[3], m.M22 = axes[4], m.M23 = axes[5];
    m.M31 = axes[6], m.M32 = axes[7], m.M33 = axes[8];
    m.M41 = position.X, m.M42 = position.Y, m.M43 = position.Z;
    return m;
}

// Unpacks red from the lowest byte and alpha from the highest, the order in which
// StreamTube::VertexColour packs them.
Vertex MakeVertex(Vector3 p, float u, float v, std::uint32_t rgba) {
    return Vertex{p.X,
                  p.Y,
                  p.Z,
                  u,
                  v,
                  static_cast<std::uint8_t>(rgba & 0xFF),
                  static_cast<std::uint8_t>((rgba >> 8) & 0xFF),
                  static_cast<std::uint8_t>((rgba >> 16) & 0xFF),
                  static_cast<std::uint8_t>(rgba >> 24)};
}

constexpr std::uint32_t WhiteBytes = 0xFFFFFFFFu;

} // namespace

StreamView::StreamView(Engine::Render::Renderer& renderer, std::shared_ptr<Formats::Bni> archive,
                       std::shared_ptr<const Formats::Palette> palette,
                       std::shared_ptr<const Formats::TextureArchive> textures,
                       Engine::Render::ReplacementImageSource modImages)
    : m_renderer(renderer),
      m_target(renderer),
      m_archive(std::move(archive)),
      m_palette(std::move(palette)),
      m_textureArchives{std::move(textures)},
      m_materials(std::make_shared<Level::MaterialResolver>(m_target, std::make_shared<const Formats::Dti>(),
                                                            Engine::Render::Shading::Original, nullptr)),
      m_modImages(std::move(modImages)) {
    // Has to come before the sprites, since LoadSprite hands this palette texture to each upload.
    // The members are used here because the parameters have been moved from.
    m_paletteTexture = m_renderer.CreatePaletteTexture(m_palette->Colours);
    m_bg = LoadSprite(StreamNames::Background);
    m_light = LoadSprite(StreamNames::Light);
    m_planet = LoadSprite(StreamNames::Planet);
    m_panel = LoadSprite(StreamNames::HealthPanel);
    m_digits = LoadSprite(StreamNames::Glyphs);
    m_tubeBuffer = m_renderer.CreateVertexBuffer(TubeCapacity);
    m_floaterBuffer = m_renderer.CreateVertexBuffer(FloaterCapacity);
    m_quadBuffer = m_renderer.CreateVertexBuffer(QuadCapacity);
}

StreamView::Sprite StreamView::LoadSprite(std::string_view entry) {
    const std::string name(entry);
    const std::shared_ptr<const Formats::Texture> texture = m_archive->GetTexture(name);
    const std::int32_t id =
        m_renderer.UploadIndexedTexture(m_modImages, name, *texture, m_palette->Colours, m_paletteTexture);
    // The size is taken from the archive's picture even if a replacement image was uploaded, so
    // layout and texture coordinates don't depend on the replacement's resolution. The entry must
    // exist, as the texture is dereferenced unchecked.
    return {id, static_cast<float>(texture->Width), static_cast<float>(texture->Height)};
}

// The canvas height is fixed and the width follows the window's shape, so an aspect of 1.5 makes
// the canvas one and a half times as wide as it is high.
float StreamView::CanvasWidth() const {
    return m_renderer.GetAspectRatio() * CanvasHeight;
}

void StreamView::Draw(const StreamSim& sim, const std::string& yeltAnimation, const std::string& chasedModel,
                      const std::string& chasedAnimation) {
    DrawBackground(sim);
    // Frames count from 0, so an animation of 20 frames is held at frame 19 once its time runs
    // past the end.
    const std::int32_t lastZibboFrame = sim.ZibboTiming.FrameCount - 1;
    std::int32_t yeltFrame = Objects::TruncateFrameTime(sim.Player->AnimTime);
    if (sim.Rescuer) {
        // While Zibbo carries him, Yelt shows Zibbo's animation, which must not run past its end.
        yeltFrame = std::min(yeltFrame, lastZibboFrame);
    }
    // Zibbo is drawn where Yelt is.
    const Matrix4x4 player = PlayerPlacement(sim);
    DrawModel(std::string(StreamNames::Player), yeltAnimation, yeltFrame, player);
    if (sim.Rescuer) {
        const std::int32_t zibboFrame = std::min(Objects::TruncateFrameTime(sim.Rescuer->AnimTime), lastZibboFrame);
        DrawModel(std::string(StreamNames::Rescuer), std::string(StreamNames::Rescue), zibboFrame, player);
    }
    if (sim.Chased) {
        const std::int32_t count = sim.ChasedTiming.FrameCount;
        // The chased model's animation loops, unlike the rescue. An empty animation shows frame 0,
        // since there would be no count to wrap by.
        const std::int32_t frame =
            count > 0 ? Objects::FrameModulo(Objects::TruncateFrameTime(sim.Chased->AnimTime), count) : 0;
        DrawModel(chasedModel, chasedAnimation, frame, ChasedPlacement(sim, *sim.Chased));
    }
    // The tube and the lights are blended over what is already on screen, so they have to follow
    // the background and the models.
    DrawTube(sim);
    DrawFloaters(sim);
    DrawHud(sim.Health, sim.RingTick);
    DrawFades(sim.FadeLevels);
}

CameraView StreamView::BuildCamera(const StreamSim& sim) const {
    const float aspect = m_renderer.GetAspectRatio();
    return CameraView::Build(sim.Eye, sim.Look, sim.Up, CameraView::FovForAspect(FieldOfView, aspect), aspect,
                             NearPlane, FarPlane);
}

// The quad hangs at a fixed distance in front of the eye and turns with the camera, so only the
// scroll makes the picture seem to move.
void StreamView::DrawBackground(const StreamSim& sim) {
    const float a = m_renderer.GetAspectRatio();
    const Vector3 centre = sim.Eye + BackgroundDistance * sim.Look;
    // At its distance the quad's half height fills the field of view; its half width is the
    // same scale across the aspect.
    const Vector3 w = (a * BackgroundWindow * 0.5f * 3.6f) * sim.Right;
    const Vector3 h = BackgroundHalfHeight * sim.Up;
    const Vector2 scroll = sim.BackgroundScroll;
    // The window runs past the picture's edge; the renderer's repeating addressing wraps it.
    const Vector2 st0{scroll.X / m_bg.Width, scroll.Y / m_bg.Height};
    const Vector2 st1{(scroll.X + a * BackgroundWindow) / m_bg.Width, (scroll.Y + BackgroundWindow) / m_bg.Height};
    m_staging.clear();
    // The first corner is the lower left, so the vertical texture coordinate grows along the
    // camera's up; the floaters start at the upper left instead.
    AddQuad(centre - w - h, centre + w - h, centre + w + h, centre - w + h, st0, st1);
    m_renderer.UpdateVertices(m_quadBuffer, m_staging);
    // QuadCapacity serves as the draw count too, so it must equal the six vertices of one quad.
    m_renderer.Draw(m_quadBuffer, 0, QuadCapacity,
                    PictureMaterial(m_bg.Texture, m_paletteTexture, DrawKind::DoubleSided), 0);
}

// Splits the quad into triangles 1-2-3 and 1-3-4. The corners must go round the edge in turn, or
// the halves would overlap; corner1 takes st0 and corner3 takes st1.
void StreamView::AddQuad(Vector3 corner1, Vector3 corner2, Vector3 corner3, Vector3 corner4, Vector2 st0,
                         Vector2 st1) {
    m_staging.push_back(MakeVertex(corner1, st0.X, st0.Y, WhiteBytes));
    m_staging.push_back(MakeVertex(corner2, st1.X, st0.Y, WhiteBytes));
    m_staging.push_back(MakeVertex(corner3, st1.X, st1.Y, WhiteBytes));
    m_staging.push_back(MakeVertex(corner1, st0.X, st0.Y, WhiteBytes));
    m_staging.push_back(MakeVertex(corner3, st1.X, st1.Y, WhiteBytes));
    m_staging.push_back(MakeVertex(corner4, st0.X, st1.Y, WhiteBytes));
}

// Applies pitch first, then yaw, then the tube's frame, each in the axes left by the one before;
// another order would tilt the model differently. The frame takes the camera's up, so the model
// rolls with the view. The position comes ready from the simulation.
Matrix4x4 StreamView::PlayerPlacement(const StreamSim& sim) const {
    const Matrix3 pitch = RotationAboutAxis({0, -1, 0}, sim.Pitch);
    const Matrix3 yaw = RotationAboutAxis({0, 0, 1}, sim.Player->Yaw);
    const Matrix3 frame = sim.Tube->FrameAt(sim.Player->T, sim.Up);
    return Placement(Multiply(Multiply(pitch, yaw), frame), sim.Position);
}

// Nothing stores a world position for the chased thing, so it is worked out here from its place
// along the tube and its offsets.
Matrix4x4 StreamView::ChasedPlacement(const StreamSim& sim, const Thing& chased) const {
    const Matrix3 yaw = RotationAboutAxis({0, 0, 1}, chased.Yaw);
    const Matrix3 frame = sim.Tube->FrameAt(chased.T, sim.Up);
    return Placement(Multiply(yaw, frame), sim.Tube->PointAt(chased.T, chased.X, chased.Y));
}

void StreamView::DrawTube(const StreamSim& sim) {
    m_staging.clear();
    const StreamTube& tube = *sim.Tube;
    // Farthest first, because blended walls must be laid over the ones behind them.
    for (const std::int32_t segment : tube.SegmentsBackToFront()) {
        m_tubeScratch.clear();
        tube.SegmentMesh(segment, sim.Eye, m_tubeScratch);
        // Tested before copying, so a segment goes in whole or not at all and no triangle is cut.
        // Stopping leaves out this segment and the nearer ones after it.
        if (m_staging.size() + m_tubeScratch.size() > static_cast<std::size_t>(TubeVertexLimit)) {
            break;
        }
        for (const TubeVertex& vertex : m_tubeScratch) {
            // The texture coordinates stay at 0 because the walls get their look from the colour
            // and alpha of each vertex.
            m_staging.push_back(MakeVertex(vertex.Position, 0, 0, tube.VertexColour(vertex)));
        }
    }
    if (m_staging.empty()) {
        return;
    }
    m_renderer.UpdateVertices(m_tubeBuffer, m_staging);
    m_renderer.Draw(m_tubeBuffer, 0, static_cast<std::int32_t>(m_staging.size()),
                    PictureMaterial(-1, -1, DrawKind::Blended), 0);
}

void StreamView::DrawFloaters(const StreamSim& sim) {
    m_staging.clear();
    // Planets go in first so that each kind fills one unbroken range of the shared buffer. One
    // planet and three lights give vertices 0 to 5 and 6 to 23, and planetCount is also where the
    // lights begin.
    const std::int32_t planetCount = AddFloaterQuads(sim, PlanetKind, PlanetScale);
    const std::int32_t lightCount = AddFloaterQuads(sim, LightKind, LightScale);
    if (m_staging.empty()) {
        return;
    }
    m_renderer.UpdateVertices(m_floaterBuffer, m_staging);
    if (planetCount > 0) {
        m_renderer.Draw(m_floaterBuffer, 0, planetCount,
                        PictureMaterial(m_planet.Texture, m_paletteTexture, DrawKind::DoubleSided), 0);
    }
    if (lightCount > 0) {
        // Additive light gives the same sum in whatever order the quads are drawn, so the lights
        // need no sorting by distance.
        Material additive = PictureMaterial(m_light.Texture, m_paletteTexture, DrawKind::Blended);
        additive.Blend = 1;
        m_renderer.Draw(m_floaterBuffer, planetCount, lightCount, additive, 0);
    }
}

// Returns the number of vertices added, six per floater, not the number of floaters.
std::int32_t StreamView::AddFloaterQuads(const StreamSim& sim, std::int32_t kind, float scale) {
    const std::size_t before = m_staging.size();
    for (const Floater& floater : sim.Floaters) {
        // A quad may start whenever the list is below the capacity, so FloaterCapacity must be a
        // multiple of six for the last one to fit.
        if (floater.Record.Kind != kind || m_staging.size() >= static_cast<std::size_t>(FloaterCapacity)) {
            continue;
        }
        const Thing& thing = *floater.Body;
        const Vector3 p = sim.Tube->PointAt(thing.T, thing.X, thing.Y);
        // The tube's end marker of size 36 comes out 18 units wide, and lights of size 4 to 8 come
        // out 1 to 2 units wide.
        const float half = floater.Record.Size * scale * 0.5f;
        // The camera's right and up span the quad, so a floater faces the screen wherever it is in
        // the tube.
        const Vector3 r = half * sim.Right;
        const Vector3 u = half * sim.Up;
        AddQuad(p + u - r, p + u + r, p - u + r, p - u - r, {0, 0}, {1, 1});
    }
    return static_cast<std::int32_t>(m_staging.size() - before);
}

void StreamView::DrawHud(std::int32_t health, std::int32_t ringTick) {
    const float x0 = CanvasWidth() - (m_panel.Width + PanelRight);
    const float y0 = CanvasHeight - (m_panel.Height + PanelBottom);
    DrawSprite(m_panel, Rect{x0, y0, m_panel.Width, m_panel.Height});
    // At low health the digits vanish for the later part of each ring count, which makes them
    // blink while the panel stays.
    if (health <= BlinkHealth && ringTick >= BlinkTick) {
        return;
    }
    const std::string text = std::to_string(health);
    const auto panelWidth = static_cast<std::int32_t>(m_panel.Width);
    const auto panelHeight = static_cast<std::int32_t>(m_panel.Height);
    const auto glyphHeight = static_cast<std::int32_t>(m_digits.Height);
    // Moves back 4 per character from the panel's middle, half of a glyph 8 wide. On a panel 64
    // wide, "100" starts at 32 - 12 = 20. Whole-number arithmetic keeps the offset off half
    // pixels.
    float x = x0 + static_cast<float>((panelWidth >> 1) - 4 * static_cast<std::int32_t>(text.size()));
    const float y = y0 + static_cast<float>((panelHeight - glyphHeight) >> 1);
    const Vector2 size{m_digits.Width, m_digits.Height};
    for (const char c : text) {
        // Health must not be negative here: a minus sign would give cell -3, outside the strip.
        const float cell = static_cast<float>(static_cast<std::int32_t>(c) - FirstGlyph) * GlyphWidth;
        m_renderer.DrawImage(m_digits.Texture, m_paletteTexture, size, Rect{cell, 0, GlyphWidth, m_digits.Height},
                             Rect{x, y, GlyphWidth, m_digits.Height}, White);
        x += GlyphWidth;
    }
}

// White and black are stored as how much still shows through, so 1 means no overlay and a White of
// 0.25 paints at opacity 0.75. Red works the other way round. Black goes last, so full black hides
// the other two and the health display.
void StreamView::DrawFades(const Fades& fades) {
    const Rect screen{0, 0, CanvasWidth(), CanvasHeight};
    if (fades.Red > 0) {
        m_renderer.FillRectAdditive(screen, {1, 0, 0, fades.Red});
    }
    if (fades.White < 1) {
        m_renderer.FillRect(screen, {1, 1, 1, 1 - fades.White});
    }
    if (fades.Black < 1) {
        m_renderer.FillRect(screen, {0, 0, 0, 1 - fades.Black});
    }
}

// Takes the whole picture as its source, so a destination of another size stretches it.
void StreamView::DrawSprite(const Sprite& sprite, const Rect& destination) {
    m_renderer.DrawImage(sprite.Texture, m_paletteTexture, {sprite.Width, sprite.Height},
                         Rect{0, 0, sprite.Width, sprite.Height}, destination, White);
}

} // namespace Qor::Game::Stream
