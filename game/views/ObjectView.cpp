/*
 * Draws animated objects by gathering the triangles of a model into batches of one material and
 * writing their vertices anew for each draw. The batching is done once per model and palette and
 * cached as a Layout, which holds vertex indices and texture coordinates but no positions. Each
 * draw then poses a mod's replacement if there is one, marks the hidden parts, sorts the batches
 * by their first visible triangle and fills in positions from the current frame or the replacement
 * mesh. The marks and the sort order are kept in the shared Layout, so one draw must finish with
 * it before the next one of the same model and palette starts.
 */
#include "game/views/ObjectView.h"

#include "engine/render/DrawKind.h"
#include "game/level/IRenderTarget.h"
#include "game/views/MaterialHash.h"

#include <algorithm>
#include <unordered_map>

namespace Qor::Game::Objects {

using Engine::Render::DrawKind;
using Engine::Render::Material;
using Engine::Render::Vertex;

namespace {

constexpr std::int32_t EnhancedShading = 1;
constexpr std::int32_t UnlitEnhancedShading = 2;
constexpr std::uint8_t White = 255;

// FromMod is part of the key because the vertex indices of a batch point either into the frame's
// vertices or into a replacement mesh. Triangles of the two kinds must not share a batch even when
// their materials are equal.
struct BatchKey {
    Engine::Render::Material Material;
    std::int32_t FromMod = 0;
    friend bool operator==(const BatchKey&, const BatchKey&) = default;
};

struct BatchKeyHash {
    std::size_t operator()(const BatchKey& key) const {
        // Doubling leaves the lowest bit free for FromMod, so the same material gives two
        // different hashes for 0 and 1.
        return Level::MaterialHash()(key.Material) * 2u + static_cast<std::size_t>(key.FromMod);
    }
};

bool IsHidden(std::uint32_t mask, std::size_t part) {
    return (mask & QorObject::PartBit(static_cast<std::int32_t>(part))) != 0;
}

// The three corners of triangle t lie in a vertex list of that many entries.
bool CornersWithin(const std::vector<std::int32_t>& indices, std::size_t t, std::size_t count) {
    // Triangle t = 2 reads entries 6 to 8, so the list needs at least 9.
    if (indices.size() < 3 * t + 3) {
        return false;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        const std::int32_t index = indices[3 * t + k];
        if (index < 0 || static_cast<std::size_t>(index) >= count) {
            return false;
        }
    }
    return true;
}

} // namespace

// The Batches of a Layout being built, found by (material, FromMod).
struct ObjectView::Builder {
    // Must be set before the first Find, which sizes the per-part lists of a new batch by it.
    std::size_t PartCount = 0;
    std::vector<Batch> Batches;
    // Per part, the highest frame vertex index its own triangles use; -1 when they use none.
    std::vector<std::int32_t> PartMaxVertex;
    std::unordered_map<BatchKey, std::size_t, BatchKeyHash> Index;

    // Tries to enter the key with the position a new batch would get; if the key is known, the
    // stored position wins and nothing is added. The reference holds only until the next Find,
    // since adding a batch can move the list.
    Batch& Find(const Material& material, std::int32_t fromMod) {
        const auto [found, added] = Index.try_emplace(BatchKey{material, fromMod}, Batches.size());
        if (added) {
            Batch batch;
            batch.Material = material;
            batch.FromMod = fromMod;
            batch.PartVertexCounts.assign(PartCount, 0);
            batch.PartFirstTriangles.assign(PartCount, NoTriangle);
            Batches.push_back(std::move(batch));
        }
        return Batches[found->second];
    }

