#include "tools/demo/DemoActorModels.h"

#include "tools/demo/DemoMaterials.h"
#include "tools/demo/DemoModels.h"
#include "tools/demo/DemoPalette.h"

#include <array>
#include <numeric>

namespace Qor::Demo {
namespace {

constexpr float DoorThickness = 0.4f;
// The slide's frames after the first, each raising the panel one unit.
constexpr std::int32_t SlideSteps = static_cast<std::int32_t>(DoorHeight);
constexpr float SlideScale = 0.5f;
constexpr std::int8_t SlideDelta = 2; // one unit at the scale

std::int16_t Colour(std::uint8_t index) { return static_cast<std::int16_t>(-index); }

// A model record as a script file stores it: with the flag word of its layout.
ModelFixture Stored(ModelFixture model) {
    model.FlagWord = model.MultiPart ? 1 : 0;
    return model;
}

// Texture coordinates count texels: the box faces' 0 to 4 are stretched so that every face shows
// the whole of its material's square texture.
ModelFixture Textured(ModelFixture model) {
    constexpr float Stretch = static_cast<float>(MaterialSize) / 4;
    for (ModelPartFixture& part : model.Parts) {
        for (TriangleFixture& triangle : part.Triangles) {
            for (float& uv : triangle.Uv) {
                uv *= Stretch;
            }
        }
    }
    return model;
}

ModelFixture OneBox(Vector3 min, Vector3 max, std::int16_t material, std::vector<std::string> materials = {}) {
    ModelFixture model = Stored(BoxModel({{"BODY", min, max, material}}, std::move(materials), false));
    return model.Materials.empty() ? model : Textured(model);
}

ModelPartFixture DoorPanel(float raised) {
    return BoxPart("BODY", {{"BODY",
                             {-DoorThickness / 2, -DoorWidth / 2, raised},
                             {DoorThickness / 2, DoorWidth / 2, DoorHeight + raised},
                             0}});
}

} // namespace

ModelFixture GuardModel() {
    const std::int16_t suit = Colour(Colours::Green.At(0.35f));
    const std::int16_t skin = Colour(Colours::Skin.At(0.6f));
    const std::int16_t gun = Colour(Colours::Grey.At(0.2f));
    return Stored(BoxModel(
        {
            {"BODY", {-1.2f, -1.6f, 0}, {1.2f, 1.6f, 7}, suit},
            {"HEAD", {-1, -1, 7}, {1, 1, 9}, skin},
            {"GUN", {0.8f, -0.3f, 4.6f}, {3.6f, 0.3f, 5.2f}, gun},
        },
        {}, true));
}

ModelFixture BoltModel() {
    // Long and thick enough to reach into the player from where its flight stops at his box.
    return OneBox({-1.6f, -0.3f, -0.3f}, {1.6f, 0.3f, 0.3f}, Colour(Colours::Gold.At(1)));
}

ModelFixture DoorModel(const std::string& material) {
    // Multi-part: only such a record names its part, which the slide animates by name.
    ModelFixture model;
    model.MultiPart = true;
    model.Materials = {material};
    model.Parts = {DoorPanel(0)};
    model.Box = model.Parts.front().Box;
    return Textured(Stored(model));
}

Bytes DoorSlide(bool opening) {
    const ModelPartFixture from = DoorPanel(opening ? 0.0f : DoorHeight);
    const std::int8_t step = opening ? SlideDelta : static_cast<std::int8_t>(-SlideDelta);
    std::vector<std::int8_t> deltas;
    for (std::size_t v = 0; v < from.Vertices.size(); ++v) {
        deltas.insert(deltas.end(), {0, 0, step});
    }
    // Every frame after the first is a key with its block; the last names the frame past the end.
    std::vector<KeyedBlock> blocks;
    for (std::int16_t frame = 1; frame <= SlideSteps; ++frame) {
        blocks.push_back({deltas, static_cast<std::int16_t>(frame + 1)});
    }
    AnimationFixture animation;
    animation.FrameCount = SlideSteps + 1;
    animation.Motion.assign(static_cast<std::size_t>(animation.FrameCount), Vector3{});
    animation.Parts = {{"BODY", SlideScale, KeyedFrames(from.Vertices, 1, blocks)}};
    return AnimationBytes(animation);
}

ModelFixture LiftModel(float side, const std::string& material) {
    const float h = side / 2;
    return OneBox({-h, -h, -0.5f}, {h, h, 0}, 0, {material});
}

ModelFixture BreakableWallModel(float width, float height, const std::string& material) {
    return OneBox({-width / 2, -0.5f, 0}, {width / 2, 0.5f, height}, 0, {material});
}

ModelFixture ExitPadModel(float side) {
    const float h = side / 2;
    return Stored(BoxModel(
        {
            {"BODY", {-h, -h, 0}, {h, h, 0.2f}, Colour(Colours::Blue.At(0.9f))},
            {"BODY", {-0.3f, -0.3f, 0.2f}, {0.3f, 0.3f, 6}, Colour(Colours::Gold.At(0.9f))},
        },
        {}, false));
}

ModelFixture PickupModel(const std::string& name) {
    static constexpr std::array<Ramp, 4> Ramps = {Colours::Gold, Colours::Red, Colours::Blue, Colours::Green};
    const std::size_t hash = std::accumulate(name.begin(), name.end(), std::size_t{0});
    const std::int16_t colour = Colour(Ramps[hash % Ramps.size()].At(0.8f));
    return Stored(BoxModel(
        {
            {"BODY", {-1, -1, 0}, {1, 1, 1.4f}, colour},
            {"BODY", {-0.6f, -0.6f, 1.4f}, {0.6f, 0.6f, 2}, Colour(Colours::Grey.At(0.9f))},
        },
        {}, false));
}

ModelFixture CowModel() {
    const std::int16_t hide = Colour(Colours::Grey.At(0.95f));
    const std::int16_t patch = Colour(Colours::Grey.At(0.1f));
    return Stored(BoxModel(
        {
            {"BODY", {-3, -1.5f, 2}, {3, 1.5f, 5}, hide},
            {"BODY", {-1, -1.6f, 3}, {1, 1.6f, 4.5f}, patch},
            {"BODY", {3, -1, 3.5f}, {4.5f, 1, 5.5f}, hide},
            {"BODY", {-2.6f, -1.2f, 0}, {-1.8f, 1.2f, 2}, hide},
            {"BODY", {1.8f, -1.2f, 0}, {2.6f, 1.2f, 2}, hide},
        },
        {}, false));
}

ModelFixture BlastModel() {
    return OneBox({-2, -2, -2}, {2, 2, 2}, Colour(Colours::Gold.At(0.7f)));
}

} // namespace Qor::Demo
