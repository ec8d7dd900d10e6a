#pragma once
// Draws the stream ride from the ride's state: the scrolling background, the posed models of
// Yelt, Zibbo and the chased thing, the translucent tube walls, the lights and the end marker as
// camera-facing quads, the health panel and the three full-screen fades. It owns the ride's GPU
// resources (the palette texture, five 2D pictures, three dynamic vertex buffers and the model
// meshes) and caches the models, animations, poses and meshes it reads from the ride's archive;
// each (model, animation, frame) is built once, so steady flight uploads no model geometry.

#include "engine/render/Material.h"
#include "engine/render/Rect.h"
#include "engine/render/ReplacementImages.h"
#include "engine/render/Vertex.h"
#include "formats/geometry/Model.h"
#include "formats/geometry/ModelAnimation.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "game/level/MaterialResolver.h"
#include "game/stream/StreamSim.h"
#include "game/stream/StreamTube.h"
#include "game/views/CameraView.h"
#include "game/views/RendererTarget.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor::Engine::Render {
class Renderer;
}

namespace Qor::Game::Stream {

class StreamView {
public:
    static constexpr std::int32_t TubeCapacity = 3072;
    static constexpr std::int32_t FloaterCapacity = 1536;
    static constexpr std::int32_t QuadCapacity = 6;
    // 30 segments of at most 96 wall vertices each.
    static constexpr std::int32_t TubeVertexLimit = 2880;
    static constexpr float FieldOfView = 71.507774f;
    static constexpr float NearPlane = 0.05f;
    static constexpr float FarPlane = 1000.0f;
    static constexpr float BackgroundDistance = 900.0f;
    // The background window: 360 texels high and aspect x 360 wide, over a quad of 648 units'
    // half height at the background's distance.
    static constexpr float BackgroundWindow = 360.0f;
    static constexpr float BackgroundHalfHeight = 648.0f;
    static constexpr float CanvasHeight = 360.0f;
    // The health blinks at this health and below, hidden in the ring ticks from BlinkTick on.
    static constexpr std::int32_t BlinkHealth = 20;
    static constexpr std::int32_t BlinkTick = 16;
    static constexpr float GlyphWidth = 8.0f;

    // A loaded 2D picture: its texture id and size in texels.
    struct Sprite {
        std::int32_t Texture = -1;
        float Width = 0;
        float Height = 0;
    };

    // One mesh per model, animation (absent for the unposed model) and frame, ordered by model
    // name, then animation (absent first), then frame.
    struct MeshKey {
        std::string Model;
        std::optional<std::string> Animation;
        std::int32_t Frame = 0;

        friend bool operator<(const MeshKey& a, const MeshKey& b) {
            if (a.Model != b.Model) {
                return a.Model < b.Model;
            }
            if (a.Animation != b.Animation) {
                return a.Animation < b.Animation; // an empty optional orders first
            }
            return a.Frame < b.Frame;
        }
    };

    struct DrawRange {
        std::int32_t First = 0;
        std::int32_t Count = 0;
        Engine::Render::Material Material;
    };

    // A static buffer with its material ranges; an invalid mesh (no triangle resolved) draws
    // nothing.
    struct ModelMesh {
        std::int32_t Buffer = -1;
        std::vector<DrawRange> Ranges;
        bool Valid = false;
    };

    // Uploads the palette and the pictures "BG", "LIGHT", "PLANET", "SC_STAT" and "SNIP_TXT" (a
    // mod image of the same name replaces each) and makes the three dynamic buffers. A missing
    // picture throws std::out_of_range "The given key was not present in the dictionary.".
    StreamView(Engine::Render::Renderer& renderer, std::shared_ptr<Formats::Bni> archive,
               std::shared_ptr<const Formats::Palette> palette, std::shared_ptr<const Formats::TextureArchive> textures,
               Engine::Render::ReplacementImageSource modImages);

    // Queues the whole frame: background, Yelt, Zibbo, the chased thing, tube, floaters, HUD and
    // fades. A model or animation missing from the archive throws when it is first drawn.
    void Draw(const StreamSim& sim, const std::string& yeltAnimation, const std::string& chasedModel,
              const std::string& chasedAnimation);
    // The ride's camera: the simulation's eye, look and up, a 71.507774-degree field of view
    // widened for windows narrower than 4:3.
    CameraView BuildCamera(const StreamSim& sim) const;
    // The animation of the archive entry, read once; missing -> the key-not-found exception.
    std::shared_ptr<const Formats::ModelAnimation> GetAnimation(const std::string& name);

