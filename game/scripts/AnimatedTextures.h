#pragma once
// The current frame of every (arena, texture) pair that a level script has set or advanced. A
// pair never touched shows frame 0. The level view asks for the frame of each animated item every
// time it draws, so a change shows on the next frame.

#include "runtime/text/Dictionary.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace Qor::Game::Scripts {

class AnimatedTextures {
public:
    // How SetFrame reads its value.
    static constexpr std::int32_t SelectFrame = 0;  // the value is a frame number counted from 1
    static constexpr std::int32_t AdvanceByRate = 1; // value frames per second, times the factor
    static constexpr std::int32_t AdvanceBy = 2;     // value frames

    // (arena name, texture name): the frame count of that texture as seen from that arena.
    using FrameCountSource = std::function<std::int32_t(const std::string&, const std::string&)>;
    using Key = std::pair<std::string, std::string>;

    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            const std::hash<std::string> hash;
            return hash(key.first) * 31u ^ hash(key.second);
        }
    };

    explicit AnimatedTextures(FrameCountSource frameCount) : FrameCount(std::move(frameCount)) {}

    // 0 and 1 stay, anything else is AdvanceBy.
    static std::int32_t ClampMode(std::int32_t mode);

    // Sets or advances the pair's frame, wrapped into [0, frame count). Textures that are not
    // found or have no frames are left alone.
    void SetFrame(const std::string& arena, const std::string& texture, std::int32_t mode, float value, float factor);
    // The frame to draw: the stored position truncated, 0 for a pair never touched.
    std::int32_t Frame(const std::string& arena, const std::string& texture) const;

    FrameCountSource FrameCount;
    // The current frame position of each pair touched so far, in order of first use.
    Dictionary<Key, float, KeyHash> Frames;
};

} // namespace Qor::Game::Scripts
