/*
 * Runs SDL's start-up and shutdown around one window and turns its events into Input state. Each
 * pump clears the last frame's events, refreshes the touch metrics, then offers each event to
 * touch, gamepad and motion handling before the plain keyboard and mouse dispatch. The look mode
 * steers much of this: mode 1 captures the mouse or enables the touch controls, while other modes
 * leave the pointer free. Owning a touch-control set also changes text input and display modes, so
 * many methods branch on it.
 */
#include "engine/platform/Window.h"

#include "engine/platform/Input.h"
#include "engine/render/EmbeddedFiles.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/imaging/Png.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_surface.h>
#include <SDL3/SDL_touch.h>

#include <fmt/format.h>

#include <exception>
#include <utility>

namespace Qor::Engine::Platform {
namespace {

constexpr std::int32_t kLookModeLook = 1;
constexpr float kBaseDotsPerInch = 96.0f;
constexpr float kMillimetresPerInch = 25.4f;

// The format is only known at run time, hence fmt::runtime, which skips the compile-time check. It
// may use no more than the one argument passed, or fmt throws.
void ReportError(std::string_view format, std::string_view detail) {
    Qor::Console::Error().WriteLine(fmt::format(fmt::runtime(format), detail));
}

// SDL can also report a touch as mouse events marked SDL_TOUCH_MOUSEID. Counting those as touch
// keeps one finger from acting twice while looking around.
bool IsTouchEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_EVENT_FINGER_DOWN:
    case SDL_EVENT_FINGER_UP:
    case SDL_EVENT_FINGER_MOTION:
    case SDL_EVENT_FINGER_CANCELED:
        return true;
    case SDL_EVENT_MOUSE_MOTION:
        return event.motion.which == SDL_TOUCH_MOUSEID;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        return event.button.which == SDL_TOUCH_MOUSEID;
    default:
        return false;
    }
}

// The back key is left out because a touch device's own back button sends it, and that must not
// hide the touch controls. Mouse motion alone does not count either.
bool IsNonTouchInput(const SDL_Event& event) {
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
        return event.key.scancode != SDL_SCANCODE_AC_BACK;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        return event.button.which != SDL_TOUCH_MOUSEID;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_ADDED:
        return true;
    default:
        return false;
    }
}

// Narrower than IsTouchEvent: only these types fill event.tfinger, which HandleTouchEvent reads.
bool IsFingerEvent(const SDL_Event& event) {
    return event.type == SDL_EVENT_FINGER_DOWN || event.type == SDL_EVENT_FINGER_UP ||
           event.type == SDL_EVENT_FINGER_MOTION || event.type == SDL_EVENT_FINGER_CANCELED;
}

} // namespace

Window::Window(const std::string& title, std::int32_t width, std::int32_t height, bool hidden,
               bool withTouchControls)
    : m_hidden(hidden), m_captureWindow(hidden && width == CaptureWidth && height == CaptureHeight) {
    // Hints are set before SDL starts so that they are in force when it reads them. Trapping the
    // back button makes Android deliver it as a key event.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        throw Qor::InvalidOperationException(fmt::format("SDL_Init: {}", SDL_GetError()));
    }
    // Gamepads are optional: if the subsystem fails to start, the pointer stays null and the pump
    // skips them.
    if (!hidden && SDL_InitSubSystem(SDL_INIT_GAMEPAD)) {
        m_gamepads = std::make_unique<Gamepads>();
    }
    m_motionSensor = std::make_unique<MotionSensor>();
    // Captures this, which stays valid because Window cannot be copied or moved. The orientation
    // is read when the function is called, so a later rotation is seen.
    m_flipped = [this] { return IsLandscapeFlipped(); };
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | (hidden ? SDL_WINDOW_HIDDEN : 0);
    m_window = SDL_CreateWindow(title.c_str(), width, height, flags);
    if (!m_window) {
        // The destructor does not run when a constructor throws, so the clean-up is done here. The
        // message is copied first, since the clean-up calls may replace SDL's error text.
        std::string error = SDL_GetError();
        m_gamepads.reset();
        m_motionSensor.reset();
        SDL_Quit();
        throw Qor::InvalidOperationException(fmt::format("SDL_CreateWindow: {}", error));
    }
    SetIcon();
    if (withTouchControls) {
        m_touchControls = std::make_unique<TouchControls>();
    }
    // Without touch controls typing is available from the start. With them, text input could raise
    // an on-screen keyboard, so it waits for SetTextInput.
    if (!m_touchControls) {
        SDL_StartTextInput(m_window);
    }
}

