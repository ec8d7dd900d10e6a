// The Dirir-I-raviz page of the statistics screen: five bars that count up one after the other
// to the finished level's statistics, then, with gore on, one spinning head per head shot.

#include "engine/audio/AudioEngine.h"
#include "game/run/GameState.h"
#include "game/hud/Fonts.h"
#include "game/menu/HeadsView.h"
#include "game/menu/ScreenView.h"
#include "game/menu/StatsScreen.h"
#include "game/menu/Ui.h"
#include "game/objects/FrameRounding.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Qor::Game::Menu {
namespace {

constexpr std::int32_t KillsRow = 4;
constexpr std::int32_t HeadsTitleRow = 5;
constexpr std::int32_t HeadsRow = 6;
constexpr float StepWait = 0.5f;
constexpr float MoveRate = 2.0f;
// Marks in Appear for a bar not yet shown and for one counting at the centre; values from 0 to 1
// are the progress of its move to the end place.
constexpr float Hidden = -1.0f;
constexpr float AtCentre = -0.5f;
constexpr float CentreX = 300;
constexpr float StartWidth = 240;
constexpr float EndWidth = 120;
constexpr float BarHeight = 16;
constexpr float TitleY = 28;
constexpr float SubtitleY = 48;
constexpr float HeadsTitleY = 255;
constexpr std::size_t BarColour = 63;

// A bar counts at full size at CentreX and StartY, then shrinks to half size on its way to EndX
// and EndY.
struct Row {
    std::string_view Label;
    float StartY;
    float EndX;
    float EndY;
};
// The order must match Target and Maximum in StartScore and the row numbers tested in CounterText
// and CountUp. From the second row on, each StartY lies 80 or 100 units below the lines already
// settled, which leaves room for the large bar.
constexpr std::array<Row, StatsScreen::RowCount> Rows = {{
    {"ST_SHF", 85, 180, 75},
    {"ST_ACC", 155, 420, 75},
    {"ST_SNF", 155, 180, 125},
    {"ST_ACC", 225, 420, 125},
    {"ST_KILL", 225, 300, 175},
}};

// Hits as a whole percentage of shots, 0 without shots; in 64 bits, since hits x 100 leaves the
// 32-bit range above 21,474,836 hits.
std::int32_t Accuracy(std::int32_t hits, std::int32_t shots) {
    if (shots <= 0) {
        return 0;
    }
    // The division drops the fraction, so 2 hits in 3 shots are 66.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(hits) * 100 / shots);
}

float Round(double value) {
    // Halves go to the even neighbour in the default rounding mode: 92.5 becomes 92 and 93.5
    // becomes 94.
    return static_cast<float>(std::nearbyint(value));
}

std::string Text(const Ui& ui, std::string_view entry) {
    const Formats::ByteVector text = ui.MenuArchive->GetText(entry);
    return {text.begin(), text.end()};
}

} // namespace

// Kills read like "30/40" and accuracies like "66%"; the shot rows leave out their maximum, which
// StartScore sets equal to the target.
std::string StatsScreen::CounterText(std::int32_t row, std::int32_t value, std::int32_t maximum) {
    if (row == KillsRow) {
        return fmt::format("{}/{}", value, maximum);
    }
    if (row == 1 || row == 3) {
        return fmt::format("{}%", value);
    }
    return fmt::format("{}", value);
}

std::int32_t StatsScreen::HeadShots() const {
    return m_state.Stats ? m_state.Stats->HeadShots : 0;
}

void StatsScreen::StartScore() {
    const Scripts::GameStats stats = m_state.Stats ? *m_state.Stats : Scripts::GameStats{};
    Counters& c = m_counters;
    // Clears row, timers and values left from an earlier run before the new targets go in.
    c = Counters{};
    c.Target = {stats.Shots, Accuracy(stats.ShotHits, stats.Shots), stats.SniperShots,
                Accuracy(stats.SniperHits, stats.SniperShots), stats.Kills};
    c.Maximum = {stats.Shots, 100, stats.SniperShots, 100, stats.Enemies};
    c.Appear.fill(Hidden);
    std::string rows;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        rows += fmt::format("{}{}/{}", r == 0 ? "" : ", ", c.Target[r], c.Maximum[r]);
    }
    Qor::Console::WriteLine(fmt::format("Dirir-I-raviz: {}, heads {}", rows, stats.HeadShots));
}

