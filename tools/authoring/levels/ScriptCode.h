#pragma once
// Hand-assembled script byte code: an opcode byte and its operands, written
// straight from the opcode tables.

#include "tools/authoring/io/ByteWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace Qor::Authoring {

// Where the assembled code starts inside its buffer (bytes before it are zero).
inline constexpr std::int32_t ScriptStart = 4;

inline std::shared_ptr<const std::vector<std::uint8_t>> AssembleScript(const std::function<void(ByteWriter&)>& body) {
    ByteWriter w;
    w.Zeros(ScriptStart);
    body(w);
    return std::make_shared<const std::vector<std::uint8_t>>(w.Take());
}

// A length-prefixed name.
inline void Pstr(ByteWriter& w, std::string_view text) {
    w.U8(static_cast<std::uint8_t>(text.size())).Text(text);
}

} // namespace Qor::Authoring