// The cursor, gamepads and motion sensor go while SDL is still running, and the window goes before
// SDL_Quit. The touch controls hold no SDL objects and can go last.
Window::~Window() {
    if (m_cursor) {
        SDL_DestroyCursor(m_cursor);
    }
    m_gamepads.reset();
    m_motionSensor.reset();
    SDL_DestroyWindow(m_window);
    SDL_Quit();
    m_touchControls.reset();
}

// Each failure is reported and the window carries on without the icon, so start-up does not depend
// on it.
void Window::SetIcon() {
    auto file = Qor::Engine::Render::EmbeddedFiles::Find(Qor::Engine::Render::EmbeddedNames::Icon);
    if (!file) {
        ReportError("Window icon: {}", "icon.png is not embedded");
        return;
    }
    Qor::Formats::Png::Image image;
    try {
        image = Qor::Formats::Png::Decode(*file);
    } catch (const std::exception& error) {
        ReportError("Window icon: {}", error.what());
        return;
    }
    // The surface borrows the decoded pixels, so image must outlive it. The last argument is the
    // bytes per row: 64 pixels take 256.
    SDL_Surface* surface = SDL_CreateSurfaceFrom(image.Width, image.Height, SDL_PIXELFORMAT_RGBA32,
                                                 image.Pixels.data(), image.Width * 4);
    if (!surface) {
        ReportError("Window icon: {}", SDL_GetError());
        return;
    }
    if (!SDL_SetWindowIcon(m_window, surface)) {
        ReportError("Window icon: {}", SDL_GetError());
    }
    SDL_DestroySurface(surface);
}

bool Window::PumpEvents(Input& input) {
    // Clearing comes before CheckTextInput so that a Back press it adds is not wiped in the same
    // pump.
    input.ClearFrameEvents();
    CheckTextInput(input);
    if (m_lookMode == 0 && m_touchControls) {
        m_touchControls->ReleaseAll(input);
    }
    if (m_touchControls) {
        m_touchControls->SetMetrics(UnitsPerMillimetre(), GetSafeArea());
    }
    // Moves the settling mark to this pump and clears it for the next, so one look-mode change
    // affects the motions of a single pump.
    m_settlingThisPump = std::exchange(m_pointerSettling, false);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The first handler to return true consumes the event. Touch switching goes first so that
        // it sees gamepad events before the gamepad code takes them; it returns false for those,
        // so they still reach it.
        if (m_touchControls && SwitchTouch(event, input)) {
            continue;
        }
        if (m_gamepads && m_gamepads->HandleEvent(event, input)) {
            continue;
        }
        if (m_motionSensor->HandleEvent(event, input, m_lookMode == kLookModeLook, m_flipped)) {
            continue;
        }
        // Returning here also skips the gamepad update and the Caps Lock reading below.
        if (event.type == SDL_EVENT_QUIT) {
            return false;
        }
        Dispatch(event, input);
    }
    if (m_gamepads) {
        m_gamepads->Update(input);
    }
    // A hidden window leaves CapsLock as it was, so its input does not follow the state of the
    // real keyboard.
    if (!m_hidden) {
        input.CapsLock = (SDL_GetModState() & SDL_KMOD_CAPS) != 0;
    }
    return true;
}

