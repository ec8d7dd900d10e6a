/*
 * Turns the simulation state into one rendered frame. The constructor uploads the palettes,
 * pictures and masks and creates three fixed-size vertex buffers; Draw then refreshes the palette,
 * collects backdrop quads in m_backdrop and m_items, uploads them, queues them, and goes on to
 * models, radar and trails. Backdrop quads are placed relative to m_camera, so Draw stores the
 * camera before any of them is added. DrawOverlays is a separate call for the full-screen washes.
 * The camera looks straight down the Z axis, so depth here means distance below it.
 */
#include "game/fall/FallView.h"

#include "engine/render/Renderer.h"
#include "formats/data/GameFile.h"
#include "formats/pictures/Palette.h"
#include "game/fall/FallMissile.h"
#include "game/fall/FallNames.h"
#include "game/fall/FallSim.h"
#include "game/fall/SpeedLineMask.h"
#include "game/mods/ModImages.h"
#include "game/views/CameraView.h"
#include "runtime/core/Exceptions.h"
#include "runtime/math/Matrix4x4.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Fall {

using Engine::Render::Colour;
using Engine::Render::DrawKind;
using Engine::Render::Material;
using Engine::Render::Rect;
using Engine::Render::Vertex;

namespace {

constexpr float Pi = 3.14159265f;
constexpr float DegreesToRadians = Pi / 180.0f;
constexpr std::uint8_t Opaque = 255;
constexpr Vertex White{0, 0, 0, 0, 0, Opaque, Opaque, Opaque, Opaque};

// Intro backdrop.
constexpr float IntroTicks = 150;
constexpr float PictureWidth = 600; // the intro's pictures are laid out on a 600-unit stage
// Depth alone layers the flat pictures: the greater value lies further down. Space is behind the
// moon and the moon behind the Earth, and all three stay within FarPlane.
constexpr float SpaceDepth = 7000;
constexpr float MoonDepth = 6990;
constexpr float EarthDepth = 6980;

// Fall backdrop.
constexpr float LevelDepth = 7000;
// Clouds lie nearest the camera, then the speed lines at 6990, then the level at 7000.
constexpr float CloudDepth = 6970;
constexpr float SpeedLineDepth = 6990;
constexpr float FallSeconds = 33;
constexpr float FirstRow = 824;  // the picture row under the camera at the start of the fall
constexpr float RowTravel = 624; // and how far it moves up until the end
// DrawLevel and DrawClouds both take their zoom from this height. At 2640, half of it, a picture
// pixel covers two canvas units.
constexpr float LevelHeight = 5280; // camera height at which one picture pixel is one canvas unit
// Converts sideways camera movement to picture pixels: 100 world units move the level by 36
// pixels.
constexpr float PixelsPerUnit = 0.36f;
constexpr float CloudScale = 0.75f;
// Opacity out of 256, indexed by layer plus wind step. The first eight entries are zero, so the
// eight layers are invisible in still air, and rising wind brings in the highest layer first.
constexpr std::array<std::int32_t, 24> SpeedLineAlpha = {0,  0,  0,  0,   0,   0,   0,   0,   3,   6,   12,  18,
                                                         24, 48, 72, 96, 120, 144, 168, 192, 215, 230, 245, 255};
constexpr std::int32_t WindPerLayer = 256;
constexpr std::int32_t SpeedLineLayers = 8;

// Models.
constexpr float SmallDirection = 1e-6f;
constexpr float ChuteLift = 2;
// The scale grows linearly with age: 1 at age 13, 2 at age 26.
constexpr float ExplosionGrowth = 2.0f / 26.0f;
// Keeps a new explosion of age 0 from having a zero scale, which would collapse its matrix.
constexpr float SmallestExplosion = 0.01f;

// Radar.
constexpr std::array<float, 4> RingFractions = {0.5f, 0.75f, 0.875f, 1.0f};
// The beam's foot lies on the opposite side of the origin from the camera, four times as far out:
// a camera X of 10 gives a foot X of -40.
constexpr float FootScale = -4;
// One opacity per beam section from the foot up: the lowest cone, the three bands between rings,
// and the top cap.
constexpr std::array<float, 5> RadarAlpha = {0.1875f, 0.25f, 0.3125f, 0.375f, 0.5f};

// Trails.
constexpr std::size_t TrailPoints = FallMissile::TrailLength;
// Width factors by age, newest point first. Older points go on from 1 and narrow by 1/26 per step,
// so age index 19 has width 0.5 and index 32 would have width 0.
constexpr std::array<float, 6> NewestWidths = {1.0f, 1.25f, 1.2f, 1.1f, 1.05f, 1.0f};
constexpr float TrailNarrowing = 26;
constexpr std::int32_t ColouredPuffs = 8;
constexpr std::uint8_t PuffAlpha = 215;

// The first 768 bytes of the entry as 256 colours, alpha 255; a shorter entry throws the
// out-of-range exception.
Formats::Palette::ColourBytes PaletteOf(Formats::Bni& archive, const std::string& name) {
    const Formats::ByteVector rgb = archive.Index()->GetBytes(name);
    if (rgb.size() < Formats::Palette::EntryCount * 3) {
        ThrowOutOfRange();
    }
    Formats::Palette::ColourBytes colours{};
    for (std::size_t i = 0; i < Formats::Palette::EntryCount; ++i) {
        // The entry holds three bytes per colour and the result four, so source and target advance
        // at different strides. The size check above keeps the last copy inside the entry.
        std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(i * 3), 3,
                    colours.begin() + static_cast<std::ptrdiff_t>(i * 4));
        colours[i * 4 + 3] = Opaque;
    }
    return colours;
}

