/*
 * Expands the LZW code stream of a GIF image into a fixed number of palette indices. Decode pulls
 * variable-width codes from CodeReader, writes the string of each data code through CodeTable, and
 * adds one string to the table for each code that has a predecessor. The code width must grow at
 * the same moment as in the encoder, or the codes after it are cut at the wrong bits.
 */
#include "formats/media/GifLzw.h"

#include "runtime/core/Exceptions.h"

#include <array>
#include <memory>
#include <vector>

namespace Qor::Formats::GifLzw {
namespace {

constexpr std::int32_t TableSize = 4096;
constexpr std::int32_t MaxCodeWidth = 12;

// Hands out codes of a given width from the bytes, low bits of each byte first.
class CodeReader {
public:
    explicit CodeReader(ByteSpan data) : m_data(data) {}

    // False when fewer than width bits are left.
    bool Next(std::int32_t width, std::int32_t& code) {
        // Widths go up to 13, so at most 12 bits are waiting when a byte is added and the buffer
        // holds no more than 20. Bytes 0x8C, 0x2D at width 3 give the codes 4, 1 and 6.
        while (m_bitCount < width) {
            if (m_next >= m_data.size()) {
                return false;
            }
            m_bits |= static_cast<std::uint32_t>(m_data[m_next++]) << m_bitCount;
            m_bitCount += 8;
        }
        code = static_cast<std::int32_t>(m_bits & ((1u << width) - 1));
        m_bits >>= width;
        m_bitCount -= width;
        return true;
    }

private:
    ByteSpan m_data;
    std::size_t m_next = 0;
    std::uint32_t m_bits = 0;
    std::int32_t m_bitCount = 0;
};

// Stores a string as a link to its prefix plus one last byte, with -1 ending the chain. The first
// byte is kept as well, so that First needs no walk.
class CodeTable {
public:
    explicit CodeTable(std::int32_t rootCount) {
        for (std::int32_t i = 0; i < TableSize; ++i) {
            m_prefix[i] = -1;
            m_suffix[i] = i < rootCount ? static_cast<std::uint8_t>(i) : 0;
            m_first[i] = m_suffix[i];
        }
    }

    std::uint8_t First(std::int32_t code) const { return m_first[Checked(code)]; }

    // The caller keeps code below TableSize; the prefix is checked here.
    void Add(std::int32_t code, std::int32_t prefix, std::uint8_t suffix) {
        m_prefix[code] = prefix;
        m_suffix[code] = suffix;
        m_first[code] = m_first[Checked(prefix)];
    }

    // Writes the string of code into out from position at, stopping at the end of out;
    // returns the position after the string.
    std::int32_t Write(std::int32_t code, ByteVector& out, std::int32_t at) {
        std::int32_t length = 0;
        for (std::int32_t c = code; c != -1; c = m_prefix[Checked(c)]) {
            // Damaged codes can link a chain into a loop; this stops the walk before it overruns
            // m_stack.
            if (length == TableSize) {
                ThrowOutOfRange();
            }
            m_stack[length++] = m_suffix[Checked(c)];
        }
        const auto end = static_cast<std::int32_t>(out.size());
        // The walk collected the bytes last to first, so they are written in reverse.
        for (std::int32_t i = length - 1; i >= 0 && at < end; --i) {
            out[at++] = m_stack[i];
        }
        return at;
    }

private:
    static std::int32_t Checked(std::int32_t code) {
        if (code < 0 || code >= TableSize) {
            ThrowOutOfRange();
        }
        return code;
    }

    std::array<std::int32_t, TableSize> m_prefix{};
    std::array<std::uint8_t, TableSize> m_suffix{};
    std::array<std::uint8_t, TableSize> m_first{};
    std::array<std::uint8_t, TableSize> m_stack{};
};

} // namespace

ByteVector Decode(ByteSpan data, std::int32_t minimumCodeSize, std::int32_t pixelCount) {
    if (minimumCodeSize < 0 || minimumCodeSize > MaxCodeWidth || pixelCount < 0) {
        ThrowOutOfRange();
    }
    // Allocated in full and zeroed, so a stream that ends early leaves the remaining pixels at 0.
    ByteVector out(static_cast<std::size_t>(pixelCount), 0);
    // For a minimum size of 2, codes 0 to 3 are colours, 4 clears, 5 ends, and new strings start
    // at 6 with 3-bit codes.
    const std::int32_t clear = 1 << minimumCodeSize;
    const std::int32_t end = clear + 1;
    auto table = std::make_unique<CodeTable>(clear);
    std::int32_t next = clear + 2;
    std::int32_t width = minimumCodeSize + 1;
    std::int32_t previous = -1;
    std::int32_t at = 0;
    CodeReader reader(data);
    std::int32_t code = 0;
    while (at < pixelCount && reader.Next(width, code)) {
        if (code == clear) {
            width = minimumCodeSize + 1;
            next = clear + 2;
            // The first code after a clear has no predecessor and so defines no string.
            previous = -1;
            continue;
        }
        if (code == end) {
            break;
        }
        std::uint8_t first;
        if (code >= next && previous != -1) {
            // The code being defined right now: the previous string plus its own first byte.
            first = table->First(previous);
            at = table->Write(previous, out, at);
            if (at < pixelCount) {
                out[at++] = first;
            }
        } else {
            first = table->First(code);
            at = table->Write(code, out, at);
        }
        // A full table stays as it is until the next clear code.
        if (previous != -1 && next < TableSize) {
            table->Add(next, previous, first);
            // Tests the code just added: once 7 is defined at width 3, the next new code is 8 and
            // needs 4 bits.
            if (next == (1 << width) - 1 && width < MaxCodeWidth) {
                ++width;
            }
            ++next;
        }
        previous = code;
    }
    return out;
}

} // namespace Qor::Formats::GifLzw
