/*
 * Collects debris, effect sprites, box objects and ribbons into one vertex list, with an item for
 * each run of vertices that shares a material, then uploads the list once and draws the items in
 * order. Debris triangles are first sorted into buckets by material and layer, to keep the number
 * of draws low. The vertex buffer has a fixed capacity, so whatever no longer fits is left out for
 * that frame. Materials and palette sets are looked up by arena once and kept, while the vertices,
 * items and debris buckets are rebuilt on each draw.
 */
#include "game/views/EffectsView.h"

#include "engine/render/DrawKind.h"
#include "game/level/LevelData.h"
#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/behaviours/Twister.h"
#include "game/views/FrameBlend.h"
#include "game/level/IRenderTarget.h"
#include "game/views/MaterialHash.h"
#include "runtime/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Objects {

using Engine::Render::DrawKind;
using Engine::Render::Material;
using Engine::Render::Vertex;

namespace {

constexpr std::uint8_t White = 255;
constexpr float SpriteScaleUnit = 256.0f;

Vertex WhiteVertex(Vector3 position, Vector2 uv) {
    return Vertex{position.X, position.Y, position.Z, uv.X, uv.Y, White, White, White, White};
}

// Gives the factors that turn texel coordinates into 0 to 1 texture coordinates. Without a texture
// they are 0, so all corners use the same point.
Vector2 TexelScale(const std::shared_ptr<const Formats::Texture>& texture) {
    if (!texture) {
        return {0, 0};
    }
    return {1.0f / static_cast<float>(texture->Width), 1.0f / static_cast<float>(texture->Height)};
}

// The palette entry that shades a flat piece's face: from base when seen edge-on to base + span
// face-on, rounded half to even.
std::int32_t FlatShade(Vector3 a, Vector3 b, Vector3 c, Vector3 forward, std::int32_t base, std::int32_t span) {
    // The length of the normal is divided out, so only the angle to the view counts, and the
    // absolute value makes both sides shade alike. With base 32 and span 16, a facing of 0.5 gives
    // entry 40. A triangle without area has no normal and gets the base.
    const Vector3 normal = Vector3::Cross(b - a, c - a);
    const float length = normal.Length();
    const float facing = length > 0 ? std::fabs(Vector3::Dot(normal, forward)) / length : 0.0f;
    const float shade = std::nearbyint(static_cast<float>(span) * facing + static_cast<float>(base));
    // Clamping would let NaN through, and casting it to an int is undefined.
    if (std::isnan(shade)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(shade, 0.0f, 255.0f));
}

// Reads the entry's first three bytes of four as the colour and sets the alpha to 1. The index
// must lie in the palette, which FlatShade's clamp to 0 to 255 provides for. The colour goes into
// the tint because the vertices are white.
Material FlatMaterial(const Formats::Palette& palette, std::int32_t index) {
    const auto at = static_cast<std::size_t>(index) * 4;
    Material material;
    material.Tint = {static_cast<float>(palette.Colours[at]) / 255.0f, static_cast<float>(palette.Colours[at + 1]) / 255.0f,
                     static_cast<float>(palette.Colours[at + 2]) / 255.0f, 1.0f};
    material.Kind = DrawKind::DoubleSided;
    return material;
}

} // namespace

// Doubling the material's hash leaves the lowest bit free for the layer, so the near and far
// buckets of one material get different hashes.
std::size_t EffectsView::DebrisKeyHash::operator()(const DebrisKey& key) const {
    return Level::MaterialHash()(key.Material) * 2u + (key.Far ? 1u : 0u);
}

EffectsView::EffectsView(Level::IRenderTarget& renderer, std::shared_ptr<Level::MaterialResolver> resolver,
                         Level::LevelData& level, std::int32_t shading)
    : Shading(shading), m_renderer(renderer), m_resolver(std::move(resolver)), m_level(level) {
    Buffer = m_renderer.CreateVertexBuffer(Capacity);
    m_paletteSets.max_load_factor(1.0f);
    m_debrisBuckets.max_load_factor(1.0f);
    // The list holds a single name, which EffectMaterial overwrites before it resolves index 0.
    m_names.resize(1);
}

