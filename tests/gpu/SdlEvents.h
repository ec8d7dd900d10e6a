#pragma once
// Input for window tests through SDL's own event queue: a key or the left mouse button pressed
// and released, the pointer moved. The window's next event pump delivers them.

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

namespace Qor::Tests {

inline void PushKeyPress(SDL_Scancode scancode) {
    for (const bool down : {true, false}) {
        SDL_Event event{};
        event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        event.key.scancode = scancode;
        event.key.down = down;
        ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }
}

// The pointer at (x, y) in window units.
inline void PushPointer(float x, float y) {
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

inline void PushLeftClick() {
    for (const bool down : {true, false}) {
        SDL_Event event{};
        event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.down = down;
        ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }
}

} // namespace Qor::Tests
