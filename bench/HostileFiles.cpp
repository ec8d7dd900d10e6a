// Decoding of six small hostile files: records that all name one large record (DTI spot lists,
// an MTI animated texture, a sprite frame) and movies whose frames repeat whole-frame work or
// ask for gigabytes of silence (FLC, MVE). Each reports its time and, read from the operating
// system, the peak resident memory it added over what the process held when it started.

#include "formats/geometry/TextureArchive.h"
#include "formats/levels/Dti.h"
#include "formats/media/Flc.h"
#include "formats/media/Mve.h"
#include "formats/pictures/SpriteAnimation.h"
#include "runtime/io/File.h"

#include "fixtures/HostileFiles.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

namespace Hostile = Qor::Tests::HostileFiles;
using Bytes = Hostile::Bytes;

constexpr double MiB = 1024.0 * 1024.0;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
double StatusKilobytes(const std::string& field) {
    std::istringstream status(Qor::File::ReadAllText("/proc/self/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1));
        }
    }
    return 0;
}

// Gives freed memory back and starts a new peak at the present resident size; returns that size
// in bytes.
double StartPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusKilobytes("VmRSS") * 1024;
}

// Runs decode over the file, which must end as expected: refused is true when the reader must
// throw its out-of-range exception.
void Run(benchmark::State& state, const std::function<Bytes()>& build, bool refused,
         const std::function<void(const Bytes&)>& decode) {
    const Bytes file = build();
    const double start = StartPeak();
    for (auto _ : state) {
        bool threw = false;
        try {
            decode(file);
        } catch (const std::out_of_range&) {
            threw = true;
        }
        if (threw != refused) {
            state.SkipWithError(refused ? "the file was not refused" : "the file was refused");
            break;
        }
    }
    state.counters["file_KB"] = static_cast<double>(file.size()) / 1024;
    state.counters["peak_added_MiB"] = (StatusKilobytes("VmHWM") * 1024 - start) / MiB;
}

void DtiSharedSpots(benchmark::State& state) {
    Run(state, Hostile::DtiSharedSpots, false, [](const Bytes& file) {
        benchmark::DoNotOptimize(Qor::Formats::Dti::FromBytes(std::make_shared<const Qor::Formats::ByteVector>(file)));
    });
}
BENCHMARK(DtiSharedSpots)->Unit(benchmark::kMillisecond);

void MtiSharedAnimation(benchmark::State& state) {
    Run(state, Hostile::MtiSharedAnimation, false, [](const Bytes& file) {
        benchmark::DoNotOptimize(Qor::Formats::TextureArchive::Read(file, 4, 16, false, true));
    });
}
BENCHMARK(MtiSharedAnimation)->Unit(benchmark::kMillisecond);

void SpriteSharedFrame(benchmark::State& state) {
    Run(state, Hostile::SpriteSharedFrame, false, [](const Bytes& file) {
        auto animation = Qor::Formats::SpriteAnimation::Create("SHADOW", std::make_shared<const Qor::Formats::ByteVector>(file), 0);
        for (std::uint32_t i = 0; i < animation->FrameCount(); ++i) {
            benchmark::DoNotOptimize(animation->GetFrame(static_cast<std::int32_t>(i)).Texture.get());
        }
    });
}
BENCHMARK(SpriteSharedFrame)->Unit(benchmark::kMillisecond);

void FlcRepeatedClears(benchmark::State& state) {
    Run(state, Hostile::FlcRepeatedClears, false, [](const Bytes& file) {
        auto flc = Qor::Formats::Flc::FromBytes(file);
        while (flc->NextFrame()) {
        }
        benchmark::DoNotOptimize(flc->Frame().data());
    });
}
BENCHMARK(FlcRepeatedClears)->Unit(benchmark::kMillisecond);

void MveRepeatedVideo(benchmark::State& state) {
    Run(state, Hostile::MveRepeatedVideo, true, [](const Bytes& file) {
        auto mve = Qor::Formats::Mve::FromBytes(file);
        while (mve->NextFrame()) {
        }
    });
}
BENCHMARK(MveRepeatedVideo)->Unit(benchmark::kMillisecond);

void MveSilenceFlood(benchmark::State& state) {
    Run(state, Hostile::MveSilenceFlood, true, [](const Bytes& file) {
        auto mve = Qor::Formats::Mve::FromBytes(file);
        while (mve->NextFrame()) {
        }
    });
}
BENCHMARK(MveSilenceFlood)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
