/*
 * Turns a head model into one vertex buffer at construction and draws it repeatedly afterwards.
 * BuildMesh groups the triangles by resolved material, joins the groups into a single mesh and
 * records each group's range in m_items. On each frame Spin advances the angles, and Draw combines
 * them with Positions to queue every range once for each head. Angles and positions share the same
 * index, so a head keeps its own rotation. A mesh of -1 marks the empty view, for which Draw
 * returns at once.
 */
#include "game/menu/HeadsView.h"

#include "engine/render/Vertex.h"
#include "engine/render/View.h"
#include "formats/data/GameFile.h"
#include "formats/pictures/Texture.h"
#include "game/views/CameraView.h"
#include "game/level/IRenderTarget.h"
#include "runtime/math/Matrix4x4.h"

#include <algorithm>
#include <bit>
#include <numbers>

namespace Qor::Game::Menu {
namespace {

using Engine::Render::Material;
using Engine::Render::Vertex;

constexpr std::int32_t PaletteBytes = 768;
constexpr std::int32_t LastColour = 255;
// The heads' camera: a vertical field of view of about 71.5 degrees, kept bit for bit.
const float FieldOfView = std::bit_cast<float>(0x428F03FBu);
constexpr float NearPlane = 0.5f;
constexpr float FarPlane = 1000.0f;
constexpr float HeadScale = 0.8f;
constexpr float Distance = 8.0f;
constexpr float FirstRowHeight = -3.0f;
constexpr float SecondRowHeight = -4.5f;
constexpr float RowWidth = 20.0f;
constexpr std::int32_t OneRowBelow = 5;
constexpr std::int32_t LongestRow = 8;

} // namespace

HeadsView::HeadsView(Level::IRenderTarget& renderer, const Formats::Bni& archive, const PaletteFilter& paletteFilter,
                     const Formats::QorData& data)
    : m_renderer(renderer) {
    if (!archive.Contains(ModelEntry) || !archive.Contains(PaletteEntry)) {
        return;
    }
    const Formats::ArchiveIndex& index = *archive.Index();
    const Formats::ByteVector& bytes = *index.Bytes();
    // The model is read in place from the whole archive's bytes, starting at the entry's offset.
    const std::shared_ptr<const Formats::Model> model =
        Formats::Model::Read(std::string(ModelEntry), bytes, index.Find(ModelEntry).Offset, true);
    const Formats::ByteVector headColours = Formats::Bytes::Slice(bytes, index.Find(PaletteEntry).Offset, PaletteBytes);
    const std::shared_ptr<const Formats::Palette> palette = Formats::Palette::FromRgb(paletteFilter(headColours));
    const std::shared_ptr<const Formats::TextureArchive> textures =
        Formats::ReadGameFile(data, TextureFile, [](const std::string& path) { return Formats::TextureArchive::Load(path, false); });
    m_mesh = BuildMesh(*model, *palette, *textures);
}

// Resolves each triangle's material, collects its corners in the batch of that material and then
// lays the batches end to end. Triangles that are marked or whose material cannot be resolved are
// left out, so the result may be empty.
std::int32_t HeadsView::BuildMesh(const Formats::Model& model, const Formats::Palette& palette,
                                  const Formats::TextureArchive& textures) {
    MaterialSource source{model.Materials, textures, palette, m_renderer.CreatePaletteTexture(palette.Colours), {}};
    struct Batch {
        Engine::Render::Material Material;
        std::vector<Vertex> Vertices;
    };
    std::vector<Batch> batches;
    for (const std::shared_ptr<const Formats::Model::Part>& part : model.Parts) {
        for (std::int32_t t = 0; t < part->TriangleCount(); ++t) {
            if (part->IsTriangleMarked(t)) {
                continue;
            }
            const std::optional<Resolved> resolved =
                ResolveMaterial(part->TriangleMaterials[static_cast<std::size_t>(t)], source);
            if (!resolved) {
                continue;
            }
            // Batches are matched by the resolved material and not by name, so two names that lead
            // to the same palette colour share one batch and one draw call. The order is that of
            // first appearance.
            auto batch = std::find_if(batches.begin(), batches.end(),
                                      [&](const Batch& b) { return b.Material == resolved->Material; });
            if (batch == batches.end()) {
                batch = batches.insert(batches.end(), Batch{resolved->Material, {}});
            }
            // Texture coordinates are in texels and become fractions here: with a width of 64, a U
            // of 32 gives 0.5. A plain colour has size 0, and the test avoids dividing by it.
            const float du = resolved->Width > 0 ? 1.0f / resolved->Width : 0.0f;
            const float dv = resolved->Height > 0 ? 1.0f / resolved->Height : 0.0f;
            // Triangle t owns corners 3t to 3t + 2, so triangle 2 has 6, 7 and 8. Positions go
            // through the index list, but texture coordinates are stored per corner, which is why
            // vertices are written out and not shared.
            for (std::size_t c = static_cast<std::size_t>(t) * 3; c < static_cast<std::size_t>(t) * 3 + 3; ++c) {
                const Vector3& p = part->Vertices[static_cast<std::size_t>(part->Indices[c])];
                const Formats::TexCoord& uv = part->TexCoords[c];
                // The colour bytes all 255: the vertex's integer -1.
                batch->Vertices.push_back(Vertex{p.X, p.Y, p.Z, uv.U * du, uv.V * dv, 255, 255, 255, 255});
            }
        }
    }
    std::vector<Vertex> vertices;
    for (const Batch& batch : batches) {
        // The range start is the buffer size before this batch is appended: batches of 30 and 12
        // vertices give the ranges (0, 30) and (30, 12).
        m_items.push_back({static_cast<std::int32_t>(vertices.size()), static_cast<std::int32_t>(batch.Vertices.size()),
                           batch.Material});
        vertices.insert(vertices.end(), batch.Vertices.begin(), batch.Vertices.end());
    }
    return vertices.empty() ? -1 : m_renderer.CreateMesh(vertices);
}

// A negative index is a palette colour, so -5 means colour 5; any other index selects a name. A
// name is looked up among the textures first and then among the colour aliases. An empty result
// makes BuildMesh drop the triangle.
std::optional<HeadsView::Resolved> HeadsView::ResolveMaterial(std::int32_t index, MaterialSource& source) {
    if (index < 0) {
        // Widened to 64 bits before the minus sign, because negating the smallest 32-bit value
        // would overflow.
        return ColourMaterial(-static_cast<std::int64_t>(index), source.Palette);
    }
    if (static_cast<std::size_t>(index) >= source.Names.size()) {
        return std::nullopt;
    }
    const std::string& name = source.Names[static_cast<std::size_t>(index)];
    std::shared_ptr<const Formats::Texture> texture;
    if (source.Textures.Textures.TryGetValue(name, texture) && texture) {
        // A texture without texels has no size to divide the coordinates by, and the GPU refuses it.
        if (texture->Width <= 0 || texture->Height <= 0) {
            return std::nullopt;
        }
        const std::int32_t frames = std::max(texture->FrameCount, 1);
        // Keyed by the texture object, so triangles that share a texture cause one upload and get
        // equal materials, which the batching relies on.
        auto uploaded = source.Uploaded.find(texture.get());
        if (uploaded == source.Uploaded.end()) {
            const std::int32_t id = m_renderer.CreateIndexTexture(texture->Width, texture->Height * frames,
                                                                  texture->Pixels);
            uploaded = source.Uploaded.emplace(texture.get(), id).first;
        }
        Resolved resolved;
        resolved.Material.Texture = uploaded->second;
        resolved.Material.Palette = source.PaletteTexture;
        resolved.Material.Tint = {1, 1, 1, 1};
        resolved.Material.Frames = frames;
        resolved.Width = static_cast<float>(texture->Width);
        // The height of a single frame, although the uploaded image stacks all frames vertically;
        // coordinates are therefore relative to one frame.
        resolved.Height = static_cast<float>(texture->Height);
        return resolved;
    }
    std::int32_t colour = 0;
    if (source.Textures.Aliases.TryGetValue(name, colour)) {
        return ColourMaterial(colour, source.Palette);
    }
    return std::nullopt;
}

std::optional<HeadsView::Resolved> HeadsView::ColourMaterial(std::int64_t colour, const Formats::Palette& palette) {
    if (colour < 0 || colour > LastColour) {
        return std::nullopt;
    }
    // The palette holds four bytes per colour, so colour 10 starts at byte 40. The fourth byte is
    // not read and the tint is opaque.
    const auto entry = static_cast<std::size_t>(colour) * 4;
    Resolved resolved;
    resolved.Material.Tint = {palette.Colours[entry] / 255.0f, palette.Colours[entry + 1] / 255.0f,
                              palette.Colours[entry + 2] / 255.0f, 1.0f};
    return resolved;
}

void HeadsView::Spin(std::int32_t shown, float dt) {
    const std::int32_t count = std::min(shown, MaxHeads);
    for (std::int32_t i = 0; i < count; ++i) {
        m_angles[static_cast<std::size_t>(i)] += DegreesPerSecond * dt;
    }
}

// The total fixes the row length while shown decides how many places are filled, so heads appear
// one by one in a stable arrangement. With a total of 7 and 6 shown, a row holds 4: the first row
// stands at x -6, -2, 2 and 6, and the second, with two heads, at about -3.33 and 3.33.
std::vector<Vector3> HeadsView::Positions(std::int32_t shown, std::int32_t total) {
    std::int32_t perRow = (total + 1) / 2;
    if (total < OneRowBelow) {
        perRow = total;
    } else if (total > MaxHeads) {
        perRow = LongestRow;
    }
    std::vector<Vector3> positions;
    // A total of zero or less gives an empty row length, which would be a division by zero below.
    if (perRow <= 0) {
        return positions;
    }
    // A row never exceeds 8, so this yields at most 16 places and keeps Draw within m_angles.
    const std::int32_t count = std::min(shown, 2 * perRow);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t row = i / perRow;
        const std::int32_t inRow = std::min(perRow, count - perRow * row);
        const float x = static_cast<float>(i % perRow + 1) * RowWidth / static_cast<float>(inRow + 1) - RowWidth / 2;
        positions.emplace_back(x, Distance, row == 0 ? FirstRowHeight : SecondRowHeight);
    }
    return positions;
}