// Only the colour channels of the last argument are used; its position and texture coordinates are
// ignored.
Vertex At(Vector3 p, float u, float v, const Vertex& colour = White) {
    return {p.X, p.Y, p.Z, u, v, colour.R, colour.G, colour.B, colour.A};
}

// The rows right, forward and right x forward of a missile flying with the velocity.
Matrix4x4 Orientation(Vector3 velocity) {
    // The velocity's horizontal part turned by a quarter, so it is perpendicular to the flight
    // direction and has no Z. Straight up or down flight leaves it near zero, and the X axis
    // stands in to avoid dividing by zero. With no velocity at all, both fallbacks apply and the
    // result is the identity.
    Vector3 right{velocity.Y, -velocity.X, 0};
    const float across = right.Length();
    right = across < SmallDirection ? Vector3::UnitX() : right / across;
    const float speed = velocity.Length();
    const Vector3 forward = speed < SmallDirection ? Vector3::UnitY() : velocity / speed;
    const Vector3 up = Vector3::Cross(right, forward);
    return {right.X, right.Y, right.Z, 0, forward.X, forward.Y, forward.Z, 0, up.X, up.Y, up.Z, 0, 0, 0, 0, 1};
}

// Turns the player and Zibbo models from their own axes into the world's. Matrices here apply from
// left to right, so the Y turn comes first and the caller's translation last.
Matrix4x4 BaseRotation() {
    return Matrix4x4::CreateRotationY(Pi / 2) * Matrix4x4::CreateRotationZ(Pi / 2);
}

Material Untextured(const Colour& tint, DrawKind kind) {
    Material material;
    material.Tint = tint;
    material.Kind = kind;
    return material;
}

} // namespace

