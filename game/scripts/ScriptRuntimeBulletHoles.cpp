// A bullet hole where the player's last shot struck an object: the triangle of the hit part
// nearest to the shot point gives texture coordinates, and a small hole image is painted into
// that texture, so that every surface using it shows the hole. Decoded textures are shared and
// never changed: the first stamp into a texture makes the session's own copy, which the texture
// look-up returns from then on and which the level screen re-uploads in the original's place.

#include "game/scripts/ScriptRuntime.h"

#include "game/objects/ScriptGeometry.h"
#include "game/scripts/behaviours/MotionMath.h"

#include <algorithm>
#include <limits>

namespace Qor::Game::Scripts {

namespace {

constexpr const char* kGoreHole = "BHOLE";
constexpr const char* kCleanHole = "BHOLE2";
// Floor for the divisor in TriangleWeights, so that the final scaling does not divide by zero.
constexpr float kLeastWeightSum = 1e-6f;

// value modulo size into 0..size-1 (size > 0), in 64 bits so that no offset overflows.
std::int64_t Wrap(std::int64_t value, std::int64_t size) {
    // The remainder of a negative value is negative or zero in C++, so size is added before the
    // second modulo: -3 with size 64 gives -3, then 61.
    return (size + value % size) % size;
}

} // namespace

// Returns the texture as the archives hold it, without any holes. The arena's archives are
// searched in their given order and the first one that has the name wins; an unknown arena falls
// back to the level's own archive. The result is null when no archive has the name.
ScriptRuntime::TexturePtr ScriptRuntime::FindArchiveTexture(const std::string& arena, const std::string& name) const {
    std::vector<std::shared_ptr<const Formats::TextureArchive>> archives;
    if (const std::shared_ptr<const Formats::Arena> found = Level->FindArena(arena)) {
        archives = Level->TextureArchivesFor(*found);
    } else {
        archives = {Level->Textures};
    }
    for (const auto& archive : archives) {
        TexturePtr texture;
        if (archive && archive->Textures.TryGetValue(name, texture)) {
            return texture;
        }
    }
    return nullptr;
}

// StampedTextures is keyed by the archive's texture pointer, so the original is found first and
// then exchanged for its stamped copy, if it has one.
ScriptRuntime::TexturePtr ScriptRuntime::FindArenaTexture(const std::string& arena, const std::string& name) const {
    TexturePtr texture = FindArchiveTexture(arena, name);
    if (texture) {
        if (const auto stamped = StampedTextures.find(texture); stamped != StampedTextures.end()) {
            return stamped->second;
        }
    }
    return texture;
}

void ScriptRuntime::StampBulletHole(Object& object) {
    if (!object.Model || object.ShotPart < 1 ||
        static_cast<std::size_t>(object.ShotPart) > object.Model->Parts.size()) {
        return;
    }
    // ShotPart counts from 1, and values below that were turned away above as no part.
    const auto partIndex = static_cast<std::size_t>(object.ShotPart - 1);
    const Objects::PartMeshes meshes = object.VisibleMeshes();
    if (partIndex >= meshes.size() || meshes[partIndex].empty()) {
        return;
    }
    const Formats::Model& model = *object.Model;
    const Formats::Model::Part& part = *model.Parts[partIndex];

    // Takes the shot point back into the model's own space, where the meshes are: offset, then
    // yaw, then scale are undone, the reverse of the order in which WorldBox applies them.
    Vector3 local = RotateYaw(object.ShotPoint - object.Position, -object.Yaw);
    local = local / object.Scale;

    // Only materials with a texture in the object's arena can take a hole.
    std::vector<TexturePtr> originals(model.Materials.size());
    // The list runs parallel to model.Materials. It must hold archive originals, not
    // FindArenaTexture results: those would be copies after the first hit, and a later hole would
    // then go into a copy of the copy, which no look-up returns.
    for (std::size_t m = 0; m < originals.size(); ++m) {
        originals[m] = FindArchiveTexture(object.Arena, model.Materials[m]);
    }
    // Rejecting out-of-range material numbers here is what lets the chosen triangle's material
    // index originals below without another check.
    const auto accepts = [&](std::int32_t material) {
        return material >= 0 && static_cast<std::size_t>(material) < originals.size() &&
               originals[static_cast<std::size_t>(material)] != nullptr;
    };
    const std::optional<TriangleAt> nearest = NearestTriangle(part, meshes[partIndex], local, accepts);
    if (!nearest) {
        return;
    }
    const auto t = static_cast<std::size_t>(nearest->Triangle);
    const TexturePtr& original = originals[static_cast<std::size_t>(part.TriangleMaterials[t])];
    // A texture without texels takes no hole, and so needs no copy.
    if (original->Width <= 0 || original->Height <= 0) {
        return;
    }

    // Blends the corners' texture coordinates by the weights: weights 0.5, 0.25, 0.25 and U values
    // 0, 40, 80 give 30. StampTexture rounds the result straight to a texel, so the coordinates
    // count texels, not fractions of the texture.
    float u = 0;
    float v = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const Formats::TexCoord& uv = part.TexCoords[3 * t + k];
        u += nearest->PointWeights[k] * uv.U;
        v += nearest->PointWeights[k] * uv.V;
    }
    const TexturePtr hole = Sprites->GetTexture(Option != 0 ? kGoreHole : kCleanHole);

