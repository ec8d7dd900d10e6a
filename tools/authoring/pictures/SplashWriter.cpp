/*
 * Packs a picture's indices into repeats and copies and puts two palettes in front of them.
 * PackSplashRuns moves through the pixels once, using RunAt both to find repeats and to decide
 * where a copy must stop.
 */
#include "tools/authoring/pictures/SplashWriter.h"

#include <stdexcept>

namespace Qor::Authoring {
namespace {

constexpr std::size_t LongestRepeat = 127;
constexpr std::size_t LongestCopy = 128;
constexpr std::size_t PaletteBytes = 768;

// The number of bytes from i on equal to the byte at i, at most LongestRepeat.
std::size_t RunAt(const Bytes& pixels, std::size_t i) {
    std::size_t end = i + 1;
    while (end < pixels.size() && end - i < LongestRepeat && pixels[end] == pixels[i]) {
        ++end;
    }
    return end - i;
}

} // namespace

// Example: 5 5 5 1 2 packs to 3 5, 254 1 2, 0. Empty input gives only the end mark.
Bytes PackSplashRuns(const Bytes& pixels) {
    Bytes packed;
    std::size_t i = 0;
    while (i < pixels.size()) {
        const std::size_t run = RunAt(pixels, i);
        // RunAt's limit of 127 keeps the control byte out of the copy range. Of 128 equal bytes,
        // the last is left over and becomes a copy of one.
        if (run >= 2) {
            packed.push_back(static_cast<std::uint8_t>(run));
            packed.push_back(pixels[i]);
            i += run;
            continue;
        }
        std::size_t end = i + 1;
        while (end < pixels.size() && end - i < LongestCopy && RunAt(pixels, end) < 2) {
            ++end;
        }
        // Lengths 1 to 128 give 255 to 128, so a copy can't be mistaken for the end mark.
        packed.push_back(static_cast<std::uint8_t>(256 - (end - i)));
        packed.insert(packed.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i),
                      pixels.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    packed.push_back(0);
    return packed;
}

Bytes SplashRecord(const Bytes& firstRgb, const Bytes& secondRgb, const Bytes& pixels) {
    if (firstRgb.size() != PaletteBytes || secondRgb.size() != PaletteBytes) {
        throw std::invalid_argument("splash palettes must hold 768 bytes");
    }
    Bytes record = firstRgb;
    record.insert(record.end(), secondRgb.begin(), secondRgb.end());
    const Bytes packed = PackSplashRuns(pixels);
    record.insert(record.end(), packed.begin(), packed.end());
    return record;
}

} // namespace Qor::Authoring