FallView::FallView(Engine::Render::Renderer& renderer, std::shared_ptr<Formats::Bni> archive,
                   std::shared_ptr<const Formats::TextureArchive> textures, std::int32_t fallIndex,
                   std::shared_ptr<const Formats::Fti> fontArchive, std::shared_ptr<const Mods::ModImages> mods)
    : m_renderer(renderer), m_fallIndex(fallIndex) {
    // Entry names in the archive number the falls from 1, while fallIndex starts at 0.
    const std::int32_t n = fallIndex + 1;
    Formats::Bni& bni = *archive;
    m_palette = std::make_shared<FallPalette>(PaletteOf(bni, fmt::format(fmt::runtime(FallNames::FallPalette), n)));
    m_fallPaletteTexture = m_renderer.CreatePaletteTexture(m_palette->Working());
    m_spacePaletteTexture = m_renderer.CreatePaletteTexture(PaletteOf(bni, std::string(FallNames::SpacePalette)));
    // Maps all 256 indices to opaque white, so the speed lines take their strength from the
    // material's tint and not from the fall's colours.
    const Formats::Palette::ColourBytes white = [] {
        Formats::Palette::ColourBytes bytes;
        bytes.fill(Opaque);
        return bytes;
    }();
    m_whitePaletteTexture = m_renderer.CreatePaletteTexture(white);

    // The palette and its texture must exist by now, since the models and the HUD are both built
    // with them. The archive pointer is copied, not moved, because bni is still read further down.
    m_models = std::make_shared<FallModels>(m_renderer, archive, std::move(textures), m_palette, m_fallPaletteTexture);
    // Finds the vertices with the least and greatest X over all parts; DrawTrails spans its
    // ribbons between them. On a tie the first vertex stays. If there is no model, the defaults at
    // X -1 and 1 remain.
    if (const std::shared_ptr<const Formats::Model> missile = m_models->Model(std::string(FallNames::Missile))) {
        float least = std::numeric_limits<float>::infinity();
        float most = -least;
        for (const auto& part : missile->Parts) {
            for (const Vector3& v : part->Vertices) {
                if (v.X < least) {
                    least = v.X;
                    m_missileTail = v;
                }
                if (v.X > most) {
                    most = v.X;
                    m_missileNose = v;
                }
            }
        }
    }
    m_hud = std::make_shared<FallHud>(m_renderer, bni, m_fallPaletteTexture, std::move(fontArchive),
                                      m_palette->Working(), std::move(mods));

    const std::shared_ptr<const Formats::Texture> level =
        bni.GetTexture(fmt::format(fmt::runtime(FallNames::LevelPicture), n));
    std::shared_ptr<const Formats::Texture> strip =
        bni.GetTexture(fmt::format(fmt::runtime(FallNames::StripPicture), n));
    // The picture also stays in memory because RevealStrip can change its pixels during the fall,
    // after which the texture is uploaded again.
    m_level = std::make_unique<LevelPicture>(*level, std::move(strip));
    m_levelTexture = m_renderer.CreateIndexTexture(LevelPicture::Size, LevelPicture::Size, m_level->Pixels());

    // Cloud layers are optional and gaps close up: if layer 2 is absent, layer 3 takes index 1.
    // DrawClouds therefore counts by m_clouds.size() and not by CloudLayers.
    for (std::int32_t i = 1; i <= CloudLayers; ++i) {
        const std::string name = fmt::format(fmt::runtime(FallNames::CloudLayer), n, i);
        if (bni.Contains(name)) {
            m_clouds.push_back(Upload(*bni.GetTexture(name)));
        }
    }
    m_space = Upload(*bni.GetTexture(std::string(FallNames::Space)));
    m_moon = Upload(*bni.GetTexture(std::string(FallNames::Moon)));
    m_earth = Upload(*bni.GetTexture(std::string(FallNames::Earth)));

    // Unlike the clouds, all sixteen masks are required. The frames of a mask are stacked
    // vertically in one texture.
    for (std::int32_t i = 0; i < SpeedLineMasks; ++i) {
        const Formats::ByteVector entry = bni.Index()->GetBytes(fmt::format(fmt::runtime(FallNames::SpeedLines), i));
        m_speedLines[static_cast<std::size_t>(i)] = m_renderer.CreateIndexTexture(
            SpeedLineMask::Width, SpeedLineMask::FrameHeight * SpeedLineMask::Frames, SpeedLineMask::Decode(entry));
    }

    // The buffers never grow, so the frame's lists must fit. Backdrop quads are limited in
    // AddQuad, the radar always builds exactly 138 vertices, and trails are limited by MaxTrails
    // and the trail length.
    m_backdropBuffer = m_renderer.CreateVertexBuffer(BackdropVertices);
    m_radarBuffer = m_renderer.CreateVertexBuffer(RadarVertices);
    m_trailBuffer = m_renderer.CreateVertexBuffer(TrailVertices);
}

FallView::Picture FallView::Upload(const Formats::Texture& picture) {
    return {m_renderer.CreateIndexTexture(picture.Width, picture.Height, picture.Pixels),
            static_cast<float>(picture.Width), static_cast<float>(picture.Height)};
}

Material FallView::PictureMaterial(const Picture& picture, std::int32_t palette) const {
    Material material;
    material.Texture = picture.Texture;
    material.Palette = palette;
    material.Kind = DrawKind::DoubleSided;
    return material;
}

// Follows the current aspect ratio: 480 units at 4:3 and 640 at 16:9.
float FallView::CanvasWidth() const {
    return m_renderer.GetAspectRatio() * CanvasHeight;
}

