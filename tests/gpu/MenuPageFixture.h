#pragma once
// The option pages' tests: a row engine over the real menu devices, with frames driven through
// SDL's queue and the window's pump, and a virtual gamepad attached through SDL's
// virtual-joystick API.

#include "MenuFixture.h"

#include "engine/platform/Gamepads.h"
#include "game/run/Settings.h"
#include "game/menu/MenuItems.h"
#include "runtime/io/File.h"
#include "runtime/text/String.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {

// A virtual joystick of the gamepad type; pressing a button goes through the window's pump.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "page pad";
        m_id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(m_id, 0u) << SDL_GetError();
        m_pad = SDL_OpenJoystick(m_id);
        EXPECT_NE(m_pad, nullptr) << SDL_GetError();
        SDL_UpdateJoysticks();
    }
    ~VirtualPad() {
        SDL_CloseJoystick(m_pad);
        SDL_DetachVirtualJoystick(m_id);
        SDL_UpdateJoysticks();
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void Set(SDL_GamepadButton button, bool down) {
        SDL_SetJoystickVirtualButton(m_pad, button, down);
        SDL_UpdateJoysticks();
    }

private:
    SDL_JoystickID m_id = 0;
    SDL_Joystick* m_pad = nullptr;
};

// Its helpers are public so that the cases of a table can drive them.
class MenuPageTest : public ::testing::Test {
public:
    static constexpr float Frame = 1.0f / 60;

    static void SetUpTestSuite() { ValidationLayer::Instance().TakeNewReports(); }
    void TearDown() override {
        pad.reset();
        menu.reset();
        devices.reset();
        ValidationLayer::Instance().ExpectNoReports();
    }

    // A shown window, so that gamepad events reach it.
    Game::Menu::MenuItems& Make(const MenuDevicesOptions& options = {1280, 960, false, false}) {
        pad.reset();
        menu.reset();
        devices.reset();
        devices = std::make_unique<MenuDevices>(options);
        menu = std::make_shared<Game::Menu::MenuItems>(*devices->ui, devices->MakeFonts(), 1.0f);
        // The shown window's first events, then the pointer parked off the rows, so that no
        // hover moves the cursor.
        for (int i = 0; i < 3; ++i) {
            Step();
        }
        MenuDevices::PushMotion(1, 1);
        Step();
        return *menu;
    }
    // Attaches the virtual gamepad and lets the window open it.
    void AttachPad() {
        pad = std::make_unique<VirtualPad>();
        Step();
        ASSERT_EQ(devices->window->GetGamepads()->OpenCount(), 1u);
    }

    // One frame of a host: events, the fit, the page's update and the audio mix.
    void Step(float dt = Frame) {
        devices->Pump();
        devices->ui->View->Fit();
        menu->Update(dt);
        devices->audio->Mix(dt);
    }
    void Key(SDL_Scancode key) {
        MenuDevices::PushKey(key, true);
        Step();
        MenuDevices::PushKey(key, false);
        Step();
    }
    void Button(SDL_GamepadButton button) {
        pad->Set(button, true);
        Step();
        pad->Set(button, false);
        Step();
    }
    static void PushWheel(float y) {
        SDL_Event event{};
        event.type = SDL_EVENT_MOUSE_WHEEL;
        event.wheel.y = y;
        ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }
    // Puts the cursor on the row and activates it with Return.
    void Activate(std::size_t row) {
        menu->SelectFrom(static_cast<std::int32_t>(row));
        ASSERT_EQ(menu->Selected(), static_cast<std::int32_t>(row));
        Key(SDL_SCANCODE_RETURN);
    }

    std::string Label(std::size_t row) const { return menu->Rows().at(row)->Label; }
    std::vector<std::string> Labels() const {
        return String::Split(menu->Labels(), '|', StringSplitOptions::TrimEntries);
    }
    std::string SettingsPath() const { return Game::Flow::Settings::PathIn(devices->user.Path()); }
    Game::Flow::Settings SavedSettings() const { return Game::Flow::Settings::Load(SettingsPath()); }
    // The lines of settings.cfg that begin with the prefix, in file order.
    std::vector<std::string> SavedLines(std::string_view prefix) const {
        std::vector<std::string> lines;
        if (!File::Exists(SettingsPath())) {
            return lines;
        }
        for (const std::string& line : File::ReadAllLines(SettingsPath())) {
            if (String::StartsWith(line, prefix)) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    std::unique_ptr<MenuDevices> devices;
    std::shared_ptr<Game::Menu::MenuItems> menu;
    std::unique_ptr<VirtualPad> pad;
};

} // namespace Qor::Tests
