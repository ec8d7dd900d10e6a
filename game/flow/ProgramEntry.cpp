/*
 * Takes the command line from raw arguments to one mode and returns that mode's exit code. The
 * arguments become a table first; help and the download test are answered from it before the game
 * data is looked for, so both work without an installed game. The modes that need data come next,
 * and the full game options are read only when the game itself is to be played. The modes are
 * callbacks supplied by the caller.
 */
#include "game/flow/ProgramEntry.h"

#include "formats/data/QorData.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/text/String.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace Qor::Game::Flow {

namespace {

// Printed by RunEntry when LocateData finds nothing; the run then ends with exit code 1.
constexpr std::string_view DataNotFound =
    "QOR data not found: install QOR (GOG/Steam), put this folder in it, set QOR_DATA_DIR, or name it as qor in "
    "qor_paths.cfg next to the program.";

// Reads the options with the given reader; a bad value is reported and gives none.
template <typename TRead>
auto ReadOptions(TRead read) -> std::optional<decltype(read())> {
    // The result is wrapped in one more optional, so "the reader threw" stays distinct from an
    // empty value that the reader returned itself. Exceptions other than the two kinds caught here
    // pass out.
    try {
        return read();
    } catch (const std::invalid_argument& error) { // a repeated option, an unknown name
        Qor::Console::Error().WriteLine(error.what());
    } catch (const Qor::FormatException& error) { // a number that does not read
        Qor::Console::Error().WriteLine(error.what());
    }
    return std::nullopt;
}

} // namespace

const std::string& UsageText() {
    // Joined once, on the first call, and kept, so the returned reference stays valid.
    static const std::string text = [] {
        constexpr std::array<std::string_view, 20> lines = {
            "QOR engine: the 1997 game QOR on SDL3. Needs the original game's data (see README.md).",
            "",
            "Usage: qor-sdl [options]",
            "",
            "  --level=N               play level 3-8 at once (961, 963, 966: the 1996 demo's)",
            "  --menu                  the main menu without the splash",
            "  --options, --controls, --gamepad, --beta-levels   open that menu page",
            "  --load=NAME             load a saved game",
            "  --stats=N, --briefing=N, --fall=N, --stream=N, --end   a screen of the game",
            "  --enhanced, --original  the enhanced or the original look (not saved)",
            "  --stereo=MODE           off, sbs, sbsfull, crossview, int, intr, tab, tabr, vr",
            "                          (--stereo-separation=, --stereo-convergence=)",
            "  --gpu=d3d12|vulkan|metal  the GPU backend (not saved)",
            "  --bloodyes, --nobloodno gore on or off",
            "  --mute                  no sound",
            "  --mod=a,b               only these mods on, for this run",
            "  --export-assets=dir     write the textures, images and models for modding, then quit",
            "  --upscale-textures[=3,7] make the HD textures, then quit",
            "                          (--hd-model=general|anime, --hd-scale=2|4)",
            "  --help, -h              this text",
        };
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            joined += lines[i];
            // The last line gets no line break, because WriteLine adds one when the text is
            // printed.
            if (i + 1 < lines.size()) {
                joined += '\n';
            }
        }
        return joined;
    }();
    return text;
}

int RunEntry(const std::vector<std::string>& arguments, const EntryModes& modes) {
    const auto table = ReadOptions([&] { return GameOptions::ReadArguments(arguments); });
    if (!table) {
        return 1;
    }
    // The short form is looked for in the raw arguments and must be exactly "-h". Since the table
    // is read first, a malformed argument is reported even when help was asked for.
    if (table->ContainsKey("help") || std::find(arguments.begin(), arguments.end(), "-h") != arguments.end()) {
        Qor::Console::Out().WriteLine(UsageText());
        return 0;
    }
    std::string value;
    if (table->TryGetValue("download-test", value)) {
        return modes.DownloadTest(value);
    }
    const auto data = modes.LocateData();
    if (!data) {
        Qor::Console::Error().WriteLine(DataNotFound);
        return 1;
    }
    // When both one-shot options are given, this one wins and the export does not run. Either
    // returns before the game options are read, so errors found only in that later step do not
    // stop these modes.
    if (table->ContainsKey("upscale-textures")) {
        return modes.UpscaleTextures(*data, *table);
    }
    if (table->TryGetValue("export-assets", value)) {
        return modes.ExportAssets(*data, value);
    }
    const auto options = ReadOptions([&] { return GameOptions::FromArguments(*table); });
    // The outer optional is empty when reading threw and the message is already printed; the inner
    // value is empty when FromArguments gave no options. Both end with exit code 1, and the second
    // prints nothing here.
    if (!options || !*options) {
        return 1;
    }
    return modes.Play(*data, **options);
}

} // namespace Qor::Game::Flow