Rect FallView::Centred(Vector2 centre, float width, float height) {
    return {centre.X - width / 2, centre.Y - height / 2, width, height};
}

// Half the visible height at UnitDistance is 250 times the tangent of half the field of view. With
// the unwidened angle that is 180, so the area is exactly the canvas; a wider angle makes Y
// negative and the height more than 360.
Rect FallView::ViewArea() const {
    const float aspect = m_renderer.GetAspectRatio();
    const float t = std::tan(CameraView::FovForAspect(FieldOfView, aspect) * DegreesToRadians / 2);
    const float w = CanvasWidth();
    return {w / 2 - UnitDistance * aspect * t, CanvasHeight / 2 - UnitDistance * t, 2 * UnitDistance * aspect * t,
            2 * UnitDistance * t};
}

void FallView::AddQuad(const Rect& area, float depth, const Material& material, std::optional<TextureArea> texture,
                       std::int32_t layer) {
    // A quad that does not fit is dropped whole, so no item ever refers to vertices outside the
    // buffer. The limit of 96 is sixteen quads; the fall needs at most ten and the intro three.
    if (m_backdrop.size() + 6 > static_cast<std::size_t>(BackdropVertices)) {
        return;
    }
    const float w = CanvasWidth();
    // World units per canvas unit at this depth, for example 28 at 7000. It cancels the
    // perspective shrinking, so a picture keeps its canvas size whatever its depth.
    const float scale = depth / UnitDistance;
    const auto corner = [&](float cx, float cy) {
        // Canvas Y grows downwards and world Y upwards, hence the minus sign.
        return Vector3{m_camera.X + (cx - w / 2) * scale, m_camera.Y - (cy - CanvasHeight / 2) * scale,
                       m_camera.Z - depth};
    };
    const TextureArea uv = texture.value_or(TextureArea{});
    const Vertex topLeft = At(corner(area.X, area.Y), uv.U0, uv.V0);
    const Vertex topRight = At(corner(area.X + area.Width, area.Y), uv.U1, uv.V0);
    const Vertex bottomRight = At(corner(area.X + area.Width, area.Y + area.Height), uv.U1, uv.V1);
    const Vertex bottomLeft = At(corner(area.X, area.Y + area.Height), uv.U0, uv.V1);
    // Recorded before the vertices are appended, while the list's size is still the index of this
    // quad's first vertex.
    m_items.push_back({static_cast<std::int32_t>(m_backdrop.size()), material, layer});
    m_backdrop.insert(m_backdrop.end(), {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft});
}

Engine::Render::View FallView::Draw(const FallSim& sim) {
    const bool intro = sim.IntroRunning();
    // The palette texture is uploaded only when Update reports a change. The intro passes full
    // brightness because its brightness is shown as a white wash in DrawOverlays instead.
    if (m_palette->Update(intro ? 1.0f : sim.Brightness, sim.RedOut, sim.FallTime >= 1)) {
        m_renderer.UpdateIndexTexture(m_fallPaletteTexture, static_cast<std::int32_t>(Formats::Palette::EntryCount), 1,
                                      m_palette->Working());
    }

    m_backdrop.clear();
    m_items.clear();
    // AddQuad reads this copy, so it must be set before either backdrop is built. The returned
    // view uses it too, which keeps the quads fixed to the screen.
    m_camera = sim.Camera;
    if (intro) {
        DrawIntroBackdrop(sim);
    } else {
        DrawFallBackdrop(sim, ViewArea());
    }
    if (!m_backdrop.empty()) {
        // One upload serves the whole backdrop; the quads are then drawn one by one because their
        // materials and layers differ.
        m_renderer.UpdateVertices(m_backdropBuffer, m_backdrop);
        for (const BackdropItem& item : m_items) {
            m_renderer.Draw(m_backdropBuffer, item.First, 6, item.Material, item.Layer);
        }
    }
    // The models are read from the fall's archive when they are first drawn, so a damaged one is
    // a damaged archive, as it would have been at the start.
    Formats::WithGameFile(FallNames::BitmapArchive, [&] { DrawModels(sim); });
    DrawRadar(sim);
    DrawTrails(sim);

    const float aspect = m_renderer.GetAspectRatio();
    // Looks straight down with world Y towards the top of the screen. The field of view must be
    // the one ViewArea uses, or the backdrop would no longer fill the window.
    return CameraView::Build(m_camera, {0, 0, -1}, {0, 1, 0}, CameraView::FovForAspect(FieldOfView, aspect), aspect,
                             NearPlane, FarPlane)
        .ToRenderView();
}

