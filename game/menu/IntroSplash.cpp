/*
 * Shows a picture that fades by palette changes alone: the constructor unpacks the pixels once,
 * and each Draw gives the image a fresh blend of two stored palettes. Update moves through Phases,
 * which name the palettes to blend and the duration. m_finished ends everything; it is set after
 * the last phase, on any press, or at construction when the entry is absent, too short or damaged.
 * Update and Draw then do nothing, so they may still be called.
 */
#include "game/menu/IntroSplash.h"

#include "engine/platform/Input.h"
#include "formats/pictures/Bni.h"
#include "game/menu/MovieFiles.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Qor::Game::Menu {

namespace {

constexpr std::size_t PaletteBytes = 768;
// The entry starts with two palettes of 768 bytes, so the packed pixels begin at byte 1536.
constexpr std::size_t HeaderBytes = 2 * PaletteBytes;
constexpr std::int32_t FullWeight = 256;
constexpr std::uint8_t LastRepeat = 127;
constexpr float MaxWeight = 1 << 20;
constexpr const char* UnpackFailure = "IntroSplash.Unpack";

} // namespace

IntroSplash::IntroSplash(Ui& ui, const Formats::Bni& archive) : m_ui(ui), m_target(ui.GetRenderer()) {
    const std::string entry(MovieFiles::SplashEntry);
    if (!archive.Contains(entry)) {
        m_finished = true;
        return;
    }
    const Formats::ByteVector bytes = archive.GetBytes(entry);
    if (bytes.size() < HeaderBytes) {
        m_finished = true;
        return;
    }
    // Only slots 1 and 2 come from the entry; slot 0 is left as initialised and is the palette the
    // image starts with.
    std::copy_n(bytes.begin(), PaletteBytes, m_palettes[1].begin());
    std::copy_n(bytes.begin() + PaletteBytes, PaletteBytes, m_palettes[2].begin());
    Formats::ByteVector pixels;
    try {
        pixels = Unpack(bytes, HeaderBytes, static_cast<std::size_t>(Width) * Height);
    } catch (const std::out_of_range& error) {
        // A damaged picture leaves the menu without its splash rather than stopping the game.
        Qor::Console::Error().WriteLine(fmt::format("Intro splash not shown: {} ({})", error.what(), entry));
        m_finished = true;
        return;
    }
    m_image = std::make_shared<PalettedImage>(m_target, Width, Height, pixels, m_palettes[0]);
}

IntroSplash::~IntroSplash() = default;

// Expands run-length data: control 0 ends it, 1 to 127 repeats the next byte that often, and 128
// to 255 copies 256 - control bytes as they are. So 3, 7 gives 7, 7, 7, and 254, 10, 11 gives 10,
// 11. Data that ends early leaves the rest of the output at zero, while a run with missing bytes
// throws.
Formats::ByteVector IntroSplash::Unpack(Formats::ByteSpan bytes, std::size_t start, std::size_t length) {
    Formats::ByteVector output(length, 0);
    std::size_t filled = 0;
    std::size_t p = start;
    while (p < bytes.size() && filled < length) {
        const std::uint8_t control = bytes[p];
        if (control == 0) {
            break;
        }
        if (control <= LastRepeat) {
            if (p + 1 >= bytes.size()) {
                throw std::out_of_range(UnpackFailure);
            }
            const std::size_t count = std::min<std::size_t>(control, length - filled);
            std::fill_n(output.begin() + static_cast<std::ptrdiff_t>(filled), count, bytes[p + 1]);
            p += 2;
            // May pass length when the run was cut: with 8 of 10 filled, a control of 5 writes 2
            // bytes and makes this 13, which ends the loop before length - filled is computed
            // again.
            filled += control;
        } else {
            const std::size_t run = FullWeight - control;
            const std::size_t count = std::min(run, length - filled);
            // Checks only the bytes that will be copied, so a last run cut by the output's end may
            // also be incomplete in the input.
            if (p + 1 + count > bytes.size()) {
                throw std::out_of_range(UnpackFailure);
            }
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(p + 1), count,
                        output.begin() + static_cast<std::ptrdiff_t>(filled));
            p += 1 + run;
            filled += count;
        }
    }
    return output;
}

void IntroSplash::Update(const Engine::Platform::Input& input, float dt) {
    if (m_finished) {
        return;
    }
    if (input.AnyPressed()) {
        m_finished = true;
        return;
    }
    m_time += dt;
    if (m_time >= Phases[static_cast<std::size_t>(m_phase)].Duration) {
        // The time left over is dropped, so a long frame advances by one phase at most.
        m_time = 0;
        ++m_phase;
        m_finished = m_phase >= static_cast<std::int32_t>(Phases.size());
    }
}

IntroSplash::Palette IntroSplash::CurrentPalette() const {
    // After the last phase m_phase equals the number of phases, so the index is capped at the last
    // entry.
    const Phase& phase = Phases[static_cast<std::size_t>(std::min<std::int32_t>(m_phase, Phases.size() - 1))];
    const float t = m_time / phase.Duration;
    return BlendPalette(m_palettes[static_cast<std::size_t>(phase.From)], m_palettes[static_cast<std::size_t>(phase.To)],
                        t < 0 ? 0.0f : std::min(t, 1.0f));
}

void IntroSplash::Draw() {
    if (m_finished || !m_image) {
        return;
    }
    m_image->SetPalette(CurrentPalette());
    m_image->Draw(*m_ui.View, {0, 0});
}

IntroSplash::Palette IntroSplash::BlendPalette(const Palette& from, const Palette& to, float t) {
    // t is not clamped; the weight is only kept where the byte sums cannot overflow (not-a-number
    // weighs 0).
    const float rounded = std::nearbyint(t * static_cast<float>(FullWeight));
    // The limit of 2^20 keeps each product near 2^28, well within 32 bits, even for a t far
    // outside 0 to 1.
    const std::int32_t weight =
        std::isnan(rounded) ? 0 : static_cast<std::int32_t>(std::clamp(rounded, -MaxWeight, MaxWeight));
    Palette blended;
    for (std::size_t i = 0; i < blended.size(); ++i) {
        // Weights are out of 256 so that the shift divides exactly: t = 1 returns the target
        // unchanged, and t = 0.5 between 100 and 200 gives (12800 + 25600) >> 8 = 150.
        blended[i] = static_cast<std::uint8_t>((from[i] * (FullWeight - weight) + to[i] * weight) >> 8);
    }
    return blended;
}

} // namespace Qor::Game::Menu
