/*
 * Tracks bracket depth and string state byte by byte, stopping at the first bracket past the
 * limit.
 */
#include "game/run/JsonDepth.h"

namespace Qor::Game::Flow {

bool NestsDeeperThan(std::string_view text, std::int32_t limit) {
    std::int32_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > limit) {
                return true;
            }
            break;
        case ']':
        case '}':
            // Stray closing brackets must not push the depth below 0, or they would hide later
            // nesting.
            if (depth > 0) {
                --depth;
            }
            break;
        default: break;
        }
    }
    return false;
}

} // namespace Qor::Game::Flow
