#pragma once
// Assembles script byte code with named labels: instructions are written from the opcode tables'
// operand layouts, and code references to labels are filled in when the script is built, so that
// jumps and calls may point forward.

#include "tools/authoring/io/ByteWriter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Qor::Authoring {

class ScriptAssembler {
public:
    using Script = std::shared_ptr<const std::vector<std::uint8_t>>;

    // Where code starts, after zero bytes: a reference to position 4 would be stored as 0, which
    // means none, so the first instruction sits beyond it and can be jumped to.
    static constexpr std::int32_t CodeStart = 8;

    ScriptAssembler();

    // The position the next byte goes to.
    std::int32_t Here() const { return static_cast<std::int32_t>(m_writer.Size()); }
    // Names the position the next byte goes to.
    ScriptAssembler& Label(const std::string& name);
    // The position of a label; only after it was placed.
    std::int32_t At(const std::string& name) const;

    ScriptAssembler& Op(std::uint8_t opcode) { return U8(opcode); }
    ScriptAssembler& U8(std::uint8_t value);
    ScriptAssembler& U16(std::uint16_t value);
    ScriptAssembler& I16(std::int16_t value);
    ScriptAssembler& F32(float value);
    ScriptAssembler& I32(std::int32_t value);
    ScriptAssembler& Pstr(std::string_view text);
    // A "code32" reference to a label, stored counted from position 4.
    ScriptAssembler& Code(const std::string& label);
    // A "code32" reference to a position; 0 stays 0.
    ScriptAssembler& CodeAt(std::int32_t position);

    // Action bytes.
    ScriptAssembler& Goto(const std::string& label) { return U8(12).Code(label); }
    ScriptAssembler& Gosub(const std::string& label) { return U8(252).Code(label); }
    ScriptAssembler& Return() { return U8(253); }
    ScriptAssembler& GosubEither(const std::string& onTrue, const std::string& onFalse) {
        return U8(254).Code(onTrue).Code(onFalse);
    }
    // An action byte that names no action.
    ScriptAssembler& NoAction() { return U8(100); }

    // "value" operands: a float, or a variable reference.
    ScriptAssembler& Value(float value) { return U8(3).F32(value); }
    ScriptAssembler& Variable(std::uint8_t scope, std::uint8_t index) { return U8(scope).U8(index); }
    // "cond" operands: [code, a] or, for codes 7 and 8, [code, a, b].
    ScriptAssembler& Cond(std::uint8_t code, float a, float b = 0);
    // "repeat:code32" and "repeat:u8,code32" operands.
    ScriptAssembler& Targets(const std::vector<std::string>& labels);
    // A "repeat:pstr" operand.
    ScriptAssembler& Names(const std::vector<std::string>& names);
    ScriptAssembler& WeightedTargets(const std::vector<std::pair<std::uint8_t, std::string>>& groups);

    ScriptAssembler& EndFrame() { return U8(255); }

    // The bytes with every label reference filled in; an unknown label throws.
    Script Build() const;
    // The code from CodeStart on, to be placed at a file position of a script container (a level's
    // CMI): every label reference is stored for the code starting there, so the label at
    // CodeStart lies at `position`.
    ByteWriter::Bytes BuildAt(std::int32_t position) const;

private:
    ByteWriter m_writer;
    std::map<std::string, std::int32_t> m_labels;
    std::vector<std::pair<std::size_t, std::string>> m_references;
};

} // namespace Qor::Authoring