void HeadsView::Draw(std::int32_t shown, std::int32_t total, const Engine::Render::Rect& rectangle) {
    if (shown <= 0 || m_mesh < 0) {
        return;
    }
    // The camera sits at the origin and looks along +Y with Z up, so the second coordinate of a
    // position is its depth and the third its height.
    const CameraView camera = CameraView::Build({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, FieldOfView,
                                                rectangle.Width / rectangle.Height, NearPlane, FarPlane);
    // The layer draws only its own heads, after the 2D content so that they stand over the page.
    m_renderer.PushOverlayLayer(camera.ToRenderView(), rectangle, 1, 1);
    const std::vector<Vector3> positions = Positions(shown, total);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // Scaling and turning come before the translation, so each head spins about its own axis;
        // with the translation first it would swing around the camera.
        const Matrix4x4 model = Matrix4x4::CreateScale(HeadScale, HeadScale, HeadScale) *
                                Matrix4x4::CreateRotationZ(m_angles[i] * std::numbers::pi_v<float> / 180.0f) *
                                Matrix4x4::CreateTranslation(positions[i]);
        for (const Item& item : m_items) {
            m_renderer.DrawTransformed(m_mesh, item.First, item.Count, item.Material, 0, model);
        }
    }
    m_renderer.ClearCurrentLayer();
}

} // namespace Qor::Game::Menu