void FallView::DrawIntroBackdrop(const FallSim& sim) {
    const float left = static_cast<float>(std::max(sim.IntroTicks, 0));
    // Progress of the intro, from 0 with 150 ticks left to 1 with none. Negative tick counts are
    // held at 0, so the pictures stop at their final places.
    const float d = 1 - left / IntroTicks;
    // Centres the 600-unit stage on the canvas. At 16:9 the left edge is at 20; at 4:3 it is at
    // -60 and the sides run off the screen.
    const float b = (CanvasWidth() - PictureWidth) / 2;
    const float middle = b + PictureWidth / 2;
    AddQuad({b, 0, PictureWidth, CanvasHeight}, SpaceDepth, PictureMaterial(m_space, m_spacePaletteTexture));
    // The moon grows from a quarter of its size to 1.25 times while its centre rises from 270 to
    // 180, the middle of the canvas.
    const float e = d + 0.25f;
    AddQuad(Centred({middle, 270 - 90 * d}, m_moon.Width * e, m_moon.Height * e), MoonDepth,
            PictureMaterial(m_moon, m_spacePaletteTexture));
    // The Earth rises from 488, below the canvas, to 264. Width and height scale separately: the
    // width from about 1.17 to 1.67, the height from about 0.39 to 0.55, which keeps it flattened.
    AddQuad(Centred({middle, 488 - 224 * d}, m_earth.Width * (300 + 128 * d) / 256,
                    m_earth.Height * (100 + 42 * d) / 256),
            EarthDepth, PictureMaterial(m_earth, m_spacePaletteTexture));
}

void FallView::DrawFallBackdrop(const FallSim& sim, const Rect& view) {
    // The row falls steadily from 824 to 200 over 33 seconds; halfway, at 16.5 seconds, it is 512.
    const float row = FirstRow - RowTravel * sim.FallTime / FallSeconds;
    // Must come before DrawLevel, so that the frame shows the pixels revealed for its own row.
    if (m_level->RevealStrip(row)) {
        m_renderer.UpdateIndexTexture(m_levelTexture, LevelPicture::Size, LevelPicture::Size, m_level->Pixels());
    }
    DrawLevel(sim, view, row);
    DrawClouds(sim);
    DrawSpeedLines(sim, view);
}

void FallView::DrawLevel(const FallSim& sim, const Rect& view, float row) {
    const Vector3 camera = sim.Camera;
    // Picture pixels per canvas unit. It shrinks as the camera descends, so a smaller part of the
    // picture fills the view. Zero or less would make the divisions below meaningless, so nothing
    // is drawn then.
    const float k = camera.Z / LevelHeight;
    if (!(k > 0)) {
        return;
    }
    const float width = view.Width * k;
    const float height = view.Height * k;
    // Left edge of the visible part in picture pixels. The camera's X moves it right; in the next
    // line the camera's Y moves it up, since picture rows count downwards.
    const float left = LevelPicture::Middle + PixelsPerUnit * camera.X - width / 2;
    const float top = row - PixelsPerUnit * camera.Y + (view.Y - CanvasHeight / 2) * k;
    constexpr auto size = static_cast<float>(LevelPicture::Size);
    // Cuts the visible part to the picture's edges, as there are no pixels beyond them to show.
    const float x0 = std::clamp(left, 0.0f, size);
    const float y0 = std::clamp(top, 0.0f, size);
    const float x1 = std::clamp(left + width, 0.0f, size);
    const float y1 = std::clamp(top + height, 0.0f, size);
    if (!(x1 > x0 && y1 > y0)) {
        return;
    }
    // Converts the cut part back to canvas units, so the picture keeps its scale and place at an
    // edge instead of stretching. With k = 1 and left = -40, x0 is 0 and the quad starts 40 units
    // inside the view.
    const Rect shown{view.X + (x0 - left) / k, view.Y + (y0 - top) / k, (x1 - x0) / k, (y1 - y0) / k};
    Material material;
    material.Texture = m_levelTexture;
    material.Palette = m_fallPaletteTexture;
    material.Kind = DrawKind::DoubleSided;
    AddQuad(shown, LevelDepth, material, TextureArea{x0 / size, y0 / size, x1 / size, y1 / size});
}