// Advances the page by one frame and returns true once nothing is left to count. Bars that have
// finished counting move first, on their own, while the next row already waits or counts; at speed
// 1 a move takes half a second.
bool StatsScreen::ScoreStep(float dt, float speed) {
    for (float& appear : m_counters.Appear) {
        if (appear >= 0 && appear < 1) {
            appear = m_skip ? 1.0f : std::min(1.0f, appear + MoveRate * speed * dt);
        }
    }
    if (m_counters.RowIndex <= KillsRow) {
        CounterStep(dt, speed);
        return false;
    }
    return HeadsStep(dt, speed);
}

// Takes one row through three states: hidden for half a second, standing at the centre with zero
// for another half, then counting. A skip shortens the waits but not the states, so a row still
// needs one call for each of them.
void StatsScreen::CounterStep(float dt, float speed) {
    Counters& c = m_counters;
    c.StepTimer += dt * speed;
    const bool ready = c.StepTimer >= StepWait || m_skip;
    if (c.StepState == 0 && ready) {
        c.StepTimer = 0;
        c.StepState = 1;
        c.Appear[static_cast<std::size_t>(c.RowIndex)] = AtCentre;
        PlayEffect("SNIPER");
    } else if (c.StepState == 1 && ready) {
        c.StepState = 2;
    } else if (c.StepState == 2) {
        CountUp(dt, speed);
    }
}

// Raises the row's value to its target and, when it gets there, releases the bar to move and hands
// over to the next row.
void StatsScreen::CountUp(float dt, float speed) {
    Counters& c = m_counters;
    const auto r = static_cast<std::size_t>(c.RowIndex);
    const auto target = static_cast<float>(c.Target[r]);
    if (m_skip) {
        c.Value[r] = target;
    } else {
        // Half the target per second, but at least 1 per frame: at 60 frames per second a target
        // of 480 goes up by 4 a frame and takes 2 s, while a target of 60 goes up by 1 and takes 1
        // s. The speed multiplies the step after the rounding.
        const float step = std::max(1.0f, Round(static_cast<double>(dt) * c.Target[r] * 0.5));
        c.Value[r] = std::min(target, c.Value[r] + speed * step);
        if (c.RowIndex == KillsRow) {
            // Started again only when the first effect slot is idle, otherwise the sound would
            // restart on every frame.
            if (!IsPlaying(m_effectSlots[0])) {
                PlayEffect("ALDIE");
            }
        } else {
            if (!IsPlaying(m_loopVoice)) {
                m_loopVoice = PlayNamed("CGUN");
            }
            if ((c.RowIndex == 1 || c.RowIndex == 3) && m_random.Next(8) == 0) {
                PlayEffect(fmt::format("RICO{}", m_random.Next(3) + 1));
            }
        }
    }
    // A target of 0 is reached at the first count, so an empty row does not hold up the page.
    if (!(c.Value[r] < target)) {
        m_ui.GetAudio().Stop(m_loopVoice);
        // From 0 on, ScoreStep moves the bar, beginning with the next call.
        c.Appear[r] = 0;
        ++c.RowIndex;
        c.StepTimer = 0;
        c.StepState = 0;
    }
}

// Shows the title row first and then adds the heads one by one; true means the page is complete.
// The heads already shown keep spinning on each call, also after the last one was added. Without
// gore there is nothing to wait for.
bool StatsScreen::HeadsStep(float dt, float speed) {
    Counters& c = m_counters;
    m_heads->Spin(c.HeadsShown, dt);
    if (!Gore()) {
        return true;
    }
    if (c.RowIndex == HeadsTitleRow) {
        c.StepTimer += dt * speed;
        const bool ready = c.StepTimer >= StepWait || m_skip;
        if (c.StepState == 0 && ready) {
            PlayEffect("SNIPER");
            c.StepTimer = 0;
            c.StepState = 1;
        } else if (c.StepState == 1 && ready) {
            c.RowIndex = HeadsRow;
            // A full timer lets the first head come on the next call; the others follow a second
            // apart at speed 1.
            c.HeadTimer = 1.0f;
        }
        return false;
    }
    const std::int32_t heads = HeadShots();
    if (c.HeadsShown >= heads) {
        return true;
    }
    // A skip adds the remaining heads at once and without their sounds.
    if (m_skip) {
        c.HeadsShown = heads;
        return true;
    }
    c.HeadTimer += dt * speed;
    if (c.HeadTimer < 1) {
        return false;
    }
    c.HeadTimer = 0;
    ++c.HeadsShown;
    PlayEffect(fmt::format("XGHEAD{}", m_random.Next(2) + 1));
    return c.HeadsShown >= heads;
}

