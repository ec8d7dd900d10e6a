/*
 * Lights a level in two stages. Construction has BuildAreaLights fill a vector parallel to the
 * arena list on worker threads, then files the results by arena name in Records. Each call of
 * Apply refills the shared light set through GatherPointLights and copies the current arena's
 * record into the area lighting. Both targets are held by reference, so they must outlive the
 * LevelLight object.
 */
#include "game/level/LevelLight.h"

#include "engine/render/Renderer.h"
#include "formats/geometry/Arena.h"
#include "formats/geometry/Model.h"
#include "formats/levels/Dti.h"
#include "game/level/LevelData.h"
#include "runtime/core/Exceptions.h"
#include "runtime/threading/Parallel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace Qor::Game::Level {
namespace {

using Engine::Render::AreaLight;
using Engine::Render::Light;
using Engine::Render::LightSet;

// Added to the player's position, so the light sits 3.5 units from it along z.
constexpr Vector3 MuzzleOffset{0, 0, 3.5f};
constexpr Vector3 MuzzleColour{6.0f, 4.5f, 2.4f};
constexpr float MuzzleRadius = 30;
constexpr Vector3 RoundColour{3.0f, 2.7f, 1.8f};
constexpr float RoundRadius = 15;
constexpr Vector3 ExplosionColour{20, 11, 4};
constexpr float ExplosionRadius = 60;
constexpr Vector3 FireColour{3.0f, 1.5f, 0.45f};
constexpr float FireMinimumRadius = 20;
constexpr const char* FireModel = "FIRE";

// The colour fades linearly to black: frame 5 of 20 gives t = 0.75 and the colour (15, 8.25, 3).
// The clamp keeps a frame past the end at black. ExplosionFrames must be above 0 because it is the
// divisor; GatherPointLights checks that.
void AddExplosion(LightSet& lights, const LightingObject& object) {
    float t = std::clamp(1.0f - object.ExplosionFrame / static_cast<float>(object.ExplosionFrames), 0.0f, 1.0f);
    // Scales below 1 keep the radius of 60, while scale 2 gives 120. The extra test passes a NaN
    // scale on into the radius, since NaN >= 1 is false.
    bool scaled = object.Scale >= 1.0f || std::isnan(object.Scale);
    lights.Add({object.Position, ExplosionColour * t, scaled ? ExplosionRadius * object.Scale : ExplosionRadius});
}

// The larger of the model's widths in x and y: not a number when either is, +0 when they are
// equal.
float FireSize(const Formats::Model& model) {
    float wx = model.Bounds.Max.X - model.Bounds.Min.X;
    float wy = model.Bounds.Max.Y - model.Bounds.Min.Y;
    // std::max would return one or the other width depending on which argument is NaN, so NaN is
    // handled first.
    if (std::isnan(wx) || std::isnan(wy)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    // Adding +0 turns a width of -0 into +0 and changes no other value.
    return wx == wy ? wx + 0.0f : std::max(wx, wy);
}

// The sine product lies in -1 to 1, so g lies in 0 to 0.3 and the fire burns at 70 to 100 percent
// of its colour. The index shifts the phase, so neighbouring fires do not flicker in step. Index 0
// at tick 0 gives g = 0.15. The object must have a model.
void AddFire(LightSet& lights, const LightingObject& object, std::int32_t index, std::int32_t tick) {
    auto i = static_cast<float>(index);
    float a = 2.1f * i + 1.3f * static_cast<float>(tick);
    float g = (std::sin(a) * std::sin(0.37f * a + i) * 0.5f + 0.5f) * 0.3f;
    float size = FireSize(*object.Model);
    // A size of 3 would give 12 and is raised to 20; a size of 8 gives 32.
    float radius = std::isnan(size) ? size : std::max(4.0f * size, FireMinimumRadius);
    lights.Add({object.Position, FireColour * (1.0f - g), radius});
}

std::int32_t ProcessorWorkers(std::int32_t workers) {
    return workers > 0 ? workers : std::max(Qor::Threading::Parallel::ProcessorCount(), 1);
}

} // namespace

std::vector<AreaLight> BuildAreaLights(const Formats::Dti& dti, const Arenas& arenas, std::int32_t workers,
                                       std::vector<std::int32_t>* threadOf) {
    std::vector<AreaLight> records(arenas.size());
    if (threadOf) {
        threadOf->assign(arenas.size(), -1);
    }
    if (arenas.empty()) {
        return records;
    }
    // The sky is the level's: its averages are taken once for all arenas.
    const Engine::Render::Lighting::SkyBands sky = Engine::Render::Lighting::SkyAverages(dti);
    // A worker count of 0 or less becomes 1. The empty list has already returned, so the upper
    // bound is at least 1, as clamp requires.
    auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(workers, 1, static_cast<std::int64_t>(arenas.size())));
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&](std::size_t thread) {
        try {
            // With 5 arenas and 2 threads, thread 0 builds 0, 2 and 4 and thread 1 builds 1 and 3.
            // Each slot has one writer and the vectors keep their size, so the writes need no
            // lock.
            for (std::size_t i = thread; i < arenas.size(); i += n) {
                if (!arenas[i]) {
                    throw Qor::ArgumentException(fmt::format("Arena {} of the level is missing", i));
                }
                records[i] = Engine::Render::BuildAreaLight(dti, sky, *arenas[i]);
                if (threadOf) {
                    (*threadOf)[i] = static_cast<std::int32_t>(thread);
                }
            }
        } catch (...) {
            // An exception leaving a thread function would end the process, so it is stored for
            // the caller. The failing thread gives up its remaining arenas; the others carry on.
            std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(n);
    try {
        for (std::size_t t = 0; t < n; ++t) {
            threads.emplace_back(work, t);
        }
    } catch (...) {
        // A thread that cannot be started: wait for those that were, then report it.
        for (std::thread& thread : threads) {
            // Destroying a joinable thread calls std::terminate, and the workers still use this
            // function's locals.
            thread.join();
        }
        throw;
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return records;
}

void GatherPointLights(LightSet& lights, ILevelLightSource& source) {
    lights.Clear();
    if (source.MuzzleFlashShown()) {
        lights.Add({source.PlayerPosition() + MuzzleOffset, MuzzleColour, MuzzleRadius});
    }
    for (const Vector3& round : source.SniperRounds()) {
        lights.Add({round, RoundColour, RoundRadius});
    }
    // Unlike the fires below, explosions are lit whatever their Visible flag says.
    for (const LightingObject& object : source.Objects()) {
        if (!object.Dead && object.ExplosionFrames > 0) {
            AddExplosion(lights, object);
        }
    }
    std::span<const LightingObject> boxes = source.BoxObjects();
    std::int32_t tick = source.TickCounter();
    // The index counts skipped boxes too, so a fire keeps its flicker phase while its place in the
    // list stays the same.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const LightingObject& object = boxes[i];
        if (!object.Dead && object.Visible && object.Model && object.Model->Name == FireModel) {
            AddFire(lights, object, static_cast<std::int32_t>(i), tick);
        }
    }
}

LevelLight::LevelLight(Engine::Render::Renderer& renderer, const LevelData& level)
    : LevelLight(renderer, level.Dti, level.Arenas) {}

LevelLight::LevelLight(Engine::Render::Renderer& renderer, std::shared_ptr<const Formats::Dti> dti,
                       const Arenas& arenas)
    : LevelLight(renderer.Lights, renderer.AreaLighting, std::move(dti), arenas) {}

LevelLight::LevelLight(LightSet& lights, std::optional<AreaLight>& areaLighting,
                       std::shared_ptr<const Formats::Dti> dti, const Arenas& arenas, std::int32_t workers)
    : Lights(lights), AreaLighting(areaLighting) {
    if (!dti) {
        throw Qor::ArgumentException("The level lighting needs the level description");
    }
    std::vector<AreaLight> records = BuildAreaLights(*dti, arenas, ProcessorWorkers(workers));
    Records.max_load_factor(1.0f);
    for (std::size_t i = 0; i < arenas.size(); ++i) {
        const std::string& name = arenas[i]->Name; // every arena is present once the build succeeded
        // Apply finds records by name alone, so a second arena of the same name makes construction
        // fail.
        if (!Records.emplace(name, records[i]).second) {
            throw Qor::ArgumentException("An item with the same key has already been added. Key: " + name);
        }
    }
}

void LevelLight::Apply(ILevelLightSource& source) {
    GatherPointLights(Lights, source);
    auto found = Records.find(source.CurrentArena());
    if (found != Records.end()) {
        AreaLighting = found->second;
    }
}

} // namespace Qor::Game::Level
