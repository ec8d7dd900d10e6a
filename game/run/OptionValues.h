#pragma once
// Readers of the structured command-line values: the sniper test pair, a named teleport point
// and the frame-capture request. Numbers that do not read throw the support library's
// FormatException; values without the items they need throw ArgumentException naming the option.

#include "runtime/math/Vector3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Qor::Game::Flow {

struct NamedPoint {
    std::string Name;
    Qor::Vector3 Position;
};

struct FrameCapture {
    std::string Folder;
    std::int32_t Count = 0;
    std::int32_t Step = 4;
};

// "A,B" with empty items dropped: (A, B), 1 for a missing first and 0 for a missing second.
std::pair<float, float> ParseFloatPair(std::string_view text);
// "NAME,X,Y,Z": every item after the name must be a number, and there must be three.
NamedPoint ParseNamedPoint(std::string_view text);
// "DIR,COUNT[,STEP]": the count is needed; the step (4 without one) must be 1 or more.
FrameCapture ParseFrameCapture(std::string_view text);

} // namespace Qor::Game::Flow