    void DrawBackground(const StreamSim& sim);
    void DrawModel(const std::string& model, const std::string& animation, std::int32_t frame,
                   const Matrix4x4& placement);
    void DrawTube(const StreamSim& sim);
    void DrawFloaters(const StreamSim& sim);
    // Quads of the floaters of the kind at scale times their size, facing the camera; returns
    // the vertices added. Floaters past the buffer's room are left out.
    std::int32_t AddFloaterQuads(const StreamSim& sim, std::int32_t kind, float scale);
    // Six white vertices of two triangles: (1, 2, 3) and (1, 3, 4), corner 1 at (s0, t0) and
    // corner 3 at (s1, t1).
    void AddQuad(Vector3 corner1, Vector3 corner2, Vector3 corner3, Vector3 corner4, Vector2 st0, Vector2 st1);
    void DrawHud(std::int32_t health, std::int32_t ringTick);
    void DrawFades(const Fades& fades);
    // A loaded picture whole at a canvas rectangle, white.
    void DrawSprite(const Sprite& sprite, const Engine::Render::Rect& destination);

    // The model of the archive entry, read once as a multi-part model.
    std::shared_ptr<const Formats::Model> GetModel(const std::string& name);
    // The model posed by the animation at the frame clamped into the animation's frames; every
    // frame is posed once per (model, animation). An animation without frames leaves the model's
    // own vertices.
    const std::vector<std::vector<Vector3>>& GetPoses(const std::string& model, const std::string& animation,
                                                      std::int32_t frame);
    ModelMesh BuildModelMesh(const Formats::Model& model, const std::vector<std::vector<Vector3>>& pose);
    Matrix4x4 PlayerPlacement(const StreamSim& sim) const;
    Matrix4x4 ChasedPlacement(const StreamSim& sim, const Thing& chased) const;

    const Sprite& Background() const { return m_bg; }
    const Sprite& Light() const { return m_light; }
    const Sprite& Planet() const { return m_planet; }
    const Sprite& Panel() const { return m_panel; }
    const Sprite& Digits() const { return m_digits; }
    std::int32_t PaletteTexture() const { return m_paletteTexture; }
    std::int32_t TubeBuffer() const { return m_tubeBuffer; }
    std::int32_t FloaterBuffer() const { return m_floaterBuffer; }
    std::int32_t QuadBuffer() const { return m_quadBuffer; }
    const std::map<MeshKey, ModelMesh>& Meshes() const { return m_meshes; }
    // The vertices of the last dynamic draw built.
    const std::vector<Engine::Render::Vertex>& Staging() const { return m_staging; }
    // How often an animation was posed for a model (once each, as the cache keeps them).
    std::int32_t PoseCount() const { return m_poseCount; }

private:
    Sprite LoadSprite(std::string_view entry);
    // The canvas width: aspect x 360.
    float CanvasWidth() const;

    Engine::Render::Renderer& m_renderer;
    Level::RendererTarget m_target;
    std::shared_ptr<Formats::Bni> m_archive;
    std::shared_ptr<const Formats::Palette> m_palette;
    Level::TextureArchives m_textureArchives;
    std::shared_ptr<Level::MaterialResolver> m_materials;
    std::map<MeshKey, ModelMesh> m_meshes;
    std::unordered_map<std::string, std::shared_ptr<const Formats::Model>> m_models;
    std::unordered_map<std::string, std::shared_ptr<const Formats::ModelAnimation>> m_animations;
    std::map<std::pair<std::string, std::string>, Formats::ModelAnimation::PoseFrames> m_poses;
    Engine::Render::ReplacementImageSource m_modImages;
    std::int32_t m_paletteTexture = -1;
    std::int32_t m_tubeBuffer = -1;
    std::int32_t m_floaterBuffer = -1;
    std::int32_t m_quadBuffer = -1;
    Sprite m_bg;
    Sprite m_light;
    Sprite m_planet;
    Sprite m_panel;
    Sprite m_digits;
    std::vector<TubeVertex> m_tubeScratch;
    std::vector<Engine::Render::Vertex> m_staging;
    std::int32_t m_poseCount = 0;
};

} // namespace Qor::Game::Stream
