/*
 * Cycles the movie player's image through the movie's last picture and a list of GIF slides. Index
 * 0 stands for the movie picture and index k for the slide at k - 1. Starting keeps the picture
 * and loads the slides, and updates then add up time until the current picture's wait is over.
 */
#include "game/menu/Slideshow.h"

#include "formats/data/QorData.h"
#include "formats/media/Gif.h"
#include "game/menu/MovieFiles.h"
#include "game/menu/Ui.h"
#include "runtime/core/Console.h"
#include "runtime/io/File.h"

#include <fmt/format.h>

#include <exception>

namespace Qor::Game::Menu {

Slideshow::Slideshow(Ui& ui, VideoPlayer& player) : m_ui(ui), m_player(player) {}

Slideshow::~Slideshow() = default;

void Slideshow::Start() {
    // Copied before any slide is shown, as the slides go into the same player.
    m_kept = m_player.Kept();
    m_running = true;
    m_timer = 0;
    if (m_slides.empty()) {
        LoadSlides();
    }
}

void Slideshow::LoadSlides() {
    for (std::int32_t number = 1;; ++number) {
        const std::string name = fmt::format(fmt::runtime(MovieFiles::Slide), number);
        const std::string path = m_ui.Data->GetPath(name);
        if (!Qor::File::Exists(path)) {
            return;
        }
        std::shared_ptr<Formats::Gif> slide;
        try {
            slide = Formats::Gif::Open(path);
        } catch (const std::exception& error) {
            // The slide stays null after this and ends the list below, so the numbering has no
            // gaps.
            Qor::Console::Error().WriteLine(fmt::format("Slide {} not shown: {}", name, error.what()));
        }
        if (!slide) {
            return;
        }
        m_slides.push_back(std::move(slide));
    }
}

void Slideshow::Update(float dt) {
    if (!m_running || m_slides.empty()) {
        return;
    }
    m_timer += dt;
    if (m_timer >= Wait()) {
        Next();
    }
}

float Slideshow::Wait() const {
    if (m_index == 0) {
        return MovieSeconds;
    }
    return m_index == 1 ? FirstSlideSeconds : SlideSeconds;
}

void Slideshow::Next() {
    // Time beyond the wait is dropped, so one long frame moves on by one picture at most.
    m_timer = 0;
    // The extra place is the movie picture: three slides give 0, 1, 2, 3 and 0 again.
    m_index = (m_index + 1) % static_cast<std::int32_t>(m_slides.size() + 1);
    if (m_index >= 1) {
        const Formats::Gif& slide = *m_slides[static_cast<std::size_t>(m_index - 1)];
        m_player.ShowFrame(slide.Width(), slide.Height(), slide.Pixels(), slide.PaletteRgb());
    } else if (m_kept) {
        m_player.ShowFrame(m_kept->Width, m_kept->Height, m_kept->Pixels, m_kept->Palette);
    }
}

void Slideshow::Skip() {
    m_timer = m_index == 1 ? FirstSlideSeconds : 0;
}

} // namespace Qor::Game::Menu