void FallView::DrawClouds(const FallSim& sim) {
    const Vector3 camera = sim.Camera;
    // A camera at or below the ground has no cloud scale.
    if (m_clouds.empty() || !(camera.Z > 0)) {
        return;
    }
    // The inverse of the factor in DrawLevel: canvas units per picture pixel. At height 2640 it is
    // 2, and a cloud is drawn at 1.5 times its own size.
    const float k = LevelHeight / camera.Z;
    const auto count = static_cast<std::int32_t>(m_clouds.size());
    // The limits keep the conversion to an integer in range and the remainder below from being
    // negative. Phase 10 with four layers picks index 2.
    const auto phase = static_cast<std::int32_t>(std::clamp(sim.CloudPhase, 0.0f, 1e6f));
    const Picture& cloud = m_clouds[static_cast<std::size_t>(phase % count)];
    const float w = CanvasWidth();
    AddQuad(Centred({w / 2 - PixelsPerUnit * camera.X * k, CanvasHeight / 2 + PixelsPerUnit * camera.Y * k},
                    cloud.Width * CloudScale * k, cloud.Height * CloudScale * k),
            CloudDepth, PictureMaterial(cloud, m_fallPaletteTexture));
}

void FallView::DrawSpeedLines(const FallSim& sim, const Rect& view) {
    // The second remainder brings negative frames into 0 to 15 as well: -3 becomes 13.
    const std::int32_t zoom = ((sim.ZoomFrame % SpeedLineMasks) + SpeedLineMasks) % SpeedLineMasks;
    const std::int32_t wind = sim.WindSpeed / WindPerLayer;
    for (std::int32_t i = 0; i < SpeedLineLayers; ++i) {
        // Moves the layer along the opacity table by the wind step, held at both ends. A wind of
        // 1024 is step 4, so layers 0 to 3 stay invisible and layers 4 to 7 get 3, 6, 12 and 18.
        const std::int32_t entry = std::clamp(i + wind + 1, 1, static_cast<std::int32_t>(SpeedLineAlpha.size())) - 1;
        const float alpha = static_cast<float>(SpeedLineAlpha[static_cast<std::size_t>(entry)]) / 256.0f;
        if (!(alpha > 0)) {
            continue;
        }
        Material material;
        material.Texture = m_speedLines[static_cast<std::size_t>(zoom)];
        material.Palette = m_whitePaletteTexture;
        material.Tint = {1, 1, 1, alpha};
        material.Frames = SpeedLineMask::Frames;
        material.Kind = DrawKind::Blended;
        AddQuad(view, SpeedLineDepth, material, std::nullopt, i);
    }
}

void FallView::DrawModels(const FallSim& sim) {
    const Matrix4x4 base = BaseRotation();
    // Applies to missiles, pickups and chutes. The player, Zibbo and the explosions are drawn
    // without this test.
    const float highest = sim.Camera.Z - CameraClearance;
    if (sim.AnimationOn) {
        const bool hit = sim.Animation == 1;
        m_models->DrawModel(std::string(FallNames::Player), base * Matrix4x4::CreateTranslation(sim.Position),
                            std::string(hit ? FallNames::PlayerHit : FallNames::PlayerFalling),
                            static_cast<std::int32_t>(sim.AnimationFrame), 0, DrawKind::DoubleSided);
    }
    if (sim.ZibboActive) {
        m_models->DrawModel(std::string(FallNames::Zibbo), base * Matrix4x4::CreateTranslation(sim.ZibboPosition),
                            std::string(FallNames::ZibboFalling), static_cast<std::int32_t>(sim.ZibboFrame), 0,
                            DrawKind::DoubleSided);
    }
    for (const auto& missile : sim.Missiles) {
        if (missile->Position.Z <= highest) {
            m_models->DrawModel(std::string(FallNames::Missile),
                                Orientation(missile->Velocity) * Matrix4x4::CreateTranslation(missile->Position), {}, 0,
                                0, DrawKind::DoubleSided);
        }
    }
    for (const auto& pickup : sim.Pickups) {
        const Vector3 p = pickup->Position;
        if (p.Z > highest) {
            continue;
        }
        // ChuteTime serves directly as an angle in degrees, so the pickup turns about the vertical
        // as it counts. The chute uses the same matrix and stays aligned with it.
        const Matrix4x4 turn = Matrix4x4::CreateRotationZ(pickup->ChuteTime * DegreesToRadians);
        m_models->DrawModel(pickup->Name, turn * Matrix4x4::CreateTranslation(p), {}, 0, 0, DrawKind::DoubleSided);
        // The chute sits two units higher and needs its own height test: a pickup just under the
        // limit is drawn without its chute.
        if (pickup->ChuteOpen && p.Z + ChuteLift <= highest) {
            m_models->DrawModel(std::string(FallNames::Chute),
                                turn * Matrix4x4::CreateTranslation({p.X, p.Y, p.Z + ChuteLift}), {}, 0, 0,
                                DrawKind::DoubleSided);
        }
    }
    for (const auto& explosion : sim.Explosions) {
        const float s = std::max(explosion->Age * ExplosionGrowth, SmallestExplosion);
        // Scale and turns must come before the translation, or they would also move the explosion
        // away from its position.
        const Matrix4x4 transform = Matrix4x4::CreateScale(s, s, s) * Matrix4x4::CreateRotationY(-Pi / 2) *
                                    Matrix4x4::CreateRotationZ(explosion->Angle) *
                                    Matrix4x4::CreateTranslation(explosion->Position);
        m_models->DrawModel(std::string(FallNames::Explosion), transform, {}, 0,
                            static_cast<std::int32_t>(explosion->Age), DrawKind::OnTop);
    }
}

