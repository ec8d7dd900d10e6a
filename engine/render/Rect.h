#pragma once
// An axis-aligned rectangle of floats: its top left corner and its size.

namespace Qor::Engine::Render {

struct Rect {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace Qor::Engine::Render