    // Counts one triangle of the part with running number n into the Batch.
    static void CountTriangle(Batch& batch, std::size_t part, std::int32_t n) {
        // PartFirstTriangles starts at NoTriangle, which stands for none, and the minimum replaces
        // it with the lowest running number seen.
        batch.PartFirstTriangles[part] = std::min(batch.PartFirstTriangles[part], n);
        batch.PartVertexCounts[part] += 3;
    }
};

ObjectView::ObjectView(Level::IRenderTarget& renderer, std::shared_ptr<Level::MaterialResolver> resolver)
    : m_renderer(renderer), m_resolver(std::move(resolver)) {}

// The key is made of addresses, so a model or palette changed in place still gets its earlier
// layout. A null layout is cached too, which spares a model with nothing to draw from being built
// again on each draw.
std::shared_ptr<ObjectView::Layout> ObjectView::LayoutFor(const Formats::Model& model,
                                                          const Level::PaletteSet& palette) {
    const std::pair<const void*, const void*> key{&model, palette.Palette.get()};
    const auto found = Layouts.find(key);
    if (found != Layouts.end()) {
        return found->second;
    }
    std::shared_ptr<Layout> layout = BuildLayout(model, palette);
    Layouts.emplace(key, layout);
    return layout;
}

// Walks the parts in order, which DrawBatch relies on to find each part's vertices as one run.
// Gives null when no triangle can be drawn.
std::shared_ptr<ObjectView::Layout> ObjectView::BuildLayout(const Formats::Model& model,
                                                            const Level::PaletteSet& palette) {
    ++LayoutsBuilt;
    const std::shared_ptr<Mods::ModelSwap> swap = ModModels ? ModModels->Find(model) : nullptr;
    Builder builder;
    builder.PartCount = model.Parts.size();
    builder.PartMaxVertex.assign(builder.PartCount, -1);
    // The running number over all the model's triangles. It also advances past those left out, so
    // the draw order follows the model's own numbering.
    std::int32_t n = 0;
    for (std::size_t i = 0; i < model.Parts.size(); ++i) {
        const Formats::Model::Part& part = *model.Parts[i];
        if (swap && i < swap->Parts.size() && swap->Parts[i]) {
            // All the triangles of a replacement take the number of the part's first triangle, and
            // n then moves on by the original count. If part 0 has 10 triangles and its
            // replacement 500, all 500 count as number 0 and part 1 still starts at 10.
            AddSwapPart(builder, static_cast<std::int32_t>(i), *swap->Parts[i], SwapMaterials(*swap, palette), n);
            n += part.TriangleCount();
            continue;
        }
        for (std::int32_t t = 0; t < part.TriangleCount(); ++t, ++n) {
            const auto corner = static_cast<std::size_t>(3 * t);
            // Triangle 3 starts at corner 9 and so needs 12 texture coordinates; without them, or
            // when marked, it is not drawn.
            if (part.IsTriangleMarked(t) || part.TexCoords.size() < corner + 3) {
                continue;
            }
            const std::optional<Level::ResolvedMaterial> resolved =
                m_resolver->Resolve(part.TriangleMaterials[static_cast<std::size_t>(t)], model.Materials,
                                    *palette.Palette, palette.Archives, DrawKind::DoubleSided);
            if (!resolved) {
                continue;
            }
            Batch& batch = builder.Find(resolved->Material, 0);
            Builder::CountTriangle(batch, i, n);
            // Brings texel coordinates to the 0 to 1 range: U = 32 on a texture 64 wide becomes
            // 0.5. Without a texture both coordinates become 0.
            const Vector2 scale = resolved->Texture ? Vector2(1.0f / static_cast<float>(resolved->Texture->Width),
                                                              1.0f / static_cast<float>(resolved->Texture->Height))
                                                    : Vector2(0, 0);
            for (std::size_t k = 0; k < 3; ++k) {
                const std::int32_t index = part.Indices[corner + k];
                const Formats::TexCoord uv = part.TexCoords[corner + k];
                batch.PartOfVertex.push_back(static_cast<std::int32_t>(i));
                batch.VertexIndex.push_back(index);
                batch.TexCoords.emplace_back(uv.U * scale.X, uv.V * scale.Y);
                builder.PartMaxVertex[i] = std::max(builder.PartMaxVertex[i], index);
            }
        }
    }
    if (builder.Batches.empty()) {
        return nullptr;
    }
    auto layout = std::make_shared<Layout>();
    // Order and Keys get one place per batch here, so the sort in Draw needs no allocation.
    layout->Order.assign(builder.Batches.size(), 0);
    layout->Keys.assign(builder.Batches.size(), 0);
    layout->Batches = std::move(builder.Batches);
    layout->PartMaxVertex = std::move(builder.PartMaxVertex);
    layout->Hidden.assign(builder.PartCount, 0);
    return layout;
}

// PartMaxVertex is left at -1 for a replaced part, because its indices do not point into the
// frame; MarkHidden then never hides it for lack of frame vertices.
void ObjectView::AddSwapPart(Builder& builder, std::int32_t part, const Mods::ModelSwap::PartMesh& swap,
                             const std::vector<Material>& materials, std::int32_t n) {
    const auto i = static_cast<std::size_t>(part);
    for (std::size_t t = 0; t < swap.TriangleMaterials.size(); ++t) {
        // The same index reads both a position and a texture coordinate, so the shorter of the two
        // lists sets the limit.
        if (!CornersWithin(swap.Indices, t, std::min(swap.Positions.size(), swap.TexCoords.size()))) {
            continue;
        }
        // A material index out of range falls back to the last entry, the plain white that
        // SwapMaterials appends; the list is therefore never empty.
        const std::int32_t m = swap.TriangleMaterials[t];
        const Material& material = m >= 0 && static_cast<std::size_t>(m) < materials.size()
                                       ? materials[static_cast<std::size_t>(m)]
                                       : materials.back();
        Batch& batch = builder.Find(material, 1);
        Builder::CountTriangle(batch, i, n);
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t index = swap.Indices[3 * t + k];
            batch.PartOfVertex.push_back(part);
            batch.VertexIndex.push_back(index);
            batch.TexCoords.push_back(swap.TexCoords[static_cast<std::size_t>(index)]);
        }
    }
}

