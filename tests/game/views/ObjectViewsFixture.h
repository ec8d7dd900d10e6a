#pragma once
// The level of the object, effects and rope views' tests: the script runtime's level (HALL,
// YARD and CAVE, each with its own arena colours) whose HALL also has the textures
//   STONE    4 x 2, the models' texture;
//   SPARK    four frames of 16 x 16, a sprite;
//   WMIBTEX  16 x 48, the ribbons' texture;
// and the models of the object view's tests, built in memory: parts of triangles that each
// have three vertices of their own, material 0 "STONE", 1 "NOWHERE" (known to no archive) and
// colour codes below 0.

#include "formats/geometry/Model.h"
#include "game/level/MaterialResolver.h"
#include "game/level/PaletteSet.h"

#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/RecordingRenderTarget.h"
#include "fixtures/RuntimeLevelBuilder.h"
#include "tests/game/scripts/runtime/RuntimeRig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {

constexpr std::int32_t Stone = 0;
constexpr std::int32_t Nowhere = 1;

// w x h pixels of index (x + y + seed) % 64 + 64, so that every frame shows arena colours.
inline Authoring::ByteWriter::Bytes Pattern(std::int32_t w, std::int32_t h, std::int32_t seed) {
    Authoring::ByteWriter::Bytes pixels;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            pixels.push_back(static_cast<std::uint8_t>((x / 4 + y / 4 + seed) % 64 + 64));
        }
    }
    return pixels;
}

inline LevelFixture ViewsLevel() {
    LevelFixture level = RuntimeLevel();
    Authoring::ByteWriter::Bytes frames;
    for (std::int32_t f = 0; f < 4; ++f) {
        const Authoring::ByteWriter::Bytes frame = Pattern(16, 16, 16 * f);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    level.Arenas[0].Textures.push_back({"STONE", 0, 0, Authoring::PictureRecord(4, 2, Pattern(4, 2, 3))});
    level.Arenas[0].Textures.push_back({"SPARK", 0x10000, 0, Authoring::AnimatedRecord(4, 16, 16, frames)});
    level.Arenas[0].Textures.push_back({"WMIBTEX", 0, 0, Authoring::PictureRecord(16, 48, Pattern(16, 48, 9))});
    return level;
}

// A part of triangles with the given material indices; triangle t has vertices 3t, 3t + 1 and
// 3t + 2 at (t, 0, 0), (t + 1, 0, 0), (t, 1, 0) raised by the part number in z, with texel
// coordinates (0, 0), (4, 0), (0, 2).
inline std::shared_ptr<Formats::Model::Part> TrianglesPart(std::int32_t number, std::vector<std::int32_t> materials) {
    auto part = std::make_shared<Formats::Model::Part>();
    part->Name = "P" + std::to_string(number);
    const auto z = static_cast<float>(number);
    for (std::size_t t = 0; t < materials.size(); ++t) {
        const auto x = static_cast<float>(t);
        part->Vertices.insert(part->Vertices.end(), {{x, 0, z}, {x + 1, 0, z}, {x, 1, z}});
        const auto first = static_cast<std::int32_t>(3 * t);
        part->Indices.insert(part->Indices.end(), {first, first + 1, first + 2});
        part->TexCoords.insert(part->TexCoords.end(), {{0, 0}, {4, 0}, {0, 2}});
    }
    part->TriangleMaterials = std::move(materials);
    part->MarkedTriangles.assign(part->TriangleMaterials.size(), 0);
    return part;
}

// A model with one part per list of material indices.
inline std::shared_ptr<Formats::Model> PartsModel(const std::vector<std::vector<std::int32_t>>& parts) {
    auto model = std::make_shared<Formats::Model>();
    model->Name = "PARTS";
    model->Materials = {"STONE", "NOWHERE"};
    for (std::size_t p = 0; p < parts.size(); ++p) {
        model->Parts.push_back(TrianglesPart(static_cast<std::int32_t>(p), parts[p]));
    }
    return model;
}

// The views' level session over a recording target, with a resolver of the look.
struct ViewsRig : Game::Scripts::RuntimeTests::RuntimeRig {
    explicit ViewsRig(Engine::Render::Shading look = Engine::Render::Shading::Original)
        : RuntimeRig(ViewsLevel()),
          Resolver(std::make_shared<Game::Level::MaterialResolver>(Target, Level->Dti, look, nullptr)) {}

    Game::Level::PaletteSet Set(const std::string& arena) { return Game::Level::PaletteSet::For(*Level, arena); }
    // Entry index of the arena's palette as a tint.
    Engine::Render::Colour Entry(const std::string& arena, std::int32_t index) {
        const Formats::Palette& palette = *Set(arena).Palette;
        const auto at = static_cast<std::size_t>(index) * 4;
        return {palette.Colours[at] / 255.0f, palette.Colours[at + 1] / 255.0f, palette.Colours[at + 2] / 255.0f, 1};
    }

    RecordingRenderTarget Target;
    std::shared_ptr<Game::Level::MaterialResolver> Resolver;
};

} // namespace Qor::Tests
