/*
 * Asks whether to save, takes a typed name and writes the given saved game under it. Each frame
 * advances two clocks, one for the cursor's blink and one for the selected row's growth, and then
 * goes to either the question or the name entry, as m_typing says. That flag goes from 0 to 1 and
 * not back. Both paths end by setting m_done, after which updates do nothing; m_saved is set as
 * well when the write succeeded, so the owner can tell a save from a refusal.
 */
#include "game/menu/SavePrompt.h"

#include "engine/platform/Input.h"
#include "game/hud/Fonts.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/objects/FrameRounding.h"
#include "runtime/core/Console.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::MenuKey;

constexpr std::int32_t InLevelSave = Flow::SaveGame::InLevel;
constexpr std::int32_t LeftButton = 0;
constexpr float CanvasWidth = ScreenView::DefaultWidth;
// The answers' bands: row 0 from y 149 to 185, row 1 from 185 to 221.
constexpr float FirstBandTop = 149;
constexpr float RowHeight = 36;
constexpr float RowBaseline = 175;
constexpr float TitleY = 31;
constexpr float NameY = 200;
constexpr float NameLeft = 202;
constexpr float CellWidth = 28;
constexpr std::int32_t CursorBit = 8;

// Takes the character as an unsigned byte, so the bytes of a multi-byte UTF-8 character, all above
// 127, match no range and are dropped.
bool IsNameCharacter(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}

} // namespace

// The initialisers depend on the order of the member declarations: m_typing reads m_save after the
// move, and m_cursor reads the length of the name already cut. Moving those members in the class
// would break this.
SavePrompt::SavePrompt(Ui& ui, std::shared_ptr<Fonts> fonts, Flow::SaveGames saves, Flow::SaveGame save,
                       std::string_view defaultName)
    : m_ui(ui),
      m_fonts(std::move(fonts)),
      m_saves(std::move(saves)),
      m_save(std::move(save)),
      m_typing(m_save.Type == InLevelSave ? 1 : 0),
      m_name(defaultName.substr(0, MaxNameLength)),
      m_cursor(static_cast<std::int32_t>(m_name.size())) {}

void SavePrompt::Update(Engine::Platform::Input& input, float dt) {
    if (m_done) {
        return;
    }
    m_failure.Update(dt);
    const float ticks = TicksPerSecond * dt;
    m_blink += ticks;
    // The cap is reached after 5 ticks, a sixth of a second at 30 ticks per second.
    m_grow = std::min(FullGrowth, m_grow + ticks);
    if (m_typing) {
        UpdateTyping(input);
    } else {
        UpdateChoice(input);
    }
}

void SavePrompt::UpdateChoice(const Engine::Platform::Input& input) {
    const bool clicked = input.PointerClicks.count(LeftButton) != 0;
    if (input.PointerMoved || clicked) {
        // Rounds down rather than towards zero, so a pointer above the rows is not taken for row
        // 0: y 140 gives -0.25 and band -1, while y 190 gives 1.14 and band 1.
        float band = std::floor((m_ui.View->WindowToVirtual(input).Y - FirstBandTop) / RowHeight);
        if (std::isnan(band)) {
            band = 0;
        }
        // Only a change of row selects, otherwise each pointer move within a row would restart its
        // growth.
        if ((band == 0 || band == 1) && static_cast<std::int32_t>(band) != m_row) {
            SelectRow(static_cast<std::int32_t>(band));
        }
    }
    if (input.WasMenuKeyPressed(MenuKey::Up) || input.WasMenuKeyPressed(MenuKey::Down)) {
        // With two rows both directions come to the same swap.
        SelectRow(1 - m_row);
    }
    // The pointer has already selected its band above, so a click on an answer chooses that
    // answer; a click outside the bands chooses the row selected before.
    if (input.WasMenuKeyPressed(MenuKey::Accept) || clicked) {
        Choose();
    } else if (input.WasMenuKeyPressed(MenuKey::Back)) {
        m_done = true;
    }
}

void SavePrompt::SelectRow(std::int32_t row) {
    m_row = row;
    m_grow = 0;
}

void SavePrompt::Choose() {
    // Row 0 goes on to the name entry, where this frame's typed text is not read any more; row 1
    // ends the prompt with m_saved still false.
    if (m_row == 0) {
        m_typing = 1;
    } else {
        m_done = true;
    }
}

void SavePrompt::UpdateTyping(const Engine::Platform::Input& input) {
    if (input.WasMenuKeyPressed(MenuKey::Back)) {
        m_done = true;
        return;
    }
    // A space bar bound to Accept types a space in the same frame: that Accept is not meant.
    if (input.WasMenuKeyPressed(MenuKey::Accept) && input.TypedText.find(' ') == std::string::npos) {
        Save();
        return;
    }
    // Stays valid for the cursor keys and the Delete test, since the name changes only after them.
    const auto length = static_cast<std::int32_t>(m_name.size());
    if (input.WasMenuKeyPressed(MenuKey::Left)) {
        m_cursor = std::max(m_cursor - 1, 0);
    }
    if (input.WasMenuKeyPressed(MenuKey::Right)) {
        m_cursor = std::min(m_cursor + 1, length);
    }
    if (input.WasMenuKeyPressed(MenuKey::Home)) {
        m_cursor = 0;
    }
    if (input.WasMenuKeyPressed(MenuKey::End)) {
        m_cursor = length;
    }
    if (input.WasMenuKeyPressed(MenuKey::Delete) && m_cursor < length) {
        m_name.erase(static_cast<std::size_t>(m_cursor), 1);
    }
    for (const char c : String::ToUpperInvariant(input.TypedText)) {
        TypeChar(static_cast<std::uint8_t>(c));
    }
}

