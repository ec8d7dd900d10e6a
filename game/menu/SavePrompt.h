#pragma once
// The save-name prompt over the whole menu canvas on black: first the question whether to save
// (unless it starts in the name entry, as a save in the level does), then the name of at most 8
// capitals, digits, "_" and "$", under which the given saved game is written into the saves
// folder; a save that fails is said on the prompt for a few seconds and the prompt stays open. Its
// owner updates and draws it once per frame and drops it once it is done.

#include "game/menu/TimedLine.h"
#include "game/run/SaveGame.h"
#include "game/run/SaveGames.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game::Menu {

class Fonts;
class Ui;

class SavePrompt {
public:
    static constexpr std::size_t MaxNameLength = 8;
    // Ticks of the blink clock and of the growth per second.
    static constexpr float TicksPerSecond = 30.0f;
    static constexpr float FullGrowth = 5.0f;
    static constexpr float RowScale = 0.65f;
    static constexpr float GrownScale = 1.0f;
    static constexpr std::uint8_t Backspace = 8;

    // A save of type 1003 (in the level) starts in the name entry, the others with the question.
    // The name starts as the first 8 bytes of the default name, with the cursor after them.
    SavePrompt(Ui& ui, std::shared_ptr<Fonts> fonts, Flow::SaveGames saves, Flow::SaveGame save,
               std::string_view defaultName);

    // One frame of input: the blink and growth clocks advance by dt seconds, then the question or
    // the name entry reads the frame's keys, pointer and typed text.
    void Update(Engine::Platform::Input& input, float dt);
    // The prompt through the menu services' canvas; the canvas must have been fitted this frame.
    void Draw();

    bool IsDone() const { return m_done; }
    bool IsSaved() const { return m_saved; }
    bool IsTyping() const { return m_typing != 0; }
    const std::string& Name() const { return m_name; }
    std::int32_t Row() const { return m_row; }
    std::int32_t Cursor() const { return m_cursor; }
    float Grow() const { return m_grow; }
    // Whether the name entry shows its "_" cursor at this blink clock (30 ticks per second):
    // while bit 3 of the clock's whole part is set.
    static bool CursorShown(float blink);
    // The scale of an answer row: growing from 0.65 to 1.0 while selected.
    float RowScaleOf(std::int32_t row) const;
    // The line of a save that failed, shown under the prompt for a few seconds.
    const TimedLine& FailureLine() const { return m_failure; }

private:
    void UpdateChoice(const Engine::Platform::Input& input);
    void UpdateTyping(const Engine::Platform::Input& input);
    void SelectRow(std::int32_t row);
    void Choose();
    void TypeChar(std::uint8_t c);
    void Save();
    void DrawNameEntry();
    void DrawRow(std::string_view entry, std::int32_t row, float scale);
    // The text entry of the menu archive, empty when missing.
    std::string Text(std::string_view entry) const;
    float Width(std::string_view text) const;

    Ui& m_ui;
    std::shared_ptr<Fonts> m_fonts;
    Flow::SaveGames m_saves;
    Flow::SaveGame m_save;
    std::int32_t m_typing = 0;
    std::int32_t m_row = 0;
    float m_grow = 0;
    std::string m_name;
    std::int32_t m_cursor = 0;
    float m_blink = 0;
    bool m_done = false;
    bool m_saved = false;
    TimedLine m_failure;
};

} // namespace Qor::Game::Menu
