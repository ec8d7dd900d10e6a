/*
 * Formats the counts and names of the replacements as text lines. Lines puts the Summary first,
 * then adds the image names and the model names, leaving out the line of an empty list, so it
 * returns one to three lines.
 */
#include "game/mods/ModsReport.h"

#include "runtime/text/String.h"

#include <fmt/format.h>

namespace Qor::Game::Mods {
namespace {

constexpr const char* SummaryLine = "mods {}: {} images, {} models";
constexpr const char* ImagesLine = "images: ";
constexpr const char* ModelsLine = "models: ";

} // namespace

std::string ModsReport::Summary() const {
    return fmt::format(SummaryLine, Mods, Images.size(), Models.size());
}

std::vector<std::string> ModsReport::Lines() const {
    std::vector<std::string> lines = {Summary()};
    if (!Images.empty()) {
        lines.push_back(ImagesLine + String::Join(" ", Images));
    }
    if (!Models.empty()) {
        lines.push_back(ModelsLine + String::Join(" ", Models));
    }
    return lines;
}

} // namespace Qor::Game::Mods
