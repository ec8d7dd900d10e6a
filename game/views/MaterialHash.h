#pragma once
// A hash of a renderer material that agrees with its field-by-field equality, so materials can
// key the batches of the views.

#include "engine/render/Material.h"

#include <cstddef>
#include <functional>

namespace Qor::Game::Level {

struct MaterialHash {
    std::size_t operator()(const Engine::Render::Material& material) const {
        std::size_t hash = 17;
        const auto mix = [&hash](std::size_t value) { hash = hash * 31u + value; };
        const std::hash<float> floats;
        const std::hash<std::int32_t> ints;
        mix(ints(material.Texture));
        mix(ints(material.Palette));
        mix(floats(material.Tint.R));
        mix(floats(material.Tint.G));
        mix(floats(material.Tint.B));
        mix(floats(material.Tint.A));
        mix(ints(material.Frames));
        mix(ints(static_cast<std::int32_t>(material.Kind)));
        mix(floats(material.RowShift));
        mix(ints(material.Shading));
        mix(ints(material.Blend));
        mix(ints(material.DepthOffset));
        return hash;
    }
};

} // namespace Qor::Game::Level
