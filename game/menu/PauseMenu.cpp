/*
 * Builds a pause page from the rows of a row engine, whose buttons call back into this class, and
 * reports the outcome through a stored result. Opening builds the main page, each frame then fits
 * the canvas, takes input, dims and draws, and closing empties the rows. A button either closes
 * the menu, opens the options or sets the result, which the frame hands out at its end. The option
 * pages replace the rows and come back by building the main page anew.
 */
#include "game/menu/PauseMenu.h"

#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Colour.h"
#include "game/hud/Fonts.h"
#include "game/menu/MenuItems.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <cmath>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::Action;
using Engine::Platform::MenuKey;

constexpr float PushGain = 0.5f;
// The host's picture keeps 0.4 of its brightness behind the menu.
constexpr Engine::Render::Colour Dimming{0, 0, 0, 0.6f};
constexpr float HintBaseline = 345;

} // namespace

PauseMenu::PauseMenu(Ui& ui, std::optional<QuickSaveHooks> hooks) : m_ui(ui), m_hooks(std::move(hooks)) {
    Level::RendererTarget target(ui.GetRenderer());
    m_fonts = std::make_shared<Fonts>(target, *ui.MenuArchive, nullptr, ui.ModImages());
    m_rows = std::make_shared<MenuItems>(ui, m_fonts, PushGain);
}

PauseMenu::~PauseMenu() = default;

void PauseMenu::Open() {
    m_open = true;
    ShowMain();
}

PauseResult PauseMenu::Update(float dt) {
    m_ui.View->Fit();
    // On the option pages the row engine runs the page's own back action instead.
    if (m_ui.GetInput().WasMenuKeyPressed(MenuKey::Back) && !m_rows->BackAction) {
        // Returning here leaves out the dimming, so the host's picture is at full brightness again
        // in this same frame.
        Close();
        return m_result;
    }
    m_rows->Update(dt);
    // Queued before the rows and the hint, so it darkens what the host drew and not the menu
    // itself.
    m_ui.View->FillScreen(Dimming);
    m_rows->Draw();
    DrawQuickHint();
    return m_result;
}

void PauseMenu::Close() {
    m_rows->Reset();
    m_open = false;
}

void PauseMenu::ShowMain() {
    m_rows->Reset();
    // Cleared here because this is also the way back from the options; the hint line shows again
    // from then on.
    m_optionsOpen = false;
    m_rows->AddButton("Resume", [this] { Close(); });
    if (m_hooks) {
        AddQuick();
    }
    m_rows->AddButton("Options", [this] {
        m_optionsOpen = true;
        m_rows->ShowOptions([this] { ShowMain(); });
    });
    m_rows->AddButton("Main menu", [this] { m_result = PauseResult::MainMenu; });
    m_rows->AddButton("Quit", [this] { m_result = PauseResult::Quit; });
    m_rows->LogPage();
    Console::WriteLine(fmt::format("Hint: {}", QuickHintText(m_ui.GetInput())));
}

void PauseMenu::AddQuick() {
    m_rows->AddButton("Quick save", [this] {
        Close();
        m_hooks->Save();
    });
    // Asked each time the page is built, so a quick save made here enables loading next time.
    if (m_hooks->Exists()) {
        m_rows->AddButton("Quick load", [this] {
            Close();
            m_hooks->Load();
        });
    } else {
        // A text row without an action keeps the place of the button while there is nothing to
        // load.
        m_rows->AddText("Quick load");
    }
}

std::string PauseMenu::QuickHintText(const Engine::Platform::Input& input) {
    return fmt::format("Quick save: {}   Quick load: {}", input.KeyNamesFor(Action::QuickSave),
                       input.KeyNamesFor(Action::QuickLoad));
}

void PauseMenu::DrawQuickHint() const {
    if (m_optionsOpen || m_ui.GetWindow().HasTouchControls()) {
        return;
    }
    const std::string text = QuickHintText(m_ui.GetInput());
    const Hud::FontView& font = *m_fonts->Small;
    // Rounded to a whole virtual unit: a text 181 wide starts at 209.5, which becomes 210.
    const float x = std::round((ScreenView::DefaultWidth - static_cast<float>(font.MeasureText(text))) * 0.5f);
    m_ui.View->DrawText(font, text, x, HintBaseline, 1.0f, 1.0f);
}

} // namespace Qor::Game::Menu
