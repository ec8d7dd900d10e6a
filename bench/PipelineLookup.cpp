// Pipeline cache look-ups as every draw item makes them: a key built per draw and found in the
// hash map of the renderer's pipelines (about 200 keys, the full set of draw kinds and passes).

#include "engine/render/PipelineKey.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

using Qor::Engine::Render::DrawKind;
using Qor::Engine::Render::PipelineKey;
using Qor::Engine::Render::PipelineKeyHash;

std::unordered_map<PipelineKey, std::uintptr_t, PipelineKeyHash> FullCache() {
    std::unordered_map<PipelineKey, std::uintptr_t, PipelineKeyHash> cache;
    std::uintptr_t next = 1;
    for (const char* shader : {"palette", "enhanced", "mirror"}) {
        for (std::int32_t kind = 0; kind <= 5; ++kind) {
            for (std::int32_t primitive : {0, 1}) {
                for (std::int32_t samples : {1, 2, 4}) {
                    for (std::int32_t blend : {0, 1}) {
                        cache[{shader, static_cast<DrawKind>(kind), primitive, 0, samples, 0, blend}] = next++;
                    }
                }
            }
        }
    }
    return cache;
}

void LookUpPerDrawItem(benchmark::State& state) {
    auto cache = FullCache();
    std::int64_t draws = 0;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < 2000; ++i) {
            PipelineKey key{i % 7 == 0 ? "enhanced" : "palette", static_cast<DrawKind>(i % 6), i % 2, 0, 1, 0, (i / 6) % 2};
            benchmark::DoNotOptimize(cache.find(key)->second);
        }
        draws += 2000;
    }
    state.SetItemsProcessed(draws);
}
BENCHMARK(LookUpPerDrawItem);

} // namespace

BENCHMARK_MAIN();
