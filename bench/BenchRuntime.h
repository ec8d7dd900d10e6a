#pragma once
// A level session of the script runtime for the benchmarks: the runtime test level with HALL's
// floor replaced by the benchmarks' compiled level (LevelArena.h, CompiledLevel) or by the tiled
// arena (BenchArena.h, BenchLevel), written to a data folder and read back like any level, a
// muted mixer, and the player standing at the given point, so that HALL is the runtime's current
// arena. The caller adds what its level needs (templates) to the fixture that either returns.

#include "bench/BenchArena.h"
#include "bench/LevelArena.h"
#include "engine/audio/AudioEngine.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"
#include "game/scripts/ScriptRuntime.h"
#include "tools/authoring/levels/CmiWriter.h"
#include "tools/authoring/levels/ScriptAssembler.h"

#include "fixtures/LevelCollision.h"
#include "fixtures/RuntimeLevelBuilder.h"

#include <memory>
#include <optional>

namespace Qor::Bench {

struct BenchRuntime {
    static Tests::LevelFixture BenchLevel() {
        Tests::LevelFixture fixture = Tests::RuntimeLevel();
        fixture.Arenas[0].Geometry = BenchArena::Geometry(BenchArena::DefaultColumns, BenchArena::DefaultRows);
        return fixture;
    }

    // HALL is the compiled level with all its triangles of HALL's first material, FLOOR.
    static Tests::LevelFixture CompiledLevel() {
        Tests::LevelFixture fixture = Tests::RuntimeLevel();
        Authoring::GeometryFixture geometry = LevelArena::Get().Geometry();
        geometry.Materials = fixture.Arenas[0].Geometry.Materials;
        for (Authoring::TriangleFixture& triangle : geometry.Triangles) {
            triangle.Material = 0;
        }
        fixture.Arenas[0].Geometry = std::move(geometry);
        return fixture;
    }

    // A box of 2 x 2 x 4 units standing on its base: one part of twelve triangles.
    static Authoring::ModelFixture BoxModel() {
        Authoring::ModelFixture model;
        model.FlagWord = 0;
        Authoring::ModelPartFixture part;
        part.Name = "BODY";
        for (int k = 0; k < 8; ++k) {
            part.Vertices.push_back({(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 4.0f : 0.0f});
        }
        const std::int16_t corners[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        for (std::size_t t = 0; t < 12; ++t) {
            Authoring::TriangleFixture triangle;
            triangle.A = corners[3 * t];
            triangle.B = corners[3 * t + 1];
            triangle.C = corners[3 * t + 2];
            part.Triangles.push_back(triangle);
        }
        part.Box = {-1, 1, -1, 1, 0, 4};
        model.Parts.push_back(part);
        model.Box = part.Box;
        return model;
    }

    // Makes the code the level's only object script, under the name, at its place in the level's
    // CMI (the code's length does not depend on where it lies, so a first build finds its position).
    static void SetObjectScript(Tests::LevelFixture& fixture, const std::string& name,
                                const Authoring::ScriptAssembler& code) {
        fixture.Scripts.ObjectScripts = {{name, code.BuildAt(0)}};
        const auto bytes = std::make_shared<const Formats::ByteVector>(Authoring::BuildCmi(fixture.Scripts));
        const Formats::Cmi located(bytes, Formats::Cmi::ReleaseLayout);
        fixture.Scripts.ObjectScripts = {{name, code.BuildAt(located.ObjectScripts.At(name))}};
    }

    // Where the label of the object script of that name lies in the runtime's script file.
    std::int32_t ScriptLabel(const std::string& name, const Authoring::ScriptAssembler& code,
                             const std::string& label) const {
        return Runtime->ScriptFile->ObjectScripts.At(name) + code.At(label) - Authoring::ScriptAssembler::CodeStart;
    }

    // The height of the benchmark arena's tile under the point.
    static float FloorAt(float x, float y) {
        return BenchArena::TileHeight(static_cast<std::int32_t>(x / BenchArena::TileSize),
                                      static_cast<std::int32_t>(y / BenchArena::TileSize));
    }

    BenchRuntime(const Tests::LevelFixture& fixture, Vector3 player) : Engine(true) {
        Builder.Level(fixture);
        Level = std::make_shared<Game::Level::LevelData>(Formats::QorData(Builder.Root()), fixture.Number);
        auto scripts =
            Formats::Cmi::Load(Builder.PathOf(Tests::DataFolderBuilder::LevelFileName(fixture.Number, ".cmi")));
        auto sprites = Formats::Bni::Load(Builder.PathOf(Tests::DataFolderBuilder::MixedCaseSpriteArchive));
        Space = Tests::SpaceOfEveryArena(*Level);
        auto groups = std::make_shared<Game::Level::TriangleGroups>(Level);
        Mixer = std::make_shared<Game::Audio::SoundMixer>(Engine, [](const std::string&) { return std::nullopt; });
        Player = std::make_shared<Game::Yelt::Yelt>(*Space, *Mixer, [](Game::Yelt::Yelt::State) { return 0; });
        Player->position = player;
        Runtime = std::make_shared<Game::Scripts::ScriptRuntime>(Level, scripts, sprites, Space, groups, Mixer,
                                                                 Player, 1);
        Runtime->Update(1.0f / 60);
        Runtime->Update(1.0f / 60);
    }

    Tests::DataFolderBuilder Builder;
    Engine::Audio::AudioEngine Engine;
    std::shared_ptr<Game::Level::LevelData> Level;
    std::shared_ptr<Game::Collision::ArenaSpace> Space;
    std::shared_ptr<Game::Audio::SoundMixer> Mixer;
    std::shared_ptr<Game::Yelt::Yelt> Player;
    std::shared_ptr<Game::Scripts::ScriptRuntime> Runtime;
};

} // namespace Qor::Bench