void EffectsView::Draw(const Scripts::ScriptRuntime& runtime, const CameraView& camera, float blend,
                       const std::string& cameraArena) {
    Vertices.clear();
    Items.clear();
    const Matrix4x4& m = camera.ViewProjection;
    // The camera's axes are read from the columns of the combined matrix: the first gives right
    // and the fourth, which yields w, gives forward. Up comes from their cross product, since with
    // an off-centre frustum like the scope's the second column also contains a part of forward.
    const Vector3 right = Vector3::Normalize({m.M11, m.M21, m.M31});
    const Vector3 forward = Vector3::Normalize({m.M14, m.M24, m.M34});
    const Vector3 up = Vector3::Cross(right, forward);

    if (runtime.Debris) {
        DrawDebris(*runtime.Debris, forward, blend, cameraArena);
    }
    if (runtime.Effects) {
        for (const Scripts::Effects::EffectPtr& effect : runtime.Effects->effects) {
            const std::optional<EffectMaterialEntry>& material = EffectMaterial(effect->arena, effect->name);
            if (!material) {
                continue;
            }
            // A scale of 256 makes one texel one world unit, so a texture 64 texels wide at scale
            // 128 is drawn 32 units wide.
            const float s = effect->scale / SpriteScaleUnit;
            AddBillboard(Scripts::Effects::BlendPosition(*effect, blend), right * s, up * s, *material,
                         Scripts::Effects::FrameIndex(*effect), effect->arena != cameraArena);
        }
    }
    for (const Scripts::ScriptRuntime::ObjectPtr& object : runtime.BoxObjects) {
        if (object->Dead || !object->Visible || !object->Model) {
            continue;
        }
        const std::optional<EffectMaterialEntry>& material = EffectMaterial(object->Arena, object->Model->Name);
        if (!material) {
            continue;
        }
        const Formats::Box& box = object->Model->Bounds;
        // AddBillboard multiplies by the texture's size, so dividing by it here makes the sprite
        // as large as the model's box: a box 100 wide with a texture 50 wide gives 2 units per
        // texel. The lower limit of 1 prevents a division by zero.
        const float sx = (box.Max.X - box.Min.X) / std::max(material->Width, 1.0f);
        const float sz = (box.Max.Z - box.Min.Z) / std::max(material->Height, 1.0f);
        // At least one frame is assumed, as the remainder below cannot be taken by 0.
        const std::int32_t frames = std::max(material->Material.Frames, 1);
        AddBillboard(object->Position, right * sx, up * sz, *material, runtime.TickCount % frames,
                     object->Arena != cameraArena);
    }
    if (runtime.Items) {
        for (const std::shared_ptr<Scripts::Twister>& twister : runtime.Items->twisters) {
            if (twister && twister->ribbon) {
                AddRibbon(*twister->ribbon, twister->arena, twister->arena != cameraArena);
            }
        }
    }

    if (Vertices.empty()) {
        return;
    }
    m_renderer.UpdateVertices(Buffer, Vertices);
    for (const Item& item : Items) {
        m_renderer.SetFarLayer(item.Far);
        m_renderer.Draw(Buffer, item.First, item.Count, item.Material, item.Frame);
    }
    // The far layer is renderer state that outlasts this call, so it is switched off for whatever
    // is drawn next.
    m_renderer.SetFarLayer(false);
}

