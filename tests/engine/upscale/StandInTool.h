#pragma once
// The upscaler driver tests' fixtures: the stand-in tool built with the tests, its mode and start
// records, archives of it packed by Python's zipfile, digests by sha256sum, and small pictures.

#include "engine/upscale/ToolFiles.h"
#include "fixtures/ExternalTool.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Engine::Upscale::Tests {

using Qor::Tests::FixturePath;
using Qor::Tests::RunTool;

inline constexpr const char* StandInProgram = QOR_UPSCALER_STANDIN;
inline constexpr const char* ModeFile = "stand-in-mode.txt";
inline constexpr const char* StartsFile = "stand-in-starts.txt";

// The SHA-256 of a file as sha256sum prints it.
inline std::string Sha256Sum(const std::string& path) {
    const Qor::Tests::ToolRun run = RunTool({"sha256sum", path});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    return run.Output.substr(0, 64);
}

// A zip of the files (entry name, file path) made with Python's zipfile.
inline void PackZip(const std::string& zipPath, const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> words{Qor::Tests::Python, FixturePath("zip/pack_files.py"), zipPath};
    for (const auto& [name, path] : files) {
        words.push_back(name + "=" + path);
    }
    const Qor::Tests::ToolRun run = RunTool(words);
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
}

// A release archive of the stand-in: the executable at the top level and a model file beside it.
inline void PackTool(const std::string& zipPath, const std::string& scratch) {
    const std::string modelFile = Path::Combine(scratch, "model.param");
    File::WriteAllText(modelFile, "weights");
    PackZip(zipPath, {{ToolFiles::Executable, StandInProgram}, {"models/realesrgan-x4plus.param", modelFile}});
}

// The stand-in copied into the tool folder as the tool's executable, ready to run.
inline std::string PlaceStandIn(const std::string& toolFolder) {
    const std::string exe = Path::Combine(toolFolder, ToolFiles::Executable);
    File::Copy(StandInProgram, exe, true);
    ::chmod(exe.c_str(), 0755);
    return exe;
}

inline void WriteMode(const std::string& toolFolder, const std::string& text) {
    File::WriteAllText(Path::Combine(toolFolder, ModeFile), text);
}

// The stand-in's start records ("start <pid> <arguments>", "grandchild <pid>").
inline std::vector<std::string> Starts(const std::string& toolFolder) {
    const std::string path = Path::Combine(toolFolder, StartsFile);
    return File::Exists(path) ? File::ReadAllLines(path) : std::vector<std::string>{};
}

inline bool IsExecutable(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IXUSR) != 0;
}

// A picture whose every pixel differs from its neighbours, so that scaling shows in each one.
inline Formats::Png::Image Picture(std::int32_t width, std::int32_t height, std::uint8_t seed) {
    Formats::Png::Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4))};
    for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
        image.Pixels[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    return image;
}

inline void WritePicture(const std::string& path, const Formats::Png::Image& image) {
    File::WriteAllBytes(path, Formats::Png::Encode(static_cast<std::uint32_t>(image.Width), image.Height,
                                                   image.Pixels, true));
}

inline Formats::Png::Image ReadPicture(const std::string& path) {
    return Formats::Png::Decode(File::ReadAllBytes(path));
}

} // namespace Qor::Engine::Upscale::Tests
