// The HD textures pipeline's two parallel loops, each timed on its own, for 500 pictures of
// 64 x 64 at General scale 2 (index bytes drawn from the seeded generator with seed 1 over all
// 256 palette entries): the export of the frames with their wrapped border, and the save that
// decodes the tool's 320 x 320 pictures (prepared beforehand as a nearest-neighbour enlargement,
// so that no tool time is measured), scales them down and writes the made pictures. The folders
// are on a memory file system (/dev/shm); on the disk each whole-file write waits for its data.
// Each loop runs on one processor and on eight (set by the affinity mask). Goals: both loops
// together at most 300 ms on eight processors and at least 5 times faster than on one.
//
// With the tests' stand-in upscaler at hand, also a whole run over the six levels of the campaign
// fixture that finds nothing missing (the mod made once beforehand): at most 200 ms.

#include "formats/data/QorData.h"
#include "formats/pictures/Palette.h"
#include "formats/pictures/Texture.h"
#include "game/hdtextures/HdGenerator.h"
#include "runtime/core/Console.h"
#include "runtime/core/TextWriter.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/math/Random.h"

#include "fixtures/Campaign.h"
#include "fixtures/DataFolderBuilder.h"

#include "Comparison.h"
#include "MemoryFolder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <sched.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Qor;
using Bench::MemoryFolder;
using Game::HdTextures::HdGenerator;
using Game::HdTextures::HdProgress;
using Game::HdTextures::HdSource;

constexpr int Pictures = 500;
constexpr int Side = 64;
constexpr int ToolScale = 4;
constexpr int Scale = 2;
constexpr int ManyProcessors = 8;

class NullWriter final : public TextWriter {
public:
    void Write(std::string_view) override {}
    void Flush() override {}
};

// Holds the process to the first count processors it may run on while it lives.
class Processors {
public:
    explicit Processors(int count) {
        if (::sched_getaffinity(0, sizeof(m_saved), &m_saved) != 0) {
            throw std::runtime_error("no affinity mask");
        }
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
        ::sched_setaffinity(0, sizeof(chosen), &chosen);
    }
    ~Processors() { ::sched_setaffinity(0, sizeof(m_saved), &m_saved); }
    Processors(const Processors&) = delete;
    Processors& operator=(const Processors&) = delete;

private:
    cpu_set_t m_saved;
};

std::vector<HdSource> Sources() {
    auto palette = std::make_shared<Formats::Palette>();
    for (std::size_t i = 0; i < Formats::Palette::EntryCount; ++i) {
        palette->Colours[i * 4] = static_cast<std::uint8_t>(i);
        palette->Colours[i * 4 + 1] = static_cast<std::uint8_t>(i * 7);
        palette->Colours[i * 4 + 2] = static_cast<std::uint8_t>(255 - i);
        palette->Colours[i * 4 + 3] = 255;
    }
    Random random(1);
    std::vector<HdSource> sources;
    for (int p = 0; p < Pictures; ++p) {
        auto texture = std::make_shared<Formats::Texture>();
        texture->Name = fmt::format("T{:03}", p);
        texture->Width = Side;
        texture->Height = Side;
        for (int i = 0; i < Side * Side; ++i) {
            texture->Pixels.push_back(static_cast<std::uint8_t>(random.Next(256)));
        }
        sources.push_back({3, texture->Name, fmt::format("{:016x}", p), texture, palette, 0, false});
    }
    return sources;
}

// The work folder's frames and the tool's pictures, made once.
struct Work {
    MemoryFolder folder;
    std::vector<HdSource> sources = Sources();
    std::string in = folder / "work/in";
    std::string out = folder / "work/out";
    std::string mod = folder / "mod";

