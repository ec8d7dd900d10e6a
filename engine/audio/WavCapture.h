#pragma once
// Records the final mix as a WAV file of 32-bit float stereo frames at 44100 Hz. The frames go to
// a fresh temporary file beside the target; closing the capture writes the 44-byte header with the
// final sizes and only then renames the file over the target, so the target never holds a
// recording without its sizes, and a capture whose writes failed leaves the target as it was. Like
// a file opened for writing, the capture follows a link to its file and refuses a read-only one.

#include "runtime/io/TemporaryFile.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Qor::Engine::Audio {

class WavCapture {
public:
    WavCapture() = default;
    ~WavCapture();
    WavCapture(const WavCapture&) = delete;
    WavCapture& operator=(const WavCapture&) = delete;

    // Starts recording to the path, completing a capture that already runs first. IOException
    // "Could not create file '{}'" when the file cannot be made in the target's folder.
    void Start(const std::string& path);
    // Appends interleaved stereo samples; nothing when no capture runs.
    void Append(std::span<const float> samples);
    // Writes the header, closes the file and puts it in place; nothing when no capture runs.
    // A failed write or rename is not reported.
    void Close();

    bool IsRunning() const { return m_file != nullptr; }
    // Bytes written so far, header included.
    std::uint64_t Size() const { return m_size; }

private:
    std::unique_ptr<TemporaryFile> m_file;
    std::string m_target;
    mode_t m_mode = 0;
    std::uint64_t m_size = 0;
};

} // namespace Qor::Engine::Audio
