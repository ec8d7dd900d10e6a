#pragma once
// The title picture shown before the main menu's rows: one 600 x 360 picture whose palette fades
// in from black to a first palette, holds, cross-fades to a second palette, holds and fades out
// to black, 10 s in all; a key or button press ends it at once. The picture and both palettes
// come from the entry "INTRO1A" of the menu archive: 768 bytes of each palette, then the picture's
// indices packed in runs. Only the palette changes while it runs.

#include "game/menu/PalettedImage.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Bytes.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Qor::Formats {
class Bni;
}
namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game::Menu {

class Ui;

class IntroSplash {
public:
    using Palette = std::array<std::uint8_t, 768>;

    // One phase: its length and the palettes (0 black, 1 first, 2 second) it fades between.
    struct Phase {
        float Duration;
        std::int32_t From;
        std::int32_t To;
    };
    static constexpr std::array<Phase, 5> Phases{{{1.0f, 0, 1}, {3.0f, 1, 1}, {2.0f, 1, 2}, {3.0f, 2, 2}, {1.0f, 2, 0}}};
    static constexpr std::int32_t Width = 600;
    static constexpr std::int32_t Height = 360;

    // Builds the picture from the archive's entry; finished from the start when the entry is
    // missing, shorter than both palettes or its packed picture is damaged (with one line).
    IntroSplash(Ui& ui, const Formats::Bni& archive);
    ~IntroSplash();
    IntroSplash(const IntroSplash&) = delete;
    IntroSplash& operator=(const IntroSplash&) = delete;

    // A press ends the splash; otherwise dt counts towards the current phase, and at most one
    // phase ends per frame (the rest of dt is dropped).
    void Update(const Engine::Platform::Input& input, float dt);
    // The picture at the canvas origin with the palette of the moment; nothing once finished.
    void Draw();

    bool Finished() const { return m_finished; }
    std::int32_t CurrentPhase() const { return m_phase; }
    float Time() const { return m_time; }
    const std::shared_ptr<PalettedImage>& Image() const { return m_image; }
    // The palette that Draw shows at this moment.
    Palette CurrentPalette() const;

    // The length bytes packed from the start position: control byte 0 ends the data, 1 to 127
    // repeat the next byte that many times, 128 to 255 copy the next 256 - c bytes. Output past
    // the length is dropped and output never reached stays 0; a run past the span's end throws
    // std::out_of_range "IntroSplash.Unpack".
    static Formats::ByteVector Unpack(Formats::ByteSpan bytes, std::size_t start, std::size_t length);
    // (from x (256 - w) + to x w) >> 8 per byte, w the nearest integer to t x 256 (ties to even).
    static Palette BlendPalette(const Palette& from, const Palette& to, float t);

private:
    Ui& m_ui;
    // The renderer that the image is made on; it outlives it.
    Level::RendererTarget m_target;
    std::array<Palette, 3> m_palettes{};
    std::shared_ptr<PalettedImage> m_image;
    std::int32_t m_phase = 0;
    float m_time = 0;
    bool m_finished = false;
};

} // namespace Qor::Game::Menu
