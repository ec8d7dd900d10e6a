#pragma once
// Game models for the mod-model tests, written by the model fixture writer and read back, and
// the glTF models that replace their parts.

#include "game/mods/GltfModel.h"

#include "formats/geometry/Model.h"

#include "tools/authoring/geometry/ModelWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {

// A model of one triangle per part name (a single part with no name for {""}); part i lies at
// height i.
inline std::shared_ptr<const Formats::Model> GameModel(const std::string& name,
                                                       const std::vector<std::string>& parts) {
    Authoring::ModelFixture fixture;
    fixture.MultiPart = parts.size() != 1 || !parts[0].empty();
    fixture.Materials = {"STONE"};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto z = static_cast<float>(i);
        Authoring::ModelPartFixture part;
        part.Name = parts[i];
        part.Vertices = {{0, 0, z}, {1, 0, z}, {0, 1, z}};
        part.Triangles = {Authoring::TriangleFixture{0, 1, 2, 0, {}, 0}};
        fixture.Parts.push_back(part);
    }
    const Authoring::ByteWriter::Bytes bytes = Authoring::ModelBytes(fixture);
    return Formats::Model::Read(name, bytes, 0, fixture.MultiPart);
}

// A mesh of one triangle whose first corner is (x, 0, 0) in glTF's axes, with the material.
inline Game::Mods::GltfMesh TriangleMesh(const std::string& name, float x = 0, std::int32_t material = -1) {
    Game::Mods::GltfPrimitive primitive;
    primitive.Positions = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}};
    primitive.TexCoords = {{0, 0}, {1, 0}, {0, 1}};
    primitive.Indices = {0, 1, 2};
    primitive.Material = material;
    return {name, {primitive}};
}

} // namespace Qor::Tests