void EffectsView::DrawDebris(const Scripts::Debris& debris, Vector3 forward, float blend,
                             const std::string& cameraArena) {
    m_debrisKeys.clear();
    m_debrisBuckets.clear();
    // The remembered flat buckets are indices into the list just cleared. Forgetting the palette
    // makes FlatBucket refill its table, so that no index from the last frame is used.
    m_flatPalette = nullptr;
    for (const Scripts::Debris::PiecePtr& piece : debris.pieces) {
        const Vector3 position = FrameBlend::LerpPiecePosition(*piece, blend);
        const Quaternion rotation = FrameBlend::LerpPieceRotation(*piece, blend);
        const bool far = piece->arena != cameraArena;
        const Level::PaletteSet& set = PaletteSetFor(piece->arena);
        // Only whole triangles are taken: seven corners give two, and the last corner is ignored.
        for (std::size_t i = 0; 3 * i + 2 < piece->corners.size(); ++i) {
            const Vector3 corners[3] = {Vector3::Transform(piece->corners[3 * i], rotation) + position,
                                        Vector3::Transform(piece->corners[3 * i + 1], rotation) + position,
                                        Vector3::Transform(piece->corners[3 * i + 2], rotation) + position};
            std::vector<Vertex>* bucket = nullptr;
            Vector2 scale{0, 0};
            // A piece without texture names is flat and shaded by its angle to the view; its
            // texture scale stays 0.
            if (!piece->textureNames) {
                const std::int32_t index =
                    FlatShade(corners[0], corners[1], corners[2], forward, piece->paletteBase, piece->paletteSpan);
                bucket = &FlatBucket(*set.Palette, index, far);
            } else {
                const auto material = PieceMaterial(*piece, set, i);
                if (!material) {
                    continue;
                }
                bucket = &Bucket({material->first, far});
                scale = material->second;
            }
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t corner = 3 * i + k;
                const Vector2 texel =
                    corner < piece->texelCoordinates.size() ? piece->texelCoordinates[corner] : Vector2(0, 0);
                bucket->push_back(WhiteVertex(corners[k], {texel.X * scale.X, texel.Y * scale.Y}));
            }
        }
    }
    FlushDebris();
}

// Texture indices are stored one per triangle, so i is the triangle's number. A triangle without
// an index or a resolvable material is skipped by the caller, while the rest of the piece is still
// drawn.
std::optional<std::pair<Material, Vector2>> EffectsView::PieceMaterial(const Scripts::Debris::Piece& piece,
                                                                       const Level::PaletteSet& set, std::size_t i) {
    if (i >= piece.textureIndices.size()) {
        return std::nullopt;
    }
    const std::optional<Level::ResolvedMaterial> resolved = m_resolver->Resolve(
        piece.textureIndices[i], *piece.textureNames, *set.Palette, set.Archives, DrawKind::DoubleSided);
    if (!resolved) {
        return std::nullopt;
    }
    return std::pair{resolved->Material, TexelScale(resolved->Texture)};
}

std::vector<Vertex>& EffectsView::FlatBucket(const Formats::Palette& palette, std::int32_t index, bool far) {
    // The buckets of one palette's flat colours are remembered by entry, so that most flat
    // triangles need no hashing of their material.
    if (m_flatPalette != &palette) {
        m_flatPalette = &palette;
        m_flatBuckets.fill(-1);
    }
    // Each palette entry has two neighbouring slots, near and far, so entry 255 in the far layer
    // is slot 511. A slot of -1 means that its bucket is not known yet.
    std::int32_t& bucket = m_flatBuckets[static_cast<std::size_t>(index) * 2 + (far ? 1 : 0)];
    if (bucket < 0) {
        bucket = static_cast<std::int32_t>(BucketIndex({FlatMaterial(palette, index), far}));
    }
    return m_bucketVertices[static_cast<std::size_t>(bucket)];
}

// Finds the bucket of a key or gives it the next free number, which is also its place in
// m_debrisKeys. The vertex vectors are kept between frames to reuse their memory, so a bucket is
// emptied when it is first used in a frame. Adding a vector can move the others, so a reference to
// a bucket must not be held across a request for another.
std::size_t EffectsView::BucketIndex(const DebrisKey& key) {
    const auto [found, added] = m_debrisBuckets.try_emplace(key, m_debrisKeys.size());
    if (added) {
        m_debrisKeys.push_back(key);
        if (m_bucketVertices.size() < m_debrisKeys.size()) {
            m_bucketVertices.emplace_back();
        }
        m_bucketVertices[found->second].clear();
    }
    return found->second;
}

std::vector<Vertex>& EffectsView::Bucket(const DebrisKey& key) {
    return m_bucketVertices[BucketIndex(key)];
}

void EffectsView::FlushDebris() {
    for (std::size_t b = 0; b < m_debrisKeys.size(); ++b) {
        const std::vector<Vertex>& bucket = m_bucketVertices[b];
        const auto n = static_cast<std::int32_t>(Vertices.size());
        std::int32_t take = std::min(static_cast<std::int32_t>(bucket.size()), Capacity - n);
        // A cut must fall between triangles: with room for 10 vertices and a bucket of 12, 9 are
        // taken.
        take -= take % 3;
        // A bucket gets its first triangle as soon as it is made, so nothing to take means that
        // the buffer is full and the remaining buckets are dropped.
        if (take <= 0) {
            return;
        }
        Items.push_back({n, take, m_debrisKeys[b].Material, 0, m_debrisKeys[b].Far});
        Vertices.insert(Vertices.end(), bucket.begin(), bucket.begin() + take);
    }
}

