/*
 * Streams float samples into a temporary file and turns it into a finished WAV file on closing.
 * Start resolves the target and reserves room for the header, Append adds raw sample bytes and
 * counts them in m_size, and Close derives the header's sizes from that count before committing. A
 * non-null m_file is what marks a capture as running.
 */
#include "engine/audio/WavCapture.h"

#include "engine/audio/AudioFormat.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Path.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace Qor::Engine::Audio {
namespace {

static_assert(std::endian::native == std::endian::little, "samples are written in memory order");

constexpr const char* NotCreated = "Could not create file '{}'";

// The header of a WAV file of IEEE float samples.
namespace WavHeader {
constexpr std::size_t Size = 44;
constexpr std::string_view Riff = "RIFF";
constexpr std::string_view WaveFormat = "WAVEfmt ";
constexpr std::string_view Data = "data";
constexpr std::uint32_t FormatChunkSize = 16;
constexpr std::uint16_t FloatFormat = 3;
// The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
constexpr std::uint64_t RiffSizeOffset = 8;
} // namespace WavHeader

// Fills the header front to back at a running position, so the order of calls is the file layout.
// The fields together must not exceed the 44 bytes, as Text copies without a bounds check.
class HeaderWriter {
public:
    void Text(std::string_view text) {
        std::memcpy(m_bytes.data() + m_position, text.data(), text.size());
        m_position += text.size();
    }
    void U16(std::uint16_t value) { Little(value, 2); }
    void U32(std::uint32_t value) { Little(value, 4); }
    const std::array<std::uint8_t, WavHeader::Size>& Bytes() const { return m_bytes; }

private:
    // Lowest byte first, as WAV requires: 44 in four bytes becomes 2C 00 00 00.
    void Little(std::uint32_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            m_bytes[m_position++] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

    std::array<std::uint8_t, WavHeader::Size> m_bytes{};
    std::size_t m_position = 0;
};

// A size field: what does not fit 32 bits is written as the largest value.
std::uint32_t SizeField(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// The file size must be at least 44, or the unsigned subtractions wrap. A file of 1044 bytes gets
// a RIFF size of 1036 and a data size of 1000.
HeaderWriter BuildHeader(std::uint64_t fileSize) {
    HeaderWriter header;
    header.Text(WavHeader::Riff);
    header.U32(SizeField(fileSize - WavHeader::RiffSizeOffset));
    header.Text(WavHeader::WaveFormat);
    header.U32(WavHeader::FormatChunkSize);
    header.U16(WavHeader::FloatFormat);
    header.U16(AudioFormat::Channels);
    header.U32(AudioFormat::Rate);
    header.U32(AudioFormat::Rate * AudioFormat::BytesPerFrame);
    header.U16(AudioFormat::BytesPerFrame);
    header.U16(AudioFormat::BitsPerSample);
    header.Text(WavHeader::Data);
    header.U32(SizeField(fileSize - WavHeader::Size));
    return header;
}

// Where the finished capture goes, as a whole-file write there would land: through a link to the
// file it names, keeping an existing file's access mode. Nothing for a folder, a special file or a
// file that may not be written.
std::optional<WriteTarget> PlaceTarget(const std::string& native) {
    if (native.empty()) {
        return std::nullopt;
    }
    WriteTarget target = PlaceWriteTarget(native);
    if (target.Error != 0 || target.InPlace) {
        return std::nullopt;
    }
    return target;
}

} // namespace

WavCapture::~WavCapture() {
    Close();
}

void WavCapture::Start(const std::string& path) {
    // Comes before any check of the new path, so the earlier recording is completed even when this
    // start fails.
    Close();
    std::string native;
    try {
        native = Path::ToNative(path).string();
    } catch (const std::runtime_error&) {
        throw IOException(fmt::format(NotCreated, path));
    }
    const std::optional<WriteTarget> target = PlaceTarget(native);
    if (!target) {
        throw IOException(fmt::format(NotCreated, path));
    }
    auto file = std::make_unique<TemporaryFile>(target->Path);
    // Zeros hold the header's place, so samples begin at byte 44 and Close can overwrite the start
    // without moving them.
    const std::array<std::uint8_t, WavHeader::Size> placeholder{};
    file->Write(placeholder);
    if (file->Error() != 0) {
        throw IOException(fmt::format(NotCreated, path));
    }
    // The members change only after the placeholder was written; a throw above leaves no capture
    // running.
    m_file = std::move(file);
    m_target = target->Path;
    m_mode = target->Mode;
    m_size = WavHeader::Size;
}

void WavCapture::Append(std::span<const float> samples) {
    if (!m_file) {
        return;
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(samples.data()),
                                              samples.size_bytes());
    m_file->Write(bytes);
    m_size += bytes.size();
}

void WavCapture::Close() {
    if (!m_file) {
        return;
    }
    // Must precede Commit, which puts the file in place. m_size is not reset, so Size still gives
    // the last capture's length afterwards.
    m_file->WriteAt(0, BuildHeader(m_size).Bytes());
    m_file->SetMode(m_mode);
    m_file->Commit(m_target, true);
    m_file.reset();
    m_target.clear();
}

} // namespace Qor::Engine::Audio
