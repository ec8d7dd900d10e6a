/*
 * Collects the format and data chunks of a WAV held in memory and returns the sample bytes with
 * three format fields, judging completeness only after the whole walk.
 */
#include "formats/media/Wave.h"

#include "formats/data/GameFiles.h"

#include <algorithm>

namespace Qor::Formats {
namespace {

constexpr std::int64_t FirstChunk = 12;
constexpr std::int64_t ChunkHeader = 8;
constexpr std::int64_t MinimumLength = 20;

} // namespace

std::optional<Wave::Pcm> Wave::Parse(ByteSpan data) {
    const std::int64_t n = static_cast<std::int64_t>(data.size());
    if (n < MinimumLength) {
        return std::nullopt;
    }
    std::optional<ByteVector> format;
    std::optional<ByteVector> samples;
    std::int64_t p = FirstChunk;
    do {
        const auto at = static_cast<std::int32_t>(p);
        std::string id = Bytes::StringAt(data, at, 4);
        std::int64_t size = Bytes::UInt32At(data, at + 4);
        // A whole header always fits at p, so the bytes left are never negative; an oversized
        // chunk shrinks to them and ends the walk.
        size = std::min(size, n - p - ChunkHeader);
        ByteVector body = Bytes::Slice(data, at + 8, static_cast<std::int32_t>(size));
        if (id == GameFiles::WaveFormatChunk) {
            format = std::move(body);
        } else if (id == GameFiles::WaveDataChunk) {
            samples = std::move(body);
        }
        // An odd-sized body is followed by a pad byte: 5 bytes in the chunk at 12 put the next
        // header at 12 + 8 + 5 + 1 = 26.
        p += ChunkHeader + size + (size & 1);
    } while (p + ChunkHeader <= n && p <= INT32_MAX - ChunkHeader);
    if (!format || !samples) {
        return std::nullopt;
    }
    Pcm pcm;
    pcm.Channels = Bytes::UInt16At(*format, 2);
    pcm.SampleRate = Bytes::UInt32At(*format, 4);
    pcm.BitsPerSample = Bytes::UInt16At(*format, 14);
    pcm.Data = std::move(*samples);
    return pcm;
}

} // namespace Qor::Formats
