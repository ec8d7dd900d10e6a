#include "game/flow/ProgramRun.h"

#include "formats/beta/BetaDemo.h"
#include "formats/data/GameFile.h"
#include "formats/data/QorData.h"
#include "game/flow/Game.h"
#include "game/flow/OneShotModes.h"
#include "game/flow/ProgramEntry.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <exception>
#include <memory>

namespace Qor::Game::Flow {

namespace {

constexpr std::int32_t FirstBetaDemoLevel = 961;
constexpr std::string_view BetaDemoNotFound =
    "The 1996 beta demo not found: set QOR_BETA_DIR, or name it as beta in qor_paths.cfg next to the program.";

constexpr std::string_view GameNotStarted = "Could not start the game: {}";

// Constructs, runs and destroys the game. Nothing escapes: a failure of the devices ends the
// process at once through the terminate handler, so its line still reaches the log. A game file
// that the construction cannot read (the font archive of the menu services) is reported and gives
// 1, as does a main menu that cannot start.
int PlayToEnd(const std::shared_ptr<const Formats::QorData>& data, const GameOptions& options) noexcept {
    try {
        Game game(data, options);
        game.Run();
        return game.ExitCode;
    } catch (const Formats::GameFileException& failure) {
        Console::Error().WriteLine(fmt::format(GameNotStarted, failure.what()));
        return 1;
    } catch (...) {
        // Ended from inside the handler, the terminate handler can still name the exception.
        std::terminate();
    }
}

} // namespace

int RunProgram(const std::vector<std::string>& arguments) {
    std::shared_ptr<const Formats::QorData> data;
    EntryModes modes;
    modes.DownloadTest = RunDownloadTest;
    modes.LocateData = [&data] {
        data = Formats::QorData::Locate();
        return data;
    };
    modes.UpscaleTextures = [&data](const Formats::QorData&, const OptionTable& table) {
        return RunUpscaleTextures(data, table);
    };
    modes.ExportAssets = RunExportAssets;
    modes.Play = [&data](const Formats::QorData&, const GameOptions& options) {
        // The demo's folder is only checked here; the menu services find it again for themselves.
        if (options.Viewer.Level >= FirstBetaDemoLevel && !Formats::BetaDemo::Locate(data)) {
            Console::Error().WriteLine(BetaDemoNotFound);
            return 1;
        }
        return PlayToEnd(data, options);
    };
    try {
        return RunEntry(arguments, modes);
    } catch (const std::exception& failure) {
        Console::Error().WriteLine(failure.what());
        return 1;
    }
}

} // namespace Qor::Game::Flow
