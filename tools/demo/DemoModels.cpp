/*
 * Builds models and one animation out of axis-aligned boxes. BoxModel gathers a list of boxes by
 * part name, and BoxPart turns each group into vertices, triangles and bounds. The figure and the
 * parachute are box lists sent down that path. FigureAnimation rebuilds the figure to get its
 * vertices, so an animation fits only a figure of the same scale with the same boxes in the same
 * order.
 */
#include "tools/demo/DemoModels.h"

#include "tools/demo/DemoPalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Qor::Demo {
namespace {

// The six faces of a box as corner indices (bit 0 x, bit 1 y, bit 2 z), wound outwards.
constexpr std::array<std::array<std::int16_t, 4>, 6> Faces = {{
    {0, 2, 3, 1}, // bottom (z min)
    {4, 5, 7, 6}, // top
    {0, 1, 5, 4}, // y min
    {2, 6, 7, 3}, // y max
    {0, 4, 6, 2}, // x min
    {1, 3, 7, 5}, // x max
}};

// Adds eight corners and twelve triangles to whatever the part already holds. The bits of the
// corner number choose max or min, so corner 5 (bits 0 and 2) is max x, min y, max z. The signed
// 16-bit indices limit a part to 4096 boxes.
void AppendBox(ModelPartFixture& part, const BoxShape& box) {
    // Taken before the corners are added, since the face indices count from the box's own first
    // corner: a part's second box uses vertices 8 to 15.
    const auto first = static_cast<std::int16_t>(part.Vertices.size());
    for (std::int32_t corner = 0; corner < 8; ++corner) {
        part.Vertices.push_back({(corner & 1) != 0 ? box.Max.X : box.Min.X, (corner & 2) != 0 ? box.Max.Y : box.Min.Y,
                                 (corner & 4) != 0 ? box.Max.Z : box.Min.Z});
    }
    for (const auto& face : Faces) {
        const auto a = static_cast<std::int16_t>(first + face[0]);
        const auto b = static_cast<std::int16_t>(first + face[1]);
        const auto c = static_cast<std::int16_t>(first + face[2]);
        const auto d = static_cast<std::int16_t>(first + face[3]);
        // Seen from the side cross(c - a, b - a) points at, as the game draws them.
        part.Triangles.push_back({a, c, b, box.Material, {0, 0, 4, 4, 4, 0}, 0});
        // Shares the diagonal from a to c with the triangle above and gives both ends the same
        // texture coordinates, so the texture runs on across the face.
        part.Triangles.push_back({a, d, c, box.Material, {0, 0, 0, 4, 4, 4}, 0});
    }
}

// The result is ordered min x, max x, min y, max y, min z, max z. The start values are inside out
// so that the first point sets both ends of each axis.
BoxFloats BoundsOf(const std::vector<Vector3>& points) {
    BoxFloats box{1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
    for (const Vector3& p : points) {
        box = {std::min(box[0], p.X), std::max(box[1], p.X), std::min(box[2], p.Y),
               std::max(box[3], p.Y), std::min(box[4], p.Z), std::max(box[5], p.Z)};
    }
    // Without points the inside-out start values would remain, so an empty list gives a box of
    // zeros.
    return points.empty() ? BoxFloats{} : box;
}

// Negative materials are palette colours, so colour 31 becomes -31. Colour 0 cannot be expressed
// this way: it stays 0, which is the first material.
std::int16_t Colour(std::uint8_t index) { return static_cast<std::int16_t>(-index); }

} // namespace

ModelPartFixture BoxPart(const std::string& name, const std::vector<BoxShape>& boxes) {
    ModelPartFixture part;
    part.Name = name;
    for (const BoxShape& box : boxes) {
        AppendBox(part, box);
    }
    part.Box = BoundsOf(part.Vertices);
    return part;
}

// Boxes of one part need not be adjacent in the list, but they keep their order within it. The
// figure's eight boxes become five parts, with 16 vertices in ARMS and 24 in LEGS.
ModelFixture BoxModel(const std::vector<BoxShape>& boxes, std::vector<std::string> materials, bool multiPart) {
    ModelFixture model;
    model.MultiPart = multiPart;
    model.Materials = std::move(materials);
    std::vector<std::string> names;
    for (const BoxShape& box : boxes) {
        if (std::find(names.begin(), names.end(), box.Part) == names.end()) {
            names.push_back(box.Part);
        }
    }
    std::vector<Vector3> all;
    for (const std::string& name : names) {
        std::vector<BoxShape> own;
        std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(own), [&](const BoxShape& b) { return b.Part == name; });
        model.Parts.push_back(BoxPart(name, own));
        all.insert(all.end(), model.Parts.back().Vertices.begin(), model.Parts.back().Vertices.end());
    }
    model.Box = BoundsOf(all);
    return model;
}

