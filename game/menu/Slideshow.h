#pragma once
// The pictures the main menu cycles through once its movie has ended: the movie's last picture,
// then the slides "MISC/QORS_001.GIF", "MISC/QORS_002.GIF", ... up to the first missing or
// unreadable number, shown in the movie player's image. The movie's picture stays 5 s, the first
// slide 4 s and every later one 2 s.

#include "game/menu/VideoPlayer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Qor::Formats {
class Gif;
}

namespace Qor::Game::Menu {

class Ui;

class Slideshow {
public:
    static constexpr float MovieSeconds = 5.0f;
    static constexpr float FirstSlideSeconds = 4.0f;
    static constexpr float SlideSeconds = 2.0f;

    Slideshow(Ui& ui, VideoPlayer& player);
    ~Slideshow();
    Slideshow(const Slideshow&) = delete;
    Slideshow& operator=(const Slideshow&) = delete;

    // Takes the player's last picture and starts cycling; reads the slides when none is loaded.
    void Start();
    // Counts the time on the current picture and moves on when its wait is over.
    void Update(float dt);
    // The next picture: a slide, or the kept movie picture after the last slide.
    void Next();
    // On the first slide, ends it on the next Update; elsewhere starts the current wait again.
    void Skip();

    // 0 for the movie's picture, k >= 1 for slide k.
    std::int32_t Index() const { return m_index; }
    std::size_t SlideCount() const { return m_slides.size(); }
    bool Running() const { return m_running; }

private:
    void LoadSlides();
    float Wait() const;

    Ui& m_ui;
    VideoPlayer& m_player;
    std::vector<std::shared_ptr<Formats::Gif>> m_slides;
    std::optional<MoviePicture> m_kept;
    float m_timer = 0;
    bool m_running = false;
    std::int32_t m_index = 0;
};

} // namespace Qor::Game::Menu