// Resolves each material of the replacement once per palette: its own image first, then a level
// material of the same name, then its plain colour. The entries keep the order of swap.Materials,
// because the triangles refer to them by index.
const std::vector<Material>& ObjectView::SwapMaterials(const Mods::ModelSwap& swap,
                                                       const Level::PaletteSet& palette) {
    const std::pair<const void*, const void*> key{&swap, palette.Palette.get()};
    const auto found = SwapMaterialLists.find(key);
    if (found != SwapMaterialLists.end()) {
        return found->second;
    }
    std::vector<Material> materials;
    materials.reserve(swap.Materials.size() + 1);
    for (const Mods::ModelSwap::Material& material : swap.Materials) {
        if (material.Image) {
            const Engine::Render::ReplacementImage image{material.Image->Width, material.Image->Height,
                                                         material.Image->Pixels};
            materials.push_back(m_resolver->ImageMaterial(image, DrawKind::DoubleSided));
        } else if (const std::optional<Level::ResolvedMaterial> resolved = m_resolver->ResolveByName(
                       material.Name, *palette.Palette, palette.Archives, DrawKind::DoubleSided)) {
            materials.push_back(resolved->Material);
        } else {
            const auto& [r, g, b, a] = material.Colour;
            materials.push_back(m_resolver->RgbaMaterial({r, g, b, a}, DrawKind::DoubleSided));
        }
    }
    // Must stay last, as AddSwapPart takes it for triangles whose material index is out of range.
    materials.push_back(m_resolver->RgbaMaterial({1, 1, 1, 1}, DrawKind::DoubleSided));
    return SwapMaterialLists.emplace(key, std::move(materials)).first->second;
}

// Hides a part that the mask names or that the frame has too few vertices for: a highest index of
// 11 needs 12 vertices. This check lets DrawBatch index the frame without testing again.
void ObjectView::MarkHidden(Layout& layout, std::uint32_t mask, const PartMeshes& frame) const {
    for (std::size_t p = 0; p < layout.Hidden.size(); ++p) {
        const std::int32_t most = layout.PartMaxVertex[p];
        const bool frameLacks =
            most >= 0 && (p >= frame.size() || frame[p].size() <= static_cast<std::size_t>(most));
        layout.Hidden[p] = IsHidden(mask, p) || frameLacks ? 1 : 0;
    }
}