void EffectsView::AddBillboard(Vector3 centre, Vector3 across, Vector3 up, const EffectMaterialEntry& material,
                               std::int32_t frame, bool far) {
    // The test comes before the item is added, since an item must not refer to vertices that are
    // not there.
    if (static_cast<std::int32_t>(Vertices.size()) > Capacity - QuadVertices) {
        return;
    }
    // The across and up vectors are world units per texel, so half the texture's size in texels
    // gives the distance from the centre to each edge.
    const Vector3 h = across * (material.Width / 2);
    const Vector3 v = up * (material.Height / 2);
    Items.push_back({static_cast<std::int32_t>(Vertices.size()), QuadVertices, material.Material, frame, far});
    Vertices.push_back(WhiteVertex(centre - h + v, {0, 0}));
    Vertices.push_back(WhiteVertex(centre + h + v, {1, 0}));
    Vertices.push_back(WhiteVertex(centre + h - v, {1, 1}));
    Vertices.push_back(WhiteVertex(centre - h + v, {0, 0}));
    Vertices.push_back(WhiteVertex(centre + h - v, {1, 1}));
    Vertices.push_back(WhiteVertex(centre - h - v, {0, 1}));
}

void EffectsView::AddRibbon(Scripts::Ribbon& ribbon, const std::string& arena, bool far) {
    ribbon.BuildStrip(m_strip);
    // A ribbon is added whole or not at all, unlike a debris bucket, which can be cut short.
    if (m_strip.empty() || Vertices.size() + m_strip.size() > static_cast<std::size_t>(Capacity)) {
        return;
    }
    const std::optional<EffectMaterialEntry>& material = EffectMaterial(arena, RibbonTexture);
    if (!material) {
        return;
    }
    Items.push_back({static_cast<std::int32_t>(Vertices.size()), static_cast<std::int32_t>(m_strip.size()),
                     material->Material, 0, far});
    for (const Scripts::Ribbon::StripVertex& point : m_strip) {
        Vertices.push_back(
            WhiteVertex(point.Position, {point.Across / material->Width, point.Along / material->Height}));
    }
}

// Returns the remembered material of a sprite in an arena, resolving it on first use. A failure is
// remembered too, as an empty entry, so a missing texture is not searched for again in each frame.
const std::optional<EffectsView::EffectMaterialEntry>& EffectsView::EffectMaterial(const std::string& arena,
                                                                                   const std::string& sprite) {
    const std::pair<std::string, std::string> key{arena, sprite};
    const auto found = m_effectMaterials.find(key);
    if (found != m_effectMaterials.end()) {
        return found->second;
    }
    const Level::PaletteSet& set = PaletteSetFor(arena);
    m_names[0] = sprite;
    std::optional<EffectMaterialEntry> entry;
    const std::optional<Level::ResolvedMaterial> resolved =
        m_resolver->Resolve(0, m_names, *set.Palette, set.Archives, DrawKind::DoubleSided);
    if (resolved && resolved->Texture) {
        EffectMaterialEntry made{resolved->Material, static_cast<float>(resolved->Texture->Width),
                                 static_cast<float>(resolved->Texture->Height)};
        // The shading is set before the layer is reserved, so the renderer is given the material
        // in the form in which it will be drawn.
        made.Material.Shading = Shading;
        m_renderer.ReserveArrayLayer(made.Material);
        entry = made;
    }
    return m_effectMaterials.emplace(key, entry).first->second;
}

const Level::PaletteSet& EffectsView::PaletteSetFor(const std::string& arena) {
    const auto found = m_paletteSets.find(arena);
    if (found != m_paletteSets.end()) {
        return found->second;
    }
    return m_paletteSets.emplace(arena, Level::PaletteSet::For(m_level, arena)).first->second;
}

} // namespace Qor::Game::Objects