void Window::Dispatch(const SDL_Event& event, Input& input) {
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
        input.OnKey(static_cast<std::int32_t>(event.key.scancode), true, event.key.repeat);
        break;
    case SDL_EVENT_KEY_UP:
        input.OnKey(static_cast<std::int32_t>(event.key.scancode), false, false);
        break;
    case SDL_EVENT_TEXT_INPUT:
        // Several text events can arrive in one pump, so the text is appended rather than
        // assigned.
        if (event.text.text) {
            input.TypedText += event.text.text;
        }
        break;
    case SDL_EVENT_MOUSE_MOTION:
        input.AddMouseLook(event.motion.xrel, event.motion.yrel);
        // While the mouse looks around, and right after the program moved the pointer, a motion
        // places the pointer without being a move of it.
        if (m_settlingThisPump || m_lookMode == kLookModeLook) {
            input.PlacePointer(event.motion.x, event.motion.y);
        } else {
            input.SetPointer(event.motion.x, event.motion.y);
        }
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
        input.OnMouseButton(event.button.button, event.type == SDL_EVENT_MOUSE_BUTTON_DOWN);
        break;
    case SDL_EVENT_MOUSE_WHEEL:
        input.OnWheel(event.wheel.y);
        break;
    default:
        break;
    }
}

// Decides between the touch controls and the other devices; true when the event is consumed.
bool Window::SwitchTouch(const SDL_Event& event, Input& input) {
    // Such input marks another device as in use but is not consumed. Only in look mode can touch
    // controls be active, so only there may held touches need releasing; elsewhere setting the
    // flag is enough.
    if (IsNonTouchInput(event)) {
        if (m_lookMode == kLookModeLook) {
            SetNonTouchInputSeen(true, input);
        } else {
            m_nonTouchInputSeen = true;
        }
        return false;
    }
    // Outside look mode touches are not consumed here, so the mouse events SDL makes from them can
    // work as a pointer through Dispatch.
    if (!IsTouchEvent(event) || m_lookMode != kLookModeLook) {
        return false;
    }
    // Cleared before asking for the active controls, so under Auto the first finger down after
    // another device already acts. The event is consumed even when the controls are inactive,
    // which keeps its mouse copy from turning the view.
    m_nonTouchInputSeen = false;
    if (ActiveTouchControls() && IsFingerEvent(event)) {
        HandleTouchEvent(event, input);
    }
    return true;
}

void Window::SetNonTouchInputSeen(bool seen, Input& input) {
    // Must be read before the flag changes, because under Auto the controls count as inactive once
    // it is set. Under On they remain active, so held fingers are kept.
    bool wasActive = ActiveTouchControls() != nullptr;
    m_nonTouchInputSeen = seen;
    if (wasActive && Touch == TouchSetting::Auto && seen) {
        m_touchControls->ReleaseAll(input);
    }
}

void Window::HandleTouchEvent(const SDL_Event& event, Input& input) {
    WindowSize size = GetSize();
    auto width = static_cast<float>(size.Width);
    auto height = static_cast<float>(size.Height);
    // SDL gives finger positions as fractions of the window: 0.5 in a window 1280 wide becomes
    // 640.
    TouchPoint position{event.tfinger.x * width, event.tfinger.y * height};
    switch (event.type) {
    case SDL_EVENT_FINGER_DOWN:
        m_touchControls->FingerDown(event.tfinger.fingerID, position, width, height, input);
        break;
    case SDL_EVENT_FINGER_MOTION:
        m_touchControls->FingerMove(event.tfinger.fingerID, position, width, height, input);
        break;
    // The caller passes only finger events, so this branch gets lifted and cancelled fingers; both
    // must end the contact.
    default:
        m_touchControls->FingerUp(event.tfinger.fingerID, input);
        break;
    }
}

void Window::SetLookMode(std::int32_t mode) {
    // Only entering or leaving mode 1 counts: 0 to 1 arms the settling, while setting 1 again does
    // not.
    if (!m_touchControls && (mode == kLookModeLook) != (m_lookMode == kLookModeLook)) {
        m_pointerSettling = true; // letting the pointer go or capturing it may warp it
    }
    m_lookMode = mode;
    if (!m_touchControls) {
        SDL_SetWindowRelativeMouseMode(m_window, mode == kLookModeLook);
    }
}

// Null means the controls must not act now, even though the set may exist. On ignores other
// devices, and Auto yields to them until the next touch in look mode. The window keeps ownership
// of the result.
TouchControls* Window::ActiveTouchControls() {
    if (!m_touchControls || m_lookMode != kLookModeLook) {
        return nullptr;
    }
    bool active = Touch == TouchSetting::On || (Touch == TouchSetting::Auto && !m_nonTouchInputSeen);
    return active ? m_touchControls.get() : nullptr;
}