void StatsScreen::DrawCentred(const std::string& text, bool big, float y) {
    const Hud::FontView& font = big ? *m_fonts->Big : *m_fonts->Small;
    // Half the width as a whole number keeps the start on a whole unit: a text 101 wide starts at
    // 250.
    m_ui.View->DrawText(font, text, CentreX - static_cast<float>(font.MeasureText(text) >> 1), y, 1.0f, 1.0f);
}

void StatsScreen::DrawScore(bool fadedIn) {
    const ScreenView& view = *m_ui.View;
    const Counters& c = m_counters;
    DrawCentred(Text(m_ui, "ST_SCR"), true, TitleY);
    DrawCentred(Text(m_ui, "ST_DAMP"), false, SubtitleY);
    if (Gore()) {
        m_heads->Draw(c.HeadsShown, HeadShots(),
                      view.ToScreen({0, 0, ScreenView::DefaultWidth, ScreenView::DefaultHeight}));
    }
    // Titles and heads are drawn during the fade as well, the bars only after it.
    if (!fadedIn) {
        return;
    }
    const std::uint8_t* rgb = &m_palette[BarColour * 3];
    const Engine::Render::Colour bar{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f};
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        // The exact comparison holds because Hidden is stored as it is and no step computes a
        // value below 0.
        if (c.Appear[r] == Hidden) {
            continue;
        }
        const Row& row = Rows[r];
        // A bar at the centre has -0.5, which the clamp turns into progress 0. Halfway, the first
        // row has x 240, y 80, width 180 and scale 0.75.
        const float t = std::clamp(c.Appear[r], 0.0f, 1.0f);
        const float l = 1 - t;
        const auto x = static_cast<std::int32_t>(Round(row.EndX * t + CentreX * l));
        const auto y = static_cast<std::int32_t>(Round(row.EndY * t + row.StartY * l));
        const auto w = static_cast<std::int32_t>(Round(EndWidth * t + StartWidth * l));
        // Rounded to steps of 1/256, from 1 at the centre down to 0.5 at the end place.
        const float s = Round(128 * t + 256 * l) / 256;
        const std::string label = Text(m_ui, row.Label);
        const float labelHalf = Round(static_cast<float>(m_fonts->Big->MeasureText(label)) * s * 0.5f);
        view.DrawText(*m_fonts->Big, label, static_cast<float>(x) - labelHalf, static_cast<float>(y), s, 1.0f);
        const std::int32_t left = x - w / 2;
        const float top = Round(s * 18 + static_cast<float>(y));
        const std::int32_t v = Objects::TruncateFrameTime(c.Value[r]);
        const std::int32_t maximum = c.Maximum[r];
        // Guards the division for a level without shots or enemies; the number is still drawn.
        if (maximum > 0 && v > 0) {
            // The filled part of the bar, rounded down: 66 of 100 on a width of 120 is 79.2 and
            // draws 79.
            const double width = std::floor(static_cast<double>(w) * v / maximum);
            view.FillRect({static_cast<float>(left), top, static_cast<float>(width), BarHeight}, bar);
        }
        const std::string number = CounterText(static_cast<std::int32_t>(r), v, maximum);
        const auto numberWidth = static_cast<float>(m_fonts->Small->MeasureText(number));
        view.DrawText(*m_fonts->Small, number, static_cast<float>(left) - numberWidth - 8, top + 14, 1.0f, 1.0f);
    }
    if (c.RowIndex >= HeadsTitleRow && Gore()) {
        DrawCentred(Text(m_ui, "ST_HEAD"), true, HeadsTitleY);
    }
}

} // namespace Qor::Game::Menu
