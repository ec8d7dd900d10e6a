#pragma once
// One frame of the fall from the simulation's state: a flat backdrop of textured quads far below
// the camera (space, moon and Earth during the intro; the level seen from above, a cloud layer and
// the speed lines during the fall), the 3D models, the radar beam, the missiles' smoke trails and
// the full-screen fades. The view owns the models, the palettes and the HUD.
//
// The 2D canvas is 360 units high and aspect x 360 wide. A canvas point (cx, cy) placed at depth
// d is the world point (camera x + (cx - W/2) d / 250, camera y - (cy - 180) d / 250,
// camera z - d): at 250 units one world unit covers one canvas unit.

#include "engine/render/Colour.h"
#include "engine/render/Material.h"
#include "engine/render/Rect.h"
#include "engine/render/Vertex.h"
#include "engine/render/View.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "game/fall/FallHud.h"
#include "game/fall/FallModels.h"
#include "game/fall/FallPalette.h"
#include "game/fall/LevelPicture.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Qor::Engine::Render {
class Renderer;
}
namespace Qor::Game::Mods {
class ModImages;
}

namespace Qor::Game::Fall {

class FallSim;

class FallView {
public:
    static constexpr float FieldOfView = 71.507774f; // degrees, widened for windows under 4:3
    static constexpr float NearPlane = 0.5f;
    static constexpr float FarPlane = 8000.0f;
    static constexpr float CanvasHeight = 360;
    static constexpr float UnitDistance = 250; // depth at which a world unit is a canvas unit
    static constexpr std::int32_t BackdropVertices = 96;
    static constexpr std::int32_t RadarVertices = 138;
    static constexpr std::int32_t TrailVertices = 4608;
    static constexpr std::int32_t SpeedLineMasks = 16;
    static constexpr std::int32_t CloudLayers = 8;
    static constexpr std::size_t MaxTrails = 24;
    // Models and trails above this distance below the camera are not drawn.
    static constexpr float CameraClearance = 5;

    // A texture rectangle, corners in 0 ... 1.
    struct TextureArea {
        float U0 = 0, V0 = 0, U1 = 1, V1 = 1;
    };
    // An uploaded picture with its size in texels.
    struct Picture {
        std::int32_t Texture = -1;
        float Width = 0;
        float Height = 0;
    };
    // One backdrop quad of the frame: its six vertices from First on.
    struct BackdropItem {
        std::int32_t First = 0;
        Engine::Render::Material Material;
        std::int32_t Layer = 0;
    };

    // Builds the palettes, models, HUD, level picture, clouds, intro pictures, speed-line masks
    // and the three dynamic buffers. A missing required entry throws std::out_of_range "The given
    // key was not present in the dictionary."; a damaged speed-line mask or a level picture that
    // is not 1024 x 1024 throws the byte reader's out-of-range exception.
    FallView(Engine::Render::Renderer& renderer, std::shared_ptr<Formats::Bni> archive,
             std::shared_ptr<const Formats::TextureArchive> textures, std::int32_t fallIndex,
             std::shared_ptr<const Formats::Fti> fontArchive, std::shared_ptr<const Mods::ModImages> mods);

    // Queues the frame's backdrop, models, radar and trails; returns the frame's camera.
    Engine::Render::View Draw(const FallSim& sim);
    // The white wash of the intro and the black fade, over everything else.
    void DrawOverlays(const FallSim& sim);

    // The backdrop's view of the camera: the whole canvas at 4:3 and wider, reaching beyond its
    // top and bottom on narrower windows, whose field of view is wider.
    Engine::Render::Rect ViewArea() const;
    // Appends a backdrop quad at the depth unless the 96 vertices are used up.
    void AddQuad(const Engine::Render::Rect& area, float depth, const Engine::Render::Material& material,
                 std::optional<TextureArea> texture = std::nullopt, std::int32_t layer = 0);

    const std::shared_ptr<FallModels>& Models() const { return m_models; }
    const std::shared_ptr<FallHud>& Hud() const { return m_hud; }
    const std::shared_ptr<FallPalette>& Palette() const { return m_palette; }
    std::int32_t FallPaletteTexture() const { return m_fallPaletteTexture; }
    std::int32_t SpacePaletteTexture() const { return m_spacePaletteTexture; }
    std::int32_t WhitePaletteTexture() const { return m_whitePaletteTexture; }
    const LevelPicture& Level() const { return *m_level; }
    std::int32_t LevelTexture() const { return m_levelTexture; }
    const std::vector<Picture>& Clouds() const { return m_clouds; }
    const Picture& Space() const { return m_space; }
    const Picture& Moon() const { return m_moon; }
    const Picture& Earth() const { return m_earth; }
    const std::array<std::int32_t, SpeedLineMasks>& SpeedLineTextures() const { return m_speedLines; }
    std::int32_t BackdropBuffer() const { return m_backdropBuffer; }
    std::int32_t RadarBuffer() const { return m_radarBuffer; }
    std::int32_t TrailBuffer() const { return m_trailBuffer; }
    Vector3 MissileTail() const { return m_missileTail; }
    Vector3 MissileNose() const { return m_missileNose; }
    // The last frame's lists, as uploaded.
    const std::vector<Engine::Render::Vertex>& Backdrop() const { return m_backdrop; }
    const std::vector<BackdropItem>& BackdropItems() const { return m_items; }
    const std::vector<Engine::Render::Vertex>& Radar() const { return m_radar; }
    const std::vector<Engine::Render::Vertex>& Trails() const { return m_trails; }

private:
    Picture Upload(const Formats::Texture& picture);
    Engine::Render::Material PictureMaterial(const Picture& picture, std::int32_t palette) const;
    float CanvasWidth() const;
    // A canvas rectangle of the given size centred on the point.
    static Engine::Render::Rect Centred(Vector2 centre, float width, float height);

    void DrawIntroBackdrop(const FallSim& sim);
    void DrawFallBackdrop(const FallSim& sim, const Engine::Render::Rect& view);
    void DrawLevel(const FallSim& sim, const Engine::Render::Rect& view, float row);
    void DrawClouds(const FallSim& sim);
    void DrawSpeedLines(const FallSim& sim, const Engine::Render::Rect& view);
    void DrawModels(const FallSim& sim);
    void DrawRadar(const FallSim& sim);
    void DrawTrails(const FallSim& sim);

    std::shared_ptr<FallModels> m_models;
    std::shared_ptr<FallHud> m_hud;
    Engine::Render::Renderer& m_renderer;
    std::int32_t m_fallIndex = 0;
    std::shared_ptr<FallPalette> m_palette;
    std::int32_t m_fallPaletteTexture = -1;
    std::int32_t m_spacePaletteTexture = -1;
    std::int32_t m_whitePaletteTexture = -1;
    std::unique_ptr<LevelPicture> m_level;
    std::int32_t m_levelTexture = -1;
    std::vector<Picture> m_clouds;
    Picture m_space;
    Picture m_moon;
    Picture m_earth;
    std::array<std::int32_t, SpeedLineMasks> m_speedLines{};
    std::int32_t m_backdropBuffer = -1;
    std::int32_t m_radarBuffer = -1;
    std::int32_t m_trailBuffer = -1;
    Vector3 m_missileTail{-1, 0, 0};
    Vector3 m_missileNose{1, 0, 0};
    Vector3 m_camera;
    std::vector<Engine::Render::Vertex> m_backdrop;
    std::vector<BackdropItem> m_items;
    std::vector<Engine::Render::Vertex> m_radar;
    std::vector<Engine::Render::Vertex> m_trails;
};

} // namespace Qor::Game::Fall
