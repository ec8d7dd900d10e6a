/*
 * Copies parts of a byte span into strings and byte vectors that no longer depend on it; the
 * copies taken at an index pass through Check before a byte is read.
 */
#include "runtime/io/Bytes.h"

namespace Qor::Formats::Bytes {
namespace {

char AsciiOrQuestion(std::uint8_t byte) {
    return byte >= 0x80 ? '?' : static_cast<char>(byte);
}

} // namespace

std::string StringAt(ByteSpan data, std::int32_t index, std::int32_t length) {
    std::int64_t left = static_cast<std::int64_t>(data.size()) - index;
    std::int64_t cut = length;
    if (left < cut) {
        cut = left;
    }
    // An index past the end makes cut negative, which Check refuses. With 10 bytes, index 8 and
    // length 5, cut is 2.
    Check(data, index, cut);
    std::string text;
    for (std::int64_t i = 0; i < cut; ++i) {
        std::uint8_t byte = data[static_cast<std::size_t>(index + i)];
        if (byte == 0) {
            break;
        }
        text.push_back(AsciiOrQuestion(byte));
    }
    return text;
}

ByteVector Slice(ByteSpan data, std::int32_t index, std::int32_t length) {
    Check(data, index, length);
    auto first = data.begin() + index;
    return ByteVector(first, first + length);
}

std::string ToAsciiString(ByteSpan data) {
    std::string text(data.size(), '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        text[i] = AsciiOrQuestion(data[i]);
    }
    return text;
}

} // namespace Qor::Formats::Bytes