// Does nothing without touch controls, where text input has been on since construction. Only the
// value 1 turns it on; other values stop it.
void Window::SetTextInput(std::int32_t on) {
    if (!m_touchControls) {
        return;
    }
    m_textInputActive = on == 1;
    if (!m_textInputActive) {
        SDL_StopTextInput(m_window);
        return;
    }
    SDL_PropertiesID properties = SDL_CreateProperties();
    SDL_SetBooleanProperty(properties, SDL_PROP_TEXTINPUT_AUTOCORRECT_BOOLEAN, false);
    SDL_SetNumberProperty(properties, SDL_PROP_TEXTINPUT_CAPITALIZATION_NUMBER, SDL_CAPITALIZE_NONE);
    SDL_StartTextInputWithProperties(m_window, properties);
    SDL_DestroyProperties(properties);
}

void Window::CheckTextInput(Input& input) {
    // SDL reporting text input off while the flag is still set means it ended without
    // SetTextInput, for instance by a dismissed on-screen keyboard. That counts as Back, and
    // clearing the flag first makes it happen once.
    if (m_textInputActive && !SDL_TextInputActive(m_window)) {
        m_textInputActive = false;
        input.PressMenuKey(MenuKey::Back);
    }
}

void Window::ApplyDisplayMode(const DisplayMode& mode) {
    // Applying an unchanged mode does nothing, so a window the player has resized by hand keeps
    // its size when the settings are applied again.
    if (m_displayModeApplied && SameDisplayMode(mode, m_displayMode)) {
        return;
    }
    // Returns before the mode is stored, so GetFullscreenMode keeps giving 0 for a hidden window.
    if (m_hidden) {
        return;
    }
    m_displayMode = mode;
    m_displayModeApplied = true;
    // With touch controls the window goes fullscreen whatever kind was asked for, though the
    // requested mode is still recorded.
    if (m_touchControls) {
        SDL_SetWindowFullscreen(m_window, true);
        return;
    }
    switch (mode.Kind) {
    case FullscreenKind::Off:
        SDL_SetWindowFullscreen(m_window, false);
        SDL_SetWindowSize(m_window, mode.WindowWidth, mode.WindowHeight);
        break;
    case FullscreenKind::Desktop:
        // A null mode selects borderless fullscreen at the desktop's mode. Without it, an
        // exclusive mode set earlier would stay in use.
        SDL_SetWindowFullscreenMode(m_window, nullptr);
        SDL_SetWindowFullscreen(m_window, true);
        break;
    case FullscreenKind::Exclusive:
        ApplyExclusiveFullscreen(mode.ExclusiveWidth, mode.ExclusiveHeight, mode.ExclusiveSizeSet);
        break;
    default:
        break;
    }
}

// Starts from the desktop mode and replaces it only with modes of exactly the requested size,
// preferring the highest refresh rate. From a desktop of 2560x1440 at 60, a request for 1920x1080
// first takes that size at 60, because the size differs, then at 144, because the rate is higher.
// With no match or no size set, the desktop mode stays.
void Window::ApplyExclusiveFullscreen(std::int32_t width, std::int32_t height, bool sizeSet) {
    SDL_DisplayID display = SDL_GetDisplayForWindow(m_window);
    const SDL_DisplayMode* desktop = SDL_GetDesktopDisplayMode(display);
    SDL_DisplayMode choice{};
    if (desktop) {
        choice = *desktop;
    }
    int count = 0;
    SDL_DisplayMode** modes = SDL_GetFullscreenDisplayModes(display, &count);
    if (modes && count > 0 && sizeSet) {
        for (int i = 0; i < count; ++i) {
            const SDL_DisplayMode& mode = *modes[i];
            if (mode.w != width || mode.h != height) {
                continue;
            }
            if (choice.w != width || choice.h != height || mode.refresh_rate > choice.refresh_rate) {
                choice = mode;
            }
        }
    }
    if (!SDL_SetWindowFullscreenMode(m_window, &choice) || !SDL_SetWindowFullscreen(m_window, true)) {
        ReportError("Exclusive fullscreen: {}", SDL_GetError());
    }
    // The list can go now because choice is a copy, not a pointer into it. SDL_free accepts null,
    // so a failed query needs no special case.
    SDL_free(modes);
}