    Work() {
        Directory::CreateDirectory(in);
        Directory::CreateDirectory(out);
        HdProgress progress;
        HdGenerator::ExportAll(sources, in, progress, {});
        for (const std::string& file : Directory::GetFiles(in, "*.png")) {
            const Formats::Png::Image frame = Formats::Png::Decode(File::ReadAllBytes(file));
            const int width = frame.Width * ToolScale;
            const int height = frame.Height * ToolScale;
            Formats::ByteVector large(static_cast<std::size_t>(width) * height * 4);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const auto from = static_cast<std::size_t>(((y / ToolScale) * frame.Width + x / ToolScale) * 4);
                    std::copy_n(frame.Pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                                large.begin() + static_cast<std::ptrdiff_t>((y * width + x) * 4));
                }
            }
            File::WriteAllBytes(Path::Combine(out, Path::GetFileName(file)),
                                Formats::Png::Encode(static_cast<std::uint32_t>(width), height, large, false));
        }
    }

    static Work& Get() {
        static Work work;
        return work;
    }
};

void BM_ExportLoop(benchmark::State& state) {
    Work& work = Work::Get();
    const Processors processors(static_cast<int>(state.range(0)));
    HdProgress progress;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HdGenerator::ExportAll(work.sources, work.in, progress, {}));
    }
}
BENCHMARK(BM_ExportLoop)->Arg(1)->Arg(ManyProcessors)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_SaveLoop(benchmark::State& state) {
    Work& work = Work::Get();
    const Processors processors(static_cast<int>(state.range(0)));
    HdProgress progress;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HdGenerator::SaveAll(work.sources, work.out, work.mod, ToolScale, Scale, progress, {}));
    }
}
BENCHMARK(BM_SaveLoop)->Arg(1)->Arg(ManyProcessors)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

#ifdef QOR_UPSCALER_STANDIN
// The campaign in a data folder and a user folder whose mod already holds every picture.
struct MadeMod {
    Tests::DataFolderBuilder data;
    MemoryFolder user;
    Game::HdTextures::HdOptions options = Game::HdTextures::HdOptions::Default();

    MadeMod() {
        data.Campaign(Tests::Campaign());
        // The stand-in placed as the installed tool of a made-up digest.
        const std::string tools = HdGenerator::ToolFolder(user.Path());
        Directory::CreateDirectory(tools);
        const std::string exe = Path::Combine(tools, "realesrgan-ncnn-vulkan");
        File::Copy(QOR_UPSCALER_STANDIN, exe, true);
        ::chmod(exe.c_str(), 0755);
        options.source = {"unused", std::string(64, 'a')};
        File::WriteAllText(Path::Combine(tools, "installed.sha256"), options.source.sha256);
        Run();
    }

    std::string Run() {
        HdProgress progress;
        return HdGenerator::Run(Formats::QorData(data.Root()), user.Path(), options, progress, {});
    }
};

void BM_RunWithNothingMissing(benchmark::State& state) {
    NullWriter quiet;
    Console::SetOut(&quiet);
    static MadeMod mod;
    std::string summary;
    for (auto _ : state) {
        summary = mod.Run();
    }
    Console::SetOut(nullptr);
    state.SetLabel(summary);
}
BENCHMARK(BM_RunWithNothingMissing)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
#endif

double Milliseconds(const Bench::Results& results, const std::string& name) {
    const Bench::Results::Entry* entry = results.Find(name);
    return entry == nullptr ? -1.0 : entry->Nanoseconds / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    Work::Get(); // prepared before any timing
    return Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        const double one = Milliseconds(results, "BM_ExportLoop/1/min_time:1.000/real_time") +
                           Milliseconds(results, "BM_SaveLoop/1/min_time:1.000/real_time");
        const double many = Milliseconds(results, "BM_ExportLoop/8/min_time:1.000/real_time") +
                            Milliseconds(results, "BM_SaveLoop/8/min_time:1.000/real_time");
        if (one < 0 || many < 0) {
            std::printf("export and save loops: not measured in this run\n");
        } else {
            Bench::PrintVerdict(fmt::format("export and save loops on 8 processors: {:.1f} ms (goal at most 300)", many),
                                many <= 300.0);
            Bench::PrintVerdict(fmt::format("export and save loops, 1 processor over 8: {:.2f} (goal at least 5)",
                                            one / many),
                                one / many >= 5.0);
        }
        const double run = Milliseconds(results, "BM_RunWithNothingMissing/min_time:1.000/real_time");
        if (run >= 0) {
            Bench::PrintVerdict(fmt::format("run over six levels with nothing missing: {:.1f} ms (goal at most 200)", run),
                                run <= 200.0);
        }
    });
}
