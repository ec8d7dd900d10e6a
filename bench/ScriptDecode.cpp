// Decoding speed of the script decoder over a synthetic 1 MiB script (every reachable
// instruction, first decode, the decoder's destruction inside the timing), and of cached
// look-ups. The goals: 10 million instructions a second first time, and a cache of at most 4
// bytes per script byte besides the instructions.

#include "formats/scripts/ScriptDecoder.h"

#include "bench/Comparison.h"
#include "tools/authoring/io/ByteWriter.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using Qor::Formats::Scripts::ScriptBytes;
using Qor::Formats::Scripts::ScriptDecoder;
using Qor::Authoring::ByteWriter;

// A straight-line script of mixed instructions, hand-assembled, ending in an end of frame.
struct SyntheticScript {
    ScriptBytes Bytes;
    std::vector<std::int32_t> Positions;
};

const SyntheticScript& Script() {
    static const SyntheticScript script = [] {
        constexpr std::size_t kSize = 1 << 20;
        ByteWriter w;
        w.Zeros(4);
        std::mt19937 random(7);
        std::vector<std::int32_t> positions;
        while (w.Size() < kSize - 64) {
            positions.push_back(static_cast<std::int32_t>(w.Size()));
            switch (random() % 8) {
            case 0: w.U8(65).U8(1).U8(2).F32(1.5f); break;                        // set_var
            case 1: w.U8(18).F32(2.0f).U8(100); break;                            // if_timer, plain action
            case 2: w.U8(16).U16(50); break;                                      // set_health
            case 3: w.U8(64).U8(3).F32(0.5f); break;                              // wait
            case 4: w.U8(89).U8(0x10).Vec3(1, 2, 3).U8(4).Text("BOOM"); break;    // play_sound
            case 5: w.U8(86).Vec3(1, 2, 3).U8(5).Text("GUARD").I32(0); break;     // spawn
            case 6: w.U8(45).U8(7).F32(1).F32(2).U8(100); break;                  // if_target_dist
            default: w.U8(79).Vec3(4, 5, 6); break;                               // set_pos
            }
        }
        positions.push_back(static_cast<std::int32_t>(w.Size()));
        w.U8(255);
        return SyntheticScript{std::make_shared<const std::vector<std::uint8_t>>(w.Take()), std::move(positions)};
    }();
    return script;
}

void BM_DecodeReachable(benchmark::State& state) {
    const SyntheticScript& script = Script();
    for (auto _ : state) {
        ScriptDecoder decoder(script.Bytes);
        benchmark::DoNotOptimize(decoder.DecodeReachable({4}));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * script.Positions.size()));
    ScriptDecoder decoder(script.Bytes);
    decoder.DecodeReachable({4});
    state.counters["cache_bytes_per_script_byte"] =
        static_cast<double>(decoder.CacheFootprintBytes()) / static_cast<double>(script.Bytes->size());
}
BENCHMARK(BM_DecodeReachable)->Unit(benchmark::kMillisecond);

void BM_CachedDecode(benchmark::State& state) {
    const SyntheticScript& script = Script();
    ScriptDecoder decoder(script.Bytes);
    decoder.DecodeReachable({4});
    for (auto _ : state) {
        for (std::int32_t position : script.Positions) {
            benchmark::DoNotOptimize(decoder.DecodeAt(position));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * script.Positions.size()));
}
BENCHMARK(BM_CachedDecode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    using namespace Qor::Bench;
    return RunAndCompare(argc, argv, [](const Results& results) {
        PrintCounterAtLeast(results, "First decode, tear-down included", "BM_DecodeReachable", "items_per_second", 10e6);
        PrintCounterAtMost(results, "Cache size", "BM_DecodeReachable", "cache_bytes_per_script_byte", 4.0);
    });
}
