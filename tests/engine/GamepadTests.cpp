/*
 * Checks how sticks, motion sensors and gamepads turn into look movement, held actions and menu
 * keys. The first tests call the look functions and the sensor handler directly. The pad test
 * attaches a virtual joystick, so that real SDL events run through Gamepads into Input. There,
 * Pump delivers the events first and Update then applies the stick position.
 */
#include "engine/platform/Gamepads.h"
#include "engine/platform/Input.h"
#include "engine/platform/MotionSensor.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

namespace Qor::Engine::Platform {
namespace {

TEST(StickLookTests, DeadZoneAndCurve) {
    LookDelta none = StickLook(0.1f, 0.1f, 1.0f / 60);
    EXPECT_EQ(none.X, 0);
    EXPECT_EQ(none.Y, 0);
    // The edge of the dead zone gives zero, so the look speed grows from nothing instead of
    // jumping.
    LookDelta edge = StickLook(0.15f, 0, 1.0f / 60);
    EXPECT_FLOAT_EQ(edge.X, 0);
    LookDelta full = StickLook(1, 0, 1.0f / 60);
    // Full deflection turns 180 a second, which is 3 in a sixtieth.
    EXPECT_FLOAT_EQ(full.X, 3);
    Input input;
    input.AddStickLook(full.X, full.Y);
    // Input keeps look movement in steps of 0.15, so 3 becomes 3 / 0.15 = 20.
    EXPECT_FLOAT_EQ(input.LookX, 20);
    LookDelta down = StickLook(0, 2, 0.1f);
    EXPECT_FLOAT_EQ(down.Y, 12);
}

TEST(StickLookTests, GyroDeadZoneAndFlip) {
    // The large rate on the third axis must not lift the two small ones out of the dead zone.
    LookDelta small = GyroLook(0.01f, 0.01f, 5, 0.1f, false);
    EXPECT_EQ(small.X, 0);
    EXPECT_EQ(small.Y, 0);
    LookDelta normal = GyroLook(1, 1, 0, 0.1f, false);
    LookDelta flipped = GyroLook(1, 1, 0, 0.1f, true);
    // Rates are in radians per second: 1 for 0.1 s is 0.1 radians, about 5.73 degrees. X takes the
    // opposite sign.
    EXPECT_FLOAT_EQ(normal.X, -0.1f * 180 / 3.1415927f);
    EXPECT_FLOAT_EQ(normal.Y, 0.1f * 180 / 3.1415927f);
    EXPECT_FLOAT_EQ(flipped.X, -normal.X);
    EXPECT_FLOAT_EQ(flipped.Y, -normal.Y);
}

TEST(StickLookTests, SensorEventsWithoutSensorAreSwallowed) {
    MotionSensor sensor;
    Input input;
    SDL_Event event{};
    event.type = SDL_EVENT_SENSOR_UPDATE;
    // The event counts as handled even with no sensor open, while the key event below is left for
    // other handlers.
    EXPECT_TRUE(sensor.HandleEvent(event, input, true, {}));
    event.type = SDL_EVENT_KEY_DOWN;
    EXPECT_FALSE(sensor.HandleEvent(event, input, true, {}));
    EXPECT_FLOAT_EQ(input.LookX, 0);
}

// A virtual pad through SDL's joystick layer: plugged in, held, unplugged.
class VirtualPadTest : public testing::Test {
protected:
    void SetUp() override {
        // Must be set before SDL_Init, which reads it when the joystick drivers start.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        // Clears the description and fills in its version, so the fields have to be set after it.
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "test pad";
        m_id = SDL_AttachVirtualJoystick(&desc);
        ASSERT_NE(m_id, 0u) << SDL_GetError();
        m_joystick = SDL_OpenJoystick(m_id);
        ASSERT_TRUE(m_joystick);
    }
    void TearDown() override {
        // The test closes the joystick itself and sets it to null; otherwise it is closed here,
        // before SDL_Quit.
        if (m_joystick) {
            SDL_CloseJoystick(m_joystick);
        }
        SDL_Quit();
    }

    void Pump(Gamepads& pads, Input& input) {
        // Turns the state set on the virtual joystick into events for the loop below.
        SDL_UpdateJoysticks();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            pads.HandleEvent(event, input);
        }
    }

    SDL_JoystickID m_id = 0;
    SDL_Joystick* m_joystick = nullptr;
};

TEST_F(VirtualPadTest, UnpluggingReleasesHeldButtonsAndSticks) {
    Gamepads pads;
    Input input;
    // Delivers the event for the attached pad, on which Gamepads opens it.
    Pump(pads, input);
    ASSERT_EQ(pads.OpenCount(), 1u);
    SDL_SetJoystickVirtualButton(m_joystick, SDL_GAMEPAD_BUTTON_SOUTH, true);
    SDL_SetJoystickVirtualButton(m_joystick, SDL_GAMEPAD_BUTTON_GUIDE, true);
    SDL_SetJoystickVirtualAxis(m_joystick, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767);
    // Negative Y is the stick pushed forward, which counts both as walking and as the menu's up
    // key.
    SDL_SetJoystickVirtualAxis(m_joystick, SDL_GAMEPAD_AXIS_LEFTY, -32767);
    Pump(pads, input);
    pads.Update(input);
    EXPECT_TRUE(input.IsDown(Action::Jump));
    EXPECT_TRUE(input.IsDown(Action::Fire));
    EXPECT_TRUE(input.IsDown(Action::Forward));
    EXPECT_TRUE(input.WasMenuKeyPressed(MenuKey::Up));
    EXPECT_EQ(input.PadButtonsHeld.size(), 2u) << "A and RT; the Guide button does nothing";

    SDL_CloseJoystick(m_joystick);
    m_joystick = nullptr;
    ASSERT_TRUE(SDL_DetachVirtualJoystick(m_id));
    Pump(pads, input);
    EXPECT_EQ(pads.OpenCount(), 0u);
    // Checked before the next Update: handling the removal event must itself release the buttons
    // and the trigger.
    EXPECT_FALSE(input.IsDown(Action::Jump));
    EXPECT_FALSE(input.IsDown(Action::Fire));
    EXPECT_TRUE(input.PadButtonsHeld.empty());
    // The stick pushed forward at the unplug must not keep the player walking: with no pad left,
    // no later Update releases it.
    pads.Update(input);
    EXPECT_FALSE(input.IsDown(Action::Forward));
    EXPECT_TRUE(input.MenuKeysHeldByPad.empty());
    EXPECT_EQ(pads.LeftY, 0);
    EXPECT_EQ(pads.RightX, 0);
}

} // namespace
} // namespace Qor::Engine::Platform
