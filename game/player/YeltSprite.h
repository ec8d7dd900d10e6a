#pragma once
// The player drawn as a flat picture that always faces the camera, at a fixed size on the screen
// (one sprite pixel is one unit of the 360-unit-high canvas at any distance). The player's state
// names an animation of the sprite archive (riding animations come from the level's sound
// archives and are added later); the frame follows the player's animation time. Parts of the
// picture that nearby walls or the floor would cut are pulled toward the eye, so they cover the
// same pixels in front of the geometry; a muzzle flash is drawn over the picture while firing.
// Every frame of every animation becomes one index texture, made once.

#include "engine/render/Material.h"
#include "engine/render/Vertex.h"
#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/SpriteAnimation.h"
#include "game/player/Yelt.h"
#include "runtime/math/Vector3.h"
#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor::Game::Mods {
class ModImages;
}

namespace Qor::Game::Collision {
class ArenaSpace;
}

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Yelt {

class YeltSprite {
public:
    struct StateAnimation {
        std::string Name;
        bool Looping = false;
    };
    // The animation and frame shown.
    struct FrameChoice {
        std::string Name;
        std::int32_t Index = 0;
        friend bool operator==(const FrameChoice&, const FrameChoice&) = default;
    };
    // The picture's plane: origin, and right and up axes one sprite pixel long.
    struct Billboard {
        Vector3 Origin;
        Vector3 Right;
        Vector3 Up;
    };
    // How the picture is pulled toward the eye: the rows above the half-unit height (in sprite
    // pixels) by the upper scale, those below by the lower one.
    struct Placement {
        Vector3 Eye;
        float Upper = 1;
        float Lower = 1;
        float HalfUnitHeight = 0;
    };
    struct Occlusion {
        float Depth = 0;
        bool Hit = false;
    };

    // The hot spot's row lies this many sprite pixels above the player's position.
    static constexpr std::int32_t HotSpotHeight = 101;
    static constexpr std::int32_t BodyVertices = 12;
    static constexpr std::int32_t FlashVertices = 6;
    static constexpr std::int32_t ProbeRays = 9;
    static constexpr std::int32_t FoldedChuteFrame = 7;
    // The shading value of the sprite's materials under the Enhanced look.
    static constexpr std::int32_t EnhancedShading = 2;

    // The animation of every state, 0 to 25.
    static const Qor::Dictionary<Yelt::State, StateAnimation>& StateAnimations();
    // The riding animations the level screen adds.
    static const std::vector<std::string>& RideAnimations();
    // Every animation the player can show, each once: the states', the three used by name, the
    // riding ones.
    static std::vector<std::string> AnimationNames();
    // The name a frame is uploaded and replaced under: "K_RUN_3".
    static std::string AnimationKey(const std::string& name, std::int32_t frame);

    // shading is 2 under the Enhanced look (mod images apply then), 0 under the Original look.
    YeltSprite(Level::IRenderTarget& renderer, std::shared_ptr<Formats::Bni> sprites,
               std::shared_ptr<const Formats::Dti> level, std::int32_t shading,
               std::shared_ptr<const Mods::ModImages> modImages);

    // Adds (or replaces) an animation by its name and makes its frames; nothing for none.
    void AddAnimation(std::shared_ptr<const Formats::SpriteAnimation> animation);
    // The frames of the state's animation (the player's frame-count query), 0 when absent.
    std::int32_t FrameCount(Yelt::State state) const;
    std::int32_t FrameCount(const std::string& name) const;
    // An added animation, else the archive's.
    std::shared_ptr<const Formats::SpriteAnimation> Animation(const std::string& name) const;

    // The frame the player shows; none when its animation has no frames.
    std::optional<FrameChoice> ChooseFrame(const Yelt& player) const;

    // Draws the player at position (blended) seen from the eye along forward with the up vector
    // and the vertical field of view in degrees.
    void Draw(const Yelt& player, Vector3 position, Vector3 eye, Vector3 forward, Vector3 up, float fov,
              Collision::ArenaSpace& space);

    // The nearest counted hit of nine rays from the eye to the frame's corners, edge middles and
    // hot spot rows.
    Occlusion ProbeOcclusion(Vector3 eye, Vector3 forward, const Billboard& billboard, const FrameChoice& frame,
                             float halfUnitHeight, Collision::ArenaSpace& space);

    // Rays cast by the occlusion probe so far.
    std::int64_t RaysCast = 0;

    std::int32_t PaletteTexture() const { return m_paletteTexture; }
    std::int32_t BodyBuffer() const { return m_bodyBuffer; }
    std::int32_t FlashBuffer() const { return m_flashBuffer; }
    // The frame's material.
    Engine::Render::Material MaterialFor(const std::string& name, std::int32_t index, const Formats::Texture& texture);

private:
    struct QuadFrame {
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        std::int32_t Top = 0;
        std::int32_t Left = 0;
    };

    std::int32_t TextureFor(const std::string& name, std::int32_t index, const Formats::Texture& texture);
    // Whether the mod images replace frames: there are some, under the Enhanced look.
    bool ReplacesFrames() const;
    // Decodes in one batch the mod images of every frame of the animations.
    void PreloadModImages(const std::vector<std::shared_ptr<const Formats::SpriteAnimation>>& animations);
    void UploadFrames(const Formats::SpriteAnimation& animation);
    void DrawFrame(std::int32_t buffer, const FrameChoice& frame, const Billboard& billboard, std::int32_t dx,
                   std::int32_t dy, const Placement& placement);
    static void BuildQuad(std::span<Engine::Render::Vertex> out, const QuadFrame& frame, const Billboard& billboard,
                          const Placement& placement, float r0, float r1, float k);

    Level::IRenderTarget& m_renderer;
    std::shared_ptr<Formats::Bni> m_sprites;
    std::int32_t m_paletteTexture = -1;
    std::int32_t m_shading = 0;
    std::shared_ptr<const Formats::Dti> m_level;
    std::shared_ptr<const Mods::ModImages> m_modImages;
    std::int32_t m_bodyBuffer = -1;
    std::int32_t m_flashBuffer = -1;
    std::map<std::pair<std::string, std::int32_t>, std::int32_t> m_textures;
    std::unordered_map<std::string, std::shared_ptr<const Formats::SpriteAnimation>> m_animations;
};

} // namespace Qor::Game::Yelt