    // The look-up inserts an empty entry on the first hit, and the reference lets the new copy be
    // stored in the map. Later hits find that copy, so holes add up.
    std::shared_ptr<Formats::Texture>& copy = StampedTextures[original];
    if (!copy) {
        copy = std::make_shared<Formats::Texture>(*original);
    }
    StampTexture(*copy, u, v, *hole);
    if (OnTextureChanged) {
        OnTextureChanged(*copy);
    }
}

// Each usable triangle is scored by the squared distance from the point to a spot inside it, built
// from clamped weights. On a tie the earlier triangle stays. The result is empty when no triangle
// passes the tests.
std::optional<ScriptRuntime::TriangleAt> ScriptRuntime::NearestTriangle(const Formats::Model::Part& part,
                                                                        const std::vector<Vector3>& vertices,
                                                                        Vector3 point, const MaterialFilter& filter) {
    float best = std::numeric_limits<float>::max();
    std::optional<TriangleAt> result;
    const auto size = static_cast<std::int32_t>(vertices.size());
    for (std::int32_t j = 0; j < part.TriangleCount(); ++j) {
        if (part.IsTriangleMarked(j) || !filter(part.TriangleMaterials[static_cast<std::size_t>(j)])) {
            continue;
        }
        std::array<Vector3, 3> c;
        bool inside = true;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t index = part.Indices[3 * static_cast<std::size_t>(j) + k];
            inside = inside && index >= 0 && index < size;
            // After one bad index, the remaining corners are filled with zeros, so vertices is not
            // read out of bounds before the triangle is skipped.
            c[k] = inside ? vertices[static_cast<std::size_t>(index)] : Vector3{};
        }
        if (!inside) {
            continue;
        }
        Vector3 n = Vector3::Cross(c[1] - c[0], c[2] - c[0]);
        // A triangle without area has no normal to scale. It would also make the determinant in
        // TriangleWeights zero, as that equals the squared length of this cross product.
        if (n.X == 0 && n.Y == 0 && n.Z == 0) {
            continue;
        }
        n = n / n.Length();
        const Vector3 projected = point - Vector3::Dot(point - c[0], n) * n;
        const Weights w = TriangleWeights(projected, c[0], c[1], c[2]);
        const Vector3 nearest = w[0] * c[0] + w[1] * c[1] + w[2] * c[2];
        // Measured from the original point, not the projected one, so the distance to the
        // triangle's plane counts too.
        const float d2 = Vector3::DistanceSquared(nearest, point);
        if (d2 < best) {
            best = d2;
            result = TriangleAt{j, w};
        }
    }
    return result;
}

ScriptRuntime::Weights ScriptRuntime::TriangleWeights(Vector3 point, Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 e1 = b - a;
    const Vector3 e2 = c - a;
    const Vector3 d = point - a;
    const float d11 = Vector3::Dot(e1, e1);
    const float d12 = Vector3::Dot(e1, e2);
    const float d22 = Vector3::Dot(e2, e2);
    const float p1 = Vector3::Dot(d, e1);
    const float p2 = Vector3::Dot(d, e2);
    const float determinant = d11 * d22 - d12 * d12;
    const float s = (p1 * d22 - p2 * d12) / determinant;
    const float t = (p2 * d11 - p1 * d12) / determinant;
    Weights w = {1 - s - t, s, t};
    for (float& x : w) {
        x = std::clamp(x, 0.0f, 1.0f);
    }
    float sum = w[0] + w[1] + w[2];
    if (sum < kLeastWeightSum) {
        sum = kLeastWeightSum;
    }
    for (float& x : w) {
        x /= sum;
    }
    return w;
}

void ScriptRuntime::StampTexture(Formats::Texture& texture, float u, float v, const Formats::Texture& hole) {
    const std::int64_t width = texture.Width;
    const std::int64_t height = texture.Height;
    // A texture without texels, or whose texels fall short of its size, takes no hole.
    if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width * height) > texture.Pixels.size()) {
        return;
    }
    const std::int64_t holeWidth = hole.Width;
    const std::int64_t holeHeight = hole.Height;
    if (holeWidth <= 0 || holeHeight <= 0 ||
        static_cast<std::uint64_t>(holeWidth * holeHeight) > hole.Pixels.size()) {
        return;
    }
    const std::int64_t x0 = RoundHalfAwayToInt32(u);
    const std::int64_t y0 = RoundHalfAwayToInt32(v);
    for (std::int64_t i = 0; i < holeHeight; ++i) {
        for (std::int64_t j = 0; j < holeWidth; ++j) {
            const std::uint8_t c = hole.Pixels[static_cast<std::size_t>(i * holeWidth + j)];
            // Value 0 in the hole image is see-through and leaves the texel below as it was.
            if (c == 0) {
                continue;
            }
            // Centres the hole on the texel and carries it over the edges: with x0 = 1, a hole 8
            // wide and a texture 64 wide, the first column is -3 and lands on 61.
            const std::int64_t tx = Wrap(x0 - holeWidth / 2 + j, width);
            const std::int64_t ty = Wrap(y0 + i - holeHeight / 2, height);
            texture.Pixels[static_cast<std::size_t>(ty * width + tx)] = c;
        }
    }
}

} // namespace Qor::Game::Scripts
