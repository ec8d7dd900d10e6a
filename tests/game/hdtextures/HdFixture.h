#pragma once
// The HD textures tests' set-up: the campaign fixture in a data folder of its own (with a texture
// "ST 1.B" beside STONE in level 3), a fresh user folder, and the stand-in upscaler packed into a
// release archive that a loopback HTTP server on 127.0.0.1 serves, with its digest.

#include "formats/data/QorData.h"
#include "game/hdtextures/HdGenerator.h"
#include "game/hdtextures/HdManifest.h"
#include "game/hdtextures/HdOptions.h"
#include "game/hdtextures/HdProgress.h"
#include "runtime/core/CancellationToken.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "../../engine/upscale/StandInTool.h"
#include "fixtures/Campaign.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/FileHttpServer.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Qor::Game::HdTextures::Tests {

using Engine::Upscale::UpscaleModel;
using Qor::Tests::TempFolder;

inline constexpr const char* ToolArchive = "realesrgan-standin.zip";
// A texture of level 3 whose name is no file name as it stands.
inline constexpr const char* OddName = "ST 1.B";

// The campaign with the texture ST 1.B (4 x 2, indices 120 to 127) among HALL's materials.
inline const Qor::Tests::DataFolderBuilder& HdCampaignFolder() {
    static Qor::Tests::DataFolderBuilder folder;
    static const bool written = [] {
        Qor::Tests::CampaignFixture campaign = Qor::Tests::Campaign();
        Qor::Tests::LevelFixture& level = campaign.Level(3);
        level.Arenas[0].Geometry.Materials.push_back(OddName);
        level.Textures.push_back(
            {OddName, 0, 0, Qor::Authoring::PictureRecord(4, 2, {120, 121, 122, 123, 124, 125, 126, 127})});
        folder.Campaign(campaign);
        return true;
    }();
    static_cast<void>(written);
    return folder;
}

// The stand-in's archive and its server, shared by a test program's HD textures tests.
struct ToolServer {
    TempFolder Archives;
    std::string Digest;
    std::unique_ptr<Qor::Tests::FileHttpServer> Server;

    ToolServer() {
        const std::string zip = Archives / ToolArchive;
        Engine::Upscale::Tests::PackTool(zip, Archives.Path());
        Digest = Engine::Upscale::Tests::Sha256Sum(zip);
        Server = std::make_unique<Qor::Tests::FileHttpServer>(Archives.Path());
    }

    static ToolServer& Instance() {
        static ToolServer server;
        return server;
    }

    Engine::Upscale::UpscalerSource Source() const { return {Server->FileAddress(ToolArchive), Digest}; }
    std::int32_t Requests() const { return Server->Requests(ToolArchive); }
};

// A user folder of its own per test, the options of a run and what it leaves.
class HdRunFixture : public testing::Test {
protected:
    std::shared_ptr<const Formats::QorData> Data() const {
        return std::make_shared<const Formats::QorData>(HdCampaignFolder().Root());
    }

    HdOptions Options(std::vector<std::int32_t> levels = {3, 4, 5, 6, 7, 8}, UpscaleModel model = UpscaleModel::General,
                      std::int32_t scale = 2) const {
        HdOptions options;
        options.levels = std::move(levels);
        options.model = model;
        options.scale = scale;
        options.source = ToolServer::Instance().Source();
        return options;
    }

    // A run on this thread with a token that is never set.
    std::string Run(const HdOptions& options) {
        return HdGenerator::Run(*Data(), user.Path(), options, progress, CancellationToken());
    }

    std::string ModFolder() const { return HdGenerator::ModFolder(user.Path()); }
    std::string ToolFolder() const { return HdGenerator::ToolFolder(user.Path()); }
    std::string WorkFolder() const { return Path::Combine(ModFolder(), "work"); }

    // The stand-in's mode, written before its first install (the archive leaves it in place).
    void ToolMode(const std::string& text) const {
        Directory::CreateDirectory(ToolFolder());
        Engine::Upscale::Tests::WriteMode(ToolFolder(), text);
    }
    // The stand-in's start records of a kind ("start", "end").
    std::vector<std::string> Records(const std::string& kind) const {
        std::vector<std::string> found;
        for (const std::string& line : Engine::Upscale::Tests::Starts(ToolFolder())) {
            if (line.starts_with(kind + " ")) {
                found.push_back(line);
            }
        }
        return found;
    }

    std::shared_ptr<HdManifest> Manifest() const { return HdManifest::Load(ModFolder()); }

    // Every file below the mod folder with its last write time, by relative path.
    std::map<std::string, std::int64_t> ModFiles() const {
        std::map<std::string, std::int64_t> files;
        if (Directory::Exists(ModFolder())) {
            for (const std::string& file : Directory::GetFiles(ModFolder(), "*", true)) {
                files[file.substr(ModFolder().size() + 1)] = File::GetLastWriteTime(file);
            }
        }
        return files;
    }

    TempFolder user;
    HdProgress progress;
};

// The process id in a stand-in record "start <pid> ...".
inline pid_t RecordedPid(const std::string& record) {
    std::istringstream words(record);
    std::string kind;
    pid_t pid = 0;
    words >> kind >> pid;
    return pid;
}

// True once the process group of the leader is gone (waits up to 10 s).
inline bool GroupGone(pid_t leader) {
    for (int i = 0; i < 500; ++i) {
        if (::kill(-leader, 0) != 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits until the condition holds (up to 60 s).
template <typename Condition> bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace Qor::Game::HdTextures::Tests