std::int32_t Window::GetFullscreenMode() const {
    return m_displayModeApplied ? static_cast<std::int32_t>(m_displayMode.Kind) : 0;
}

ScreenMode Window::GetDesktopSize() const {
    const SDL_DisplayMode* mode = SDL_GetDesktopDisplayMode(SDL_GetDisplayForWindow(m_window));
    if (!mode) {
        return {};
    }
    return {mode->w, mode->h, mode->refresh_rate};
}

WindowSize Window::GetSize() const {
    WindowSize size;
    SDL_GetWindowSize(m_window, &size.Width, &size.Height);
    return size;
}

// If the usable display area cannot be read, the list holds just the current size and is never
// empty on that path.
std::vector<WindowSize> Window::WindowedSizes() const {
    WindowSize current = GetSize();
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(SDL_GetDisplayForWindow(m_window), &bounds)) {
        return StandardWindowSizes(bounds.w, bounds.h, current);
    }
    return {current};
}

std::vector<ScreenMode> Window::FullscreenModes() const {
    int count = 0;
    SDL_DisplayMode** modes = SDL_GetFullscreenDisplayModes(SDL_GetDisplayForWindow(m_window), &count);
    std::vector<ScreenMode> list;
    for (int i = 0; modes && i < count; ++i) {
        list.push_back({modes[i]->w, modes[i]->h, modes[i]->refresh_rate});
    }
    SDL_free(modes);
    return MergeScreenModes(list);
}

// Falls back to the whole window when SDL fails or reports an empty area, so the touch layout is
// not squeezed into nothing.
TouchRect Window::GetSafeArea() const {
    SDL_Rect area{};
    if (SDL_GetWindowSafeArea(m_window, &area) && area.w > 0 && area.h > 0) {
        return {static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(area.w),
                static_cast<float>(area.h)};
    }
    WindowSize size = GetSize();
    return {0, 0, static_cast<float>(size.Width), static_cast<float>(size.Height)};
}

// Display scale includes pixel density, so dividing by density gives window units rather than
// pixels. Scale 2 and density 2 give 96 / 25.4, about 3.78 units per millimetre; scale 3 and
// density 1 give about 11.34. A failed query yields 0, meaning unknown.
float Window::UnitsPerMillimetre() const {
    float density = SDL_GetWindowPixelDensity(m_window);
    float scale = SDL_GetWindowDisplayScale(m_window);
    if (density <= 0 || scale <= 0) {
        return 0;
    }
    return kBaseDotsPerInch * scale / density / kMillimetresPerInch;
}

void Window::SetCursorImage(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height,
                            std::int32_t hotX, std::int32_t hotY) {
    // Widening to size_t before multiplying avoids 32-bit overflow. A 32x32 image needs 4096
    // bytes; a longer buffer is accepted and the excess ignored.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return;
    }
    // SDL only reads the pixels of a surface it is given; the cursor keeps its own copy.
    SDL_Surface* surface = SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_RGBA32,
                                                 const_cast<std::uint8_t*>(rgba.data()), width * 4);
    if (!surface) {
        return;
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_DestroySurface(surface);
    if (!cursor) {
        return;
    }
    // The new cursor is put in use before the old one is destroyed, and each earlier failure
    // returns with the old one untouched.
    SDL_SetCursor(cursor);
    if (m_cursor) {
        SDL_DestroyCursor(m_cursor);
    }
    m_cursor = cursor;
}

void Window::SetGyroEnabled(std::int32_t on) {
    m_motionSensor->SetEnabled(on);
}

// Without a touch-control set the layout is dropped, not kept for later.
void Window::SetTouchLayout(const TouchLayout& layout, float opacity) {
    if (m_touchControls) {
        m_touchControls->SetLayout(layout, opacity);
    }
}

bool Window::IsLandscapeFlipped() const {
    return SDL_GetCurrentDisplayOrientation(SDL_GetDisplayForWindow(m_window)) == SDL_ORIENTATION_LANDSCAPE_FLIPPED;
}

} // namespace Qor::Engine::Platform
