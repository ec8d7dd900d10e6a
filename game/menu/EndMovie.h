#pragma once
// The screen that ends the game: the FLC movie "MISC/FLIC/QOREND.FLC" with sound cues from
// "MISC/FINISH.BNI" at fixed pictures and a white flash over pictures 210 to 260, then the MVE
// movie "MISC/FLIC/QORBZK.MVE" with its own sound and neither cues nor flash. Back skips the rest;
// when both are over (or missing) the screen returns to the main menu.

#include "game/run/IScreen.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Qor::Formats {
class Bni;
}

namespace Qor::Game::Menu {

class FramePresenter;
class Ui;
class VideoPlayer;

class EndMovie final : public Flow::IScreen {
public:
    // The first movie's picture numbers at which its cue sounds start.
    static const std::map<std::int32_t, std::string_view>& Cues();
    // The white-flash level of a picture of the first movie: 0 outside 210 to 260, rising to 1 at
    // 233 and falling back to 0 at 260, in steps of 1/255.
    static float Whiteness(std::int32_t frame);

    // Reads the cue sounds when their archive exists and starts the first movie, whose first
    // picture (and cue) comes at once; without it the second movie starts at once.
    EndMovie(Ui& ui, FramePresenter& presenter);
    ~EndMovie() override;

    // One frame: Back ends the screen; the movie advances and is drawn and presented. Returns 2
    // once both movies are over or skipped.
    std::int32_t Update(float step, const std::string* capture) override;
    std::vector<std::string> Describe() override;
    bool IsTextEntryActive() override { return false; }
    // Closes the movie and silences every voice, the cue sounds included.
    void Leave() override;

    // The first movie's frame callback: its cue, its flash and the hold at picture 233.
    void OnFrame(std::int32_t frame);
    // Starts the cue sound of that name ("DOGSHIP" loops) and remembers its voice.
    void PlayCue(const std::string& name);
    // Ends the first movie's sounds and starts the second movie.
    void PlayMovie();

    const VideoPlayer& Video() const { return *m_video; }
    // The voice last started for each cue name.
    const std::unordered_map<std::string, std::int32_t>& Voices() const { return m_voices; }
    std::int32_t Result() const { return m_result; }

private:
    Ui& m_ui;
    std::shared_ptr<VideoPlayer> m_video;
    std::shared_ptr<Formats::Bni> m_finish;
    std::unordered_map<std::string, std::int32_t> m_voices;
    std::int32_t m_result = 0;
    FramePresenter& m_presenter;
};

} // namespace Qor::Game::Menu