ModelFixture FigureModel(std::uint8_t suitColour, float scale) {
    const std::int16_t suit = Colour(suitColour);
    const std::int16_t pack = Colour(Colours::Grey.At(0.4f));
    const std::int16_t boots = Colour(Colours::Grey.At(0.15f));
    std::vector<BoxShape> boxes = {
            {"BODY", {-3, -4, -2}, {3, 4, 2}, suit},
            {"PACK", {-2.5f, -3, 2}, {2.5f, 3, 4}, pack},
            {"HEAD", {-1.8f, 4, -1.8f}, {1.8f, 7.5f, 1.8f}, 0},
            {"ARMS", {-7, 1, -1}, {-3, 3, 1}, suit},
            {"ARMS", {3, 1, -1}, {7, 3, 1}, suit},
            {"LEGS", {-2.8f, -12, -1.2f}, {-0.4f, -4, 1.2f}, suit},
            {"LEGS", {0.4f, -12, -1.2f}, {2.8f, -4, 1.2f}, suit},
            {"LEGS", {-2.8f, -13, -1.5f}, {2.8f, -12, 1.5f}, boots},
    };
    // Scaling both corners about the origin keeps the boxes joined. The scale has to be positive,
    // as a negative one would swap min and max and turn the faces inwards.
    for (BoxShape& box : boxes) {
        box.Min = box.Min * scale;
        box.Max = box.Max * scale;
    }
    return BoxModel(boxes, {"SKIN"}, true);
}

Bytes FigureAnimation(std::int32_t frames, float scale) {
    // The suit colour does not matter here, because only part names and vertices are read.
    const ModelFixture figure = FigureModel(0, scale);
    AnimationFixture animation;
    animation.FrameCount = frames;
    for (const ModelPartFixture& part : figure.Parts) {
        if (part.Name != "ARMS" && part.Name != "LEGS") {
            continue;
        }
        // Each frame moves the part's far ends up and down by one step of the scale.
        std::vector<std::vector<std::int8_t>> blocks;
        // Starts at 1 because frame 0 is the model's own vertices, which leaves frames - 1 blocks.
        // The sign of one sine period picks the direction: of 9 frames, 1 to 4 step up and 5 to 8
        // step down.
        for (std::int32_t f = 1; f < frames; ++f) {
            const bool up = std::sin(2 * std::numbers::pi_v<float> * static_cast<float>(f) / static_cast<float>(frames)) > 0;
            std::vector<std::int8_t> block;
            for (std::size_t v = 0; v < part.Vertices.size(); ++v) {
                block.push_back(0);
                block.push_back(0);
                block.push_back(static_cast<std::int8_t>(up ? 1 : -1));
            }
            blocks.push_back(block);
        }
        animation.Parts.push_back({part.Name, 0.5f * scale, DeltaFrames(part.Vertices, blocks)});
    }
    animation.Motion.assign(static_cast<std::size_t>(frames), Vector3{});
    return AnimationBytes(animation);
}

// Both boxes carry the same name and so form a single part. The material list can be empty because
// both materials are palette colours.
ModelFixture ChuteModel() {
    const std::int16_t canopy = Colour(Colours::Red.At(0.8f));
    const std::int16_t lines = Colour(Colours::Grey.At(0.9f));
    return BoxModel(
        {
            {"CANOPY", {-14, 18, -6}, {14, 21, 6}, canopy},
            {"CANOPY", {-0.2f, 7, -0.2f}, {0.2f, 18, 0.2f}, lines},
        },
        {}, true);
}

} // namespace Qor::Demo