void FallView::DrawRadar(const FallSim& sim) {
    // Cleared before the early return, so Radar() is empty while the radar is off.
    m_radar.clear();
    if (!sim.RadarActive) {
        return;
    }
    const Vector3 foot{FootScale * sim.Camera.X, FootScale * sim.Camera.Y, 0};
    std::array<std::array<Vector3, 6>, RingFractions.size()> rings{};
    for (std::size_t r = 0; r < RingFractions.size(); ++r) {
        const float f = RingFractions[r];
        // The ring's centre lies on the line from the foot on the ground to the tip. Its height
        // comes from RadarLength; the tip's own Z is not used.
        const Vector3 centre{f * sim.RadarTip.X + (1 - f) * foot.X, f * sim.RadarTip.Y + (1 - f) * foot.Y,
                             f * sim.RadarLength};
        const float radius = f * sim.RadarGlow;
        for (std::size_t c = 0; c < 6; ++c) {
            const float angle = static_cast<float>(c + 1) * 60.0f * DegreesToRadians;
            rings[r][c] = centre + Vector3{std::cos(angle) * radius, std::sin(angle) * radius, 0};
        }
    }
    const auto triangle = [&](Vector3 a, Vector3 b, Vector3 c) {
        m_radar.insert(m_radar.end(), {At(a, 0, 0), At(b, 0, 0), At(c, 0, 0)});
    };
    // The vertices are built from the foot up: 6 triangles for the cone, 12 for each of three
    // bands, then 4 for the cap. The draw loop below relies on this order.
    for (std::size_t c = 0; c < 6; ++c) {
        triangle(foot, rings[0][c], rings[0][(c + 1) % 6]);
    }
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
        for (std::size_t c = 0; c < 6; ++c) {
            const std::size_t next = (c + 1) % 6;
            triangle(rings[r][c], rings[r][next], rings[r + 1][next]);
            triangle(rings[r][c], rings[r + 1][next], rings[r + 1][c]);
        }
    }
    const auto& top = rings.back();
    // A fan from the first corner closes the hexagon with four triangles.
    for (std::size_t c = 1; c + 1 < 6; ++c) {
        triangle(top[0], top[c], top[c + 1]);
    }
    m_renderer.UpdateVertices(m_radarBuffer, m_radar);

    std::int32_t first = 0;
    for (std::size_t d = 0; d < RadarAlpha.size(); ++d) {
        // Vertex counts of the sections: 18, then 36 three times, then 12. They add up to
        // RadarVertices, so a change to the rings or corners must be made here and in the buffer
        // size too.
        const std::int32_t count = d == 0 ? 18 : d + 1 < RadarAlpha.size() ? 36 : 12;
        m_renderer.Draw(m_radarBuffer, first, count,
                        Untextured(m_palette->Tint({0, 1, 0, RadarAlpha[d]}), DrawKind::Blended), 0);
        first += count;
    }
}