// Keeps the cursor between 0 and the name's length. With "QOR1" and the cursor at 1, an X gives
// "QXR1" and cursor 2. At cursor 8 further characters are dropped, but after moving left in a full
// name they still overwrite.
void SavePrompt::TypeChar(std::uint8_t c) {
    const auto cursor = static_cast<std::size_t>(m_cursor);
    // Backspace comes in with the typed text, not as a menu key, so it keeps its order among the
    // letters of one frame.
    if (c == Backspace) {
        if (cursor >= 1) {
            m_name.erase(cursor - 1, 1);
            --m_cursor;
        }
        return;
    }
    if (cursor >= MaxNameLength || !IsNameCharacter(c)) {
        return;
    }
    // The character under the cursor is replaced; at the end one is appended.
    if (cursor < m_name.size()) {
        m_name[cursor] = static_cast<char>(c);
    } else {
        m_name.push_back(static_cast<char>(c));
    }
    ++m_cursor;
}

void SavePrompt::Save() {
    // An empty name is ignored without a message and the entry goes on.
    if (m_name.empty()) {
        return;
    }
    // TryWrite gives back the reason of a failure; no value means the game was written.
    if (const std::optional<std::string> failure = m_saves.TryWrite(m_name, m_save)) {
        // The prompt stays in the name entry, so the player can try another name or leave; the line
        // says why, on the prompt and in the log.
        const std::string line = fmt::format("Saved game {} not written: {}", m_name, *failure);
        Console::WriteLine(line);
        m_failure.Show(line);
        return;
    }
    Console::WriteLine(fmt::format("Saved game {}: level {}", m_name, m_save.Level));
    m_done = true;
    m_saved = true;
}

// Bit 3 makes the cursor alternate every 8 ticks, about 0.27 s: hidden for 0 to 7, shown for 8 to
// 15, hidden again from 16.
bool SavePrompt::CursorShown(float blink) {
    return (Objects::TruncateFrameTime(blink) & CursorBit) != 0;
}

float SavePrompt::RowScaleOf(std::int32_t row) const {
    // Linear in the growth clock: after 2 of 5 ticks the scale is 0.65 + 2 x 0.35 / 5 = 0.79.
    return row == m_row ? RowScale + m_grow * (GrownScale - RowScale) / FullGrowth : RowScale;
}

std::string SavePrompt::Text(std::string_view entry) const {
    const Formats::ByteVector text = m_ui.MenuArchive->GetText(entry);
    return {text.begin(), text.end()};
}

float SavePrompt::Width(std::string_view text) const {
    return static_cast<float>(m_fonts->Big->MeasureText(text));
}

void SavePrompt::Draw() {
    m_ui.View->FillScreen({0, 0, 0, 1});
    if (m_typing) {
        DrawNameEntry();
    } else {
        // Row -1 puts the question one row height above the answers, at baseline 139, with the
        // answers at 175 and 211.
        DrawRow("SV_ASK", -1, RowScale);
        DrawRow("ABORT2", 0, RowScaleOf(0));
        DrawRow("ABORT3", 1, RowScaleOf(1));
    }
    m_failure.Draw(*m_ui.View, *m_fonts->Small);
}

void SavePrompt::DrawNameEntry() {
    const ScreenView& view = *m_ui.View;
    const Hud::FontView& font = *m_fonts->Big;
    const std::string title = Text("SV_TITLE");
    view.DrawText(font, title, (CanvasWidth - Width(title)) * 0.5f, TitleY, 1.0f, 1.0f);
    for (std::size_t i = 0; i < m_name.size(); ++i) {
        const std::string_view character = std::string_view(m_name).substr(i, 1);
        // Each character is centred on its own cell, so the cells stay put whatever the glyph
        // widths: character 2 is centred on 2 x 28 + 202 = 258.
        view.DrawText(font, character, CellWidth * static_cast<float>(i) + NameLeft - Width(character) * 0.5f, NameY,
                      1.0f, 1.0f);
    }
    if (CursorShown(m_blink)) {
        view.DrawText(font, "_", CellWidth * static_cast<float>(m_cursor) + NameLeft - Width("_") * 0.5f, NameY, 1.0f,
                      1.0f);
    }
}

void SavePrompt::DrawRow(std::string_view entry, std::int32_t row, float scale) {
    const std::string text = Text(entry);
    // The width is scaled before centring, so a row grows evenly to both sides: 200 wide at 0.65
    // starts at 235.
    m_ui.View->DrawText(*m_fonts->Big, text, (CanvasWidth - Width(text) * scale) * 0.5f,
                        RowHeight * static_cast<float>(row) + RowBaseline, scale, 1.0f);
}

} // namespace Qor::Game::Menu
