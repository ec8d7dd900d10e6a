#pragma once
// The program's connection to SDL and its one window: start-up, icon, cursor, display modes and
// sizes, display metrics, text input, and the event pump that feeds the input state each frame.

#include "engine/platform/DisplayMode.h"
#include "engine/platform/Gamepads.h"
#include "engine/platform/MotionSensor.h"
#include "engine/platform/ScreenModes.h"
#include "engine/platform/TouchControls.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_video.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Qor::Engine::Platform {

class Input;

class Window {
public:
    // The fixed size of the hidden window that captures frames and screenshots.
    static constexpr std::int32_t CaptureWidth = 1280;
    static constexpr std::int32_t CaptureHeight = 960;

    // Starts SDL and creates the window; a hidden window opens no gamepads and ignores display
    // modes. Throws InvalidOperationException when SDL or the window cannot start.
    // withTouchControls makes the touch-control set as a touch platform's build does; only tests
    // ask for it on other platforms (no setting or option leads here).
    Window(const std::string& title, std::int32_t width, std::int32_t height, bool hidden,
           bool withTouchControls = false);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drains SDL's queue into the input; false when a quit request arrived (later events stay queued).
    bool PumpEvents(Input& input);

    void SetLookMode(std::int32_t mode);
    std::int32_t LookMode() const { return m_lookMode; }
    TouchControls* ActiveTouchControls();
    // Whether the window made a touch-control set at all, active or not (the menus size their
    // rows for fingers on such a window, whatever the pointer does).
    bool HasTouchControls() const { return m_touchControls != nullptr; }
    void SetTextInput(std::int32_t on);
    void CheckTextInput(Input& input);
    void SetIcon();

    void ApplyDisplayMode(const DisplayMode& mode);
    void ApplyExclusiveFullscreen(std::int32_t width, std::int32_t height, bool sizeSet);
    std::int32_t GetFullscreenMode() const;
    ScreenMode GetDesktopSize() const;
    WindowSize GetSize() const;
    std::vector<WindowSize> WindowedSizes() const;
    std::vector<ScreenMode> FullscreenModes() const;
    TouchRect GetSafeArea() const;
    float UnitsPerMillimetre() const;

    // A colour cursor from RGBA pixels (width x height x 4 bytes) with its hot spot.
    void SetCursorImage(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height,
                        std::int32_t hotX, std::int32_t hotY);
    void SetGyroEnabled(std::int32_t on);
    void SetTouchLayout(const TouchLayout& layout, float opacity);

    SDL_Window* Handle() const { return m_window; }
    bool IsHidden() const { return m_hidden; }
    // True for the capture window: made hidden at the capture size. Screens that steer with the
    // mouse leave relative mouse mode off in it.
    bool CaptureWindow() const { return m_captureWindow; }
    Gamepads* GetGamepads() const { return m_gamepads.get(); }
    MotionSensor& GetMotionSensor() { return *m_motionSensor; }
    // True when the window's display is in landscape-flipped orientation.
    bool IsLandscapeFlipped() const;

    // The touch_controls setting, written by the settings apply step.
    TouchSetting Touch = TouchSetting::Auto;

private:
    void Dispatch(const SDL_Event& event, Input& input);
    bool SwitchTouch(const SDL_Event& event, Input& input);
    void SetNonTouchInputSeen(bool seen, Input& input);
    void HandleTouchEvent(const SDL_Event& event, Input& input);

    SDL_Window* m_window = nullptr;
    SDL_Cursor* m_cursor = nullptr;
    bool m_hidden = false;
    bool m_captureWindow = false;
    std::unique_ptr<TouchControls> m_touchControls;
    std::int32_t m_lookMode = 0;
    // Pointer moves that the program causes itself (the pointer let go or captured) arrive in the
    // next pump: they place the pointer but are no move of the player's, so no menu row is
    // hovered by them.
    bool m_pointerSettling = false;
    bool m_settlingThisPump = false;
    bool m_nonTouchInputSeen = false;
    bool m_textInputActive = false;
    std::unique_ptr<Gamepads> m_gamepads;
    std::unique_ptr<MotionSensor> m_motionSensor;
    MotionSensor::OrientationQuery m_flipped;
    DisplayMode m_displayMode;
    bool m_displayModeApplied = false;
};

} // namespace Qor::Engine::Platform