void FallView::DrawTrails(const FallSim& sim) {
    m_trails.clear();
    const float highest = sim.Camera.Z - CameraClearance;
    // The midpoint between the two outermost missile vertices, around which the ribbon is widened.
    const Vector3 middle = (m_missileTail + m_missileNose) * 0.5f;
    // Missiles after the first 24 have no trail, which keeps the vertex list within its buffer.
    const std::size_t missiles = std::min(sim.Missiles.size(), MaxTrails);
    for (std::size_t m = 0; m < missiles; ++m) {
        const FallMissile& missile = *sim.Missiles[m];
        // Both histories are read with the same index, so only the length they share counts,
        // capped by the size of sides. A single point makes no segment.
        const std::size_t h = std::min({missile.PositionTrail.size(), missile.VelocityTrail.size(), TrailPoints});
        if (h < 2) {
            continue;
        }
        // Tail and nose side of every point, oldest first; the newest point is the widest.
        std::array<std::pair<Vector3, Vector3>, TrailPoints> sides{};
        for (std::size_t j = 0; j < h; ++j) {
            // Age of the point in steps: 0 for the newest, at j = h - 1.
            const std::size_t i = h - 1 - j;
            const float width = i < NewestWidths.size()
                                    ? NewestWidths[i]
                                    : 1 - static_cast<float>(i - NewestWidths.size()) / TrailNarrowing;
            const Matrix4x4 r = Orientation(missile.VelocityTrail[j]);
            // Orientation maps the model's X axis to its right row, across the flight direction,
            // so the two outermost vertices give the ribbon its breadth. TransformNormal turns
            // them without moving them; the position is added separately.
            const Vector3 centre = missile.PositionTrail[j] + Vector3::TransformNormal(middle, r);
            sides[j] = {centre + width * Vector3::TransformNormal(m_missileTail - middle, r),
                        centre + width * Vector3::TransformNormal(m_missileNose - middle, r)};
        }
        for (std::size_t j = 1; j < h; ++j) {
            // A segment with either end too close to the camera is left out whole, while the rest
            // of the trail is still drawn.
            if (missile.PositionTrail[j - 1].Z > highest || missile.PositionTrail[j].Z > highest) {
                continue;
            }
            // Counts the newest segments up to 7, whatever the trail's length. From u = 0 to 7
            // blue drops from 255 to 31 and alpha rises from 215 to 250, so the trail is yellowish
            // at the missile and white further back.
            const std::int32_t u = ColouredPuffs - static_cast<std::int32_t>(h) + static_cast<std::int32_t>(j);
            Vertex colour = White;
            if (u >= 0) {
                colour.B = static_cast<std::uint8_t>(Opaque - 32 * u);
                colour.A = static_cast<std::uint8_t>(PuffAlpha + 5 * u);
            } else {
                colour.A = PuffAlpha;
            }
            const Vertex a = At(sides[j - 1].first, 0, 0, colour);
            const Vertex b = At(sides[j - 1].second, 0, 0, colour);
            const Vertex c = At(sides[j].second, 0, 0, colour);
            const Vertex d = At(sides[j].first, 0, 0, colour);
            // Two triangles joining the older edge to the newer one. Neighbouring segments use the
            // same points, so the ribbon has no gaps between them.
            m_trails.insert(m_trails.end(), {a, b, c, a, c, d});
        }
    }
    if (m_trails.empty()) {
        return;
    }
    m_renderer.UpdateVertices(m_trailBuffer, m_trails);
    m_renderer.Draw(m_trailBuffer, 0, static_cast<std::int32_t>(m_trails.size()),
                    Untextured(m_palette->Tint({1, 1, 1, 1}), DrawKind::Blended), 0);
}

void FallView::DrawOverlays(const FallSim& sim) {
    const Rect canvas{0, 0, CanvasWidth(), CanvasHeight};
    // Only the intro shows brightness as white: 0.25 gives a wash of 0.75 opacity. During the
    // fall, Draw hands the brightness to the palette instead.
    if (sim.IntroRunning() && sim.Brightness < 1) {
        m_renderer.FillRect(canvas, {1, 1, 1, 1 - sim.Brightness});
    }
    // Comes after the white wash, so a full fade ends in black even during the intro.
    if (sim.Fade < 1) {
        m_renderer.FillRect(canvas, {0, 0, 0, 1 - sim.Fade});
    }
}

} // namespace Qor::Game::Fall
