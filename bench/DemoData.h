/*
 * The first call to Get builds one shared instance: its constructor runs the generator as a child
 * process into the temporary folder, then opens the result and counts triangles level by level.
 * Later calls return the finished instance, so a program pays for generation once. A generator
 * that can't start or fails throws out of Get.
 */
#pragma once
// The demo campaign's data folder for the benchmarks that load its levels: written once per
// program by qor-demo-data into a temporary folder, with the number of its largest level (the
// most triangles in its arena archive) and that level's triangle count.

#include "formats/data/GameFile.h"
#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "formats/geometry/Mto.h"
#include "runtime/process/ProcessRunner.h"

#include "fixtures/TempFolder.h"

#include <fmt/format.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Qor::Bench {

class DemoData {
public:
    // Both ends are inclusive, so six levels are counted.
    static constexpr std::int32_t FirstLevel = 3;
    static constexpr std::int32_t LastLevel = 8;

    static const DemoData& Get() {
        // If the constructor throws, the static stays uninitialised and the next call starts over.
        static const DemoData demo;
        return demo;
    }

    const std::string& Root() const { return m_folder.Path(); }
    std::int32_t LargestLevel = 0;
    std::int32_t LargestTriangles = 0;

private:
    DemoData() {
        Write();
        const Formats::QorData data(Root());
        for (std::int32_t level = FirstLevel; level <= LastLevel; ++level) {
            const std::int32_t triangles = TrianglesOf(data, level);
            // The strict comparison keeps the lower level on a tie: counts of 500, 900 and 900 for
            // levels 3, 4 and 5 pick 4. If no level has triangles, both fields stay 0.
            if (triangles > LargestTriangles) {
                LargestTriangles = triangles;
                LargestLevel = level;
            }
        }
    }

    void Write() const {
        ProcessStartInfo info;
        info.FileName = QOR_DEMO_DATA_PROGRAM;
        info.ArgumentList = {Root()};
        info.RedirectStandardOutput = true;
        info.RedirectStandardError = true;
        auto runner = ProcessRunner::Start(info);
        if (!runner) {
            throw std::runtime_error("qor-demo-data did not start");
        }
        // The text is discarded, but both redirected streams are still read before the wait, since
        // a child blocks once an unread pipe is full.
        runner->OnOutput = [](const std::optional<std::string>&) {};
        runner->OnError = [](const std::optional<std::string>&) {};
        runner->ReadOutput();
        runner->ReadErrorOutput();
        runner->WaitForExit();
        if (runner->ExitCode() != 0) {
            throw std::runtime_error(fmt::format("qor-demo-data ended with {}", runner->ExitCode()));
        }
    }

    // Sums over the level's arenas, so arenas of 400 and 250 triangles count as 650.
    static std::int32_t TrianglesOf(const Formats::QorData& data, std::int32_t level) {
        namespace Files = Formats::GameFiles;
        const auto archive = Formats::ReadGameFile(data, Files::LevelFile(level, Files::LevelArenasSuffix),
                                                   [](const std::string& path) { return Formats::Mto::Load(path); });
        std::int32_t triangles = 0;
        for (const std::string& name : archive->GetArenaNames()) {
            triangles += archive->GetArena(name)->TriangleCount();
        }
        return triangles;
    }

    // Initialised before the constructor's body runs, so Root() is already valid in Write().
    Tests::TempFolder m_folder;
};

} // namespace Qor::Bench
