/*
 * Turns comma-separated option texts into numbers, a named point or a capture request. The readers
 * split the text, convert the items and then either fill in defaults or throw when too few are
 * left.
 */
#include "game/run/OptionValues.h"

#include "runtime/core/Exceptions.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <vector>

namespace Qor::Game::Flow {

namespace {

std::vector<float> ReadNumbers(const std::vector<std::string>& items, std::size_t first) {
    std::vector<float> numbers;
    for (std::size_t i = first; i < items.size(); ++i) {
        numbers.push_back(Qor::Single::Parse(items[i]));
    }
    return numbers;
}

} // namespace

std::pair<float, float> ParseFloatPair(std::string_view text) {
    // Dropping the empty items moves later ones forward: ",5" gives (5, 0), not (1, 5).
    const auto numbers = ReadNumbers(Qor::String::Split(text, ',', Qor::StringSplitOptions::RemoveEmptyEntries), 0);
    return {numbers.size() > 0 ? numbers[0] : 1.0f, numbers.size() > 1 ? numbers[1] : 0.0f};
}

NamedPoint ParseNamedPoint(std::string_view text) {
    const auto items = Qor::String::Split(text, ',');
    const auto numbers = ReadNumbers(items, 1);
    // Numbers past the third are parsed, so a bad one still throws, but they are not used:
    // "A,1,2,3,4" gives the point (1, 2, 3).
    if (numbers.size() < 3) {
        throw Qor::ArgumentException("--teleport: NAME,X,Y,Z (a name and three numbers)");
    }
    return {items[0], Qor::Vector3(numbers[0], numbers[1], numbers[2])};
}

FrameCapture ParseFrameCapture(std::string_view text) {
    const auto items = Qor::String::Split(text, ',');
    if (items.size() < 2) {
        throw Qor::ArgumentException("--frames: DIR,COUNT or DIR,COUNT,STEP (a folder and a count)");
    }
    // The 4 stands when no third item follows: "out,10" saves with step 4.
    FrameCapture capture{items[0], Qor::Int32::Parse(items[1]), 4};
    if (items.size() >= 3) {
        capture.Step = Qor::Int32::Parse(items[2]);
    }
    // Every STEP-th frame is saved: the step divides the frame numbers.
    if (capture.Step < 1) {
        throw Qor::ArgumentException("--frames: the step must be 1 or more");
    }
    return capture;
}

} // namespace Qor::Game::Flow
