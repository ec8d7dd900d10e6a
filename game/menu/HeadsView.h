#pragma once
// The spinning heads of the statistics screen's head-shot page: the head model of the statistics
// archive, turned once into one static mesh of batches (one per material), drawn once per head
// shot in one or two rows in front of a fixed camera, each head turning about the vertical axis.

#include "engine/render/Material.h"
#include "engine/render/Rect.h"
#include "formats/data/QorData.h"
#include "formats/geometry/Model.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Menu {

class HeadsView {
public:
    // Takes the head's 768 bytes of RGB colours and gives the colours to draw with.
    using PaletteFilter = std::function<Formats::ByteVector(Formats::ByteSpan)>;

    static constexpr std::string_view ModelEntry = "XGHEAD";
    static constexpr std::string_view PaletteEntry = "PAL";
    static constexpr std::string_view TextureFile = "MISC/STATS.MTI";
    static constexpr std::int32_t MaxHeads = 16;
    static constexpr float DegreesPerSecond = 157.0f;

    // One batch of the mesh: its vertex range and material.
    struct Item {
        std::int32_t First = 0;
        std::int32_t Count = 0;
        Engine::Render::Material Material;

        friend bool operator==(const Item&, const Item&) = default;
    };

    // Without "XGHEAD" or "PAL" in the archive the view stays empty and draws nothing. A missing or
    // damaged texture file throws Formats::GameFileException; a palette entry with fewer than 768 bytes
    // left in the archive the out-of-range exception.
    HeadsView(Level::IRenderTarget& renderer, const Formats::Bni& archive, const PaletteFilter& paletteFilter,
              const Formats::QorData& data);

    // Turns the first min(shown, 16) heads on by dt seconds.
    void Spin(std::int32_t shown, float dt);
    // Queues the shown heads (at most 16) into an overlay layer over the rectangle (2D canvas
    // units), drawn after the 2D content; total decides the rows.
    void Draw(std::int32_t shown, std::int32_t total, const Engine::Render::Rect& rectangle);

    // Where each shown head stands: one row for fewer than 5, else two rows of (total + 1) / 2,
    // at most 8, each spread between x -10 and 10, 8 units ahead, at heights -3 and -4.5.
    static std::vector<Vector3> Positions(std::int32_t shown, std::int32_t total);

    // The mesh's vertex buffer, -1 for an empty view.
    std::int32_t Mesh() const { return m_mesh; }
    const std::vector<Item>& Items() const { return m_items; }
    const std::array<float, MaxHeads>& Angles() const { return m_angles; }

private:
    // What the materials of one model resolve against, and the textures uploaded so far.
    struct MaterialSource {
        const std::vector<std::string>& Names;
        const Formats::TextureArchive& Textures;
        const Formats::Palette& Palette;
        std::int32_t PaletteTexture = -1;
        std::unordered_map<const Formats::Texture*, std::int32_t> Uploaded;
    };
    // A resolved material and the texture size its coordinates are divided by (0 for a colour).
    struct Resolved {
        Engine::Render::Material Material;
        float Width = 0;
        float Height = 0;
    };

    std::int32_t BuildMesh(const Formats::Model& model, const Formats::Palette& palette,
                           const Formats::TextureArchive& textures);
    std::optional<Resolved> ResolveMaterial(std::int32_t index, MaterialSource& source);
    static std::optional<Resolved> ColourMaterial(std::int64_t colour, const Formats::Palette& palette);

    Level::IRenderTarget& m_renderer;
    std::int32_t m_mesh = -1;
    std::vector<Item> m_items;
    std::array<float, MaxHeads> m_angles{};
};

} // namespace Qor::Game::Menu