void ObjectView::Draw(const QorObject& object, const Level::PaletteSet& palette, const Matrix4x4& world,
                      const PartMeshes& frame) {
    if (!object.Model || object.Dead) {
        return;
    }
    const std::shared_ptr<Layout> found = LayoutFor(*object.Model, palette);
    if (!found) {
        return;
    }
    Layout& layout = *found;
    const std::shared_ptr<Mods::ModelSwap> swap = ModModels ? ModModels->Find(*object.Model) : nullptr;
    if (swap) {
        // Has to come before the batches are drawn, since DrawBatch reads the transforms of the
        // replaced parts.
        swap->Pose(frame, object.HiddenParts);
    }
    MarkHidden(layout, object.HiddenParts, frame);
    const std::int32_t textureFrame = std::max(object.TextureFrame, 0);

    // Insertion sort of the Batches with a visible part by their first visible triangle; equal
    // keys keep the Batches' order.
    std::size_t count = 0;
    for (std::size_t b = 0; b < layout.Batches.size(); ++b) {
        const Batch& batch = layout.Batches[b];
        // Worked out anew for each draw, because hiding a part can change it: a batch starting at
        // triangle 3 in part 0 and at 40 in part 2 gets key 40 while part 0 is hidden.
        std::int32_t key = NoTriangle;
        for (std::size_t p = 0; p < batch.PartFirstTriangles.size(); ++p) {
            if (layout.Hidden[p] == 0) {
                key = std::min(key, batch.PartFirstTriangles[p]);
            }
        }
        // No visible part has a triangle in this batch, so it takes no place in the order.
        if (key == NoTriangle) {
            continue;
        }
        std::size_t at = count;
        // Larger keys move up one place to make room. Batches with keys 5, 2 and 5 end up in the
        // order 1, 0, 2.
        while (at > 0 && layout.Keys[at - 1] > key) {
            layout.Keys[at] = layout.Keys[at - 1];
            layout.Order[at] = layout.Order[at - 1];
            --at;
        }
        layout.Keys[at] = key;
        layout.Order[at] = static_cast<std::int32_t>(b);
        ++count;
    }
    for (std::size_t k = 0; k < count; ++k) {
        DrawBatch(layout.Batches[static_cast<std::size_t>(layout.Order[k])], layout, swap.get(), frame, object, world,
                  textureFrame);
    }
}

// Counts the visible vertices first, since the allocation needs the exact number, then writes them
// part by part. Positions stay in model space, and the world matrix goes along with the draw.
void ObjectView::DrawBatch(const Batch& batch, const Layout& layout, const Mods::ModelSwap* swap,
                           const PartMeshes& frame, const QorObject& object, const Matrix4x4& world,
                           std::int32_t textureFrame) {
    std::int32_t vertexCount = 0;
    for (std::size_t p = 0; p < batch.PartVertexCounts.size(); ++p) {
        if (layout.Hidden[p] == 0) {
            vertexCount += batch.PartVertexCounts[p];
        }
    }
    const Engine::Render::VertexAllocation allocation = m_renderer.AllocateVertices(vertexCount);
    // Without room for the vertices the batch is left out of this frame.
    if (allocation.Vertices.empty()) {
        return;
    }
    // A Batch's vertices come part after part (the Layout is built walking the parts in order),
    // so each part's vertices are one run of PartVertexCounts entries.
    Vertex* out = allocation.Vertices.data();
    std::size_t v = 0;
    for (std::size_t p = 0; p < batch.PartVertexCounts.size(); ++p) {
        const auto count = static_cast<std::size_t>(batch.PartVertexCounts[p]);
        if (count == 0) {
            continue;
        }
        if (layout.Hidden[p] == 0) {
            const Mods::ModelSwap::PartMesh* replaced =
                batch.FromMod != 0 && swap != nullptr && p < swap->Parts.size() && swap->Parts[p] ? &*swap->Parts[p]
                                                                                                   : nullptr;
            // MarkHidden has already made sure that a visible part with triangles of its own is in
            // the frame with enough vertices.
            const Vector3* source = batch.FromMod == 0 ? frame[p].data() : nullptr;
            for (std::size_t k = v; k < v + count; ++k) {
                const auto index = static_cast<std::size_t>(batch.VertexIndex[k]);
                Vector3 position;
                if (source != nullptr) {
                    position = source[index];
                } else if (replaced != nullptr) {
                    // The transform brings the replacement's vertex from its mesh space to the
                    // pose set earlier in this draw.
                    position = Vector3::Transform(replaced->Positions[index], swap->Transforms[p]);
                }
                const Vector2 uv = batch.TexCoords[k];
                *out++ = Vertex{position.X, position.Y, position.Z, uv.X, uv.Y, White, White, White, White};
            }
        }
        // Hidden parts are stepped over as well, or the next part would read the wrong run: with
        // counts 6 and 3 and part 0 hidden, part 1 still reads entries 6 to 8.
        v += count;
    }
    // A copy, because the batch belongs to the cached layout and the change of shading must last
    // only while the object has effect frames left. Materials with another shading value are drawn
    // unchanged.
    Material material = batch.Material;
    if (material.Shading == EnhancedShading && object.EffectFrames > 0) {
        material.Shading = UnlitEnhancedShading;
    }
    m_renderer.DrawTransformed(allocation.Buffer, allocation.First, vertexCount, material, textureFrame, world);
}

} // namespace Qor::Game::Objects
