/*
 * Collects byte code in a buffer while noting where labels lie and which 4-byte slots refer to
 * them. Nothing is resolved until a build, which copies the buffer and patches the copy, so one
 * assembler can be built repeatedly and for different positions. Label positions count from the
 * start of the buffer, including the zero bytes the constructor puts there.
 */
#include "tools/authoring/levels/ScriptAssembler.h"

#include <stdexcept>

namespace Qor::Authoring {

ScriptAssembler::ScriptAssembler() {
    m_writer.Zeros(CodeStart);
}

ScriptAssembler& ScriptAssembler::Label(const std::string& name) {
    // emplace keeps the first position when the name exists, and its false result turns a second
    // placement into an error.
    if (!m_labels.emplace(name, Here()).second) {
        throw std::logic_error("label placed twice: " + name);
    }
    return *this;
}

std::int32_t ScriptAssembler::At(const std::string& name) const {
    const auto found = m_labels.find(name);
    if (found == m_labels.end()) {
        throw std::logic_error("unknown label: " + name);
    }
    return found->second;
}

ScriptAssembler& ScriptAssembler::U8(std::uint8_t value) {
    m_writer.U8(value);
    return *this;
}

ScriptAssembler& ScriptAssembler::U16(std::uint16_t value) {
    m_writer.U16(value);
    return *this;
}

ScriptAssembler& ScriptAssembler::I16(std::int16_t value) {
    m_writer.I16(value);
    return *this;
}

ScriptAssembler& ScriptAssembler::F32(float value) {
    m_writer.F32(value);
    return *this;
}

ScriptAssembler& ScriptAssembler::I32(std::int32_t value) {
    m_writer.I32(value);
    return *this;
}

ScriptAssembler& ScriptAssembler::Pstr(std::string_view text) {
    m_writer.U8(static_cast<std::uint8_t>(text.size())).Text(text);
    return *this;
}

ScriptAssembler& ScriptAssembler::Code(const std::string& label) {
    // Only the slot and the name are kept, so a misspelt label shows up at the build, not here.
    m_references.emplace_back(m_writer.Reserve32(), label);
    return *this;
}

ScriptAssembler& ScriptAssembler::CodeAt(std::int32_t position) {
    // The value is final: it is not among the references, so BuildAt does not shift it. Position
    // 1000 is stored as 996.
    return I32(position == 0 ? 0 : position - 4);
}

ScriptAssembler& ScriptAssembler::Cond(std::uint8_t code, float a, float b) {
    U8(code).F32(a);
    // Only codes 7 and 8 carry a second operand; for the others b is dropped, which keeps the
    // following bytes in step.
    if (code == 7 || code == 8) {
        F32(b);
    }
    return *this;
}

ScriptAssembler& ScriptAssembler::Targets(const std::vector<std::string>& labels) {
    // The count is one byte, so a list may hold at most 255 entries; the same goes for Names and
    // WeightedTargets.
    U8(static_cast<std::uint8_t>(labels.size()));
    for (const std::string& label : labels) {
        Code(label);
    }
    return *this;
}

ScriptAssembler& ScriptAssembler::Names(const std::vector<std::string>& names) {
    U8(static_cast<std::uint8_t>(names.size()));
    for (const std::string& name : names) {
        Pstr(name);
    }
    return *this;
}

ScriptAssembler& ScriptAssembler::WeightedTargets(const std::vector<std::pair<std::uint8_t, std::string>>& groups) {
    U8(static_cast<std::uint8_t>(groups.size()));
    for (const auto& [weight, label] : groups) {
        U8(weight).Code(label);
    }
    return *this;
}

ScriptAssembler::Script ScriptAssembler::Build() const {
    ByteWriter out;
    out.Append(m_writer.Data());
    for (const auto& [offset, label] : m_references) {
        out.Patch32(offset, At(label) - 4);
    }
    return std::make_shared<const std::vector<std::uint8_t>>(out.Take());
}

ByteWriter::Bytes ScriptAssembler::BuildAt(std::int32_t position) const {
    ByteWriter out;
    const auto& data = m_writer.Data();
    out.Append(ByteWriter::Bytes(data.begin() + CodeStart, data.end()));
    for (const auto& [offset, label] : m_references) {
        // The slot moves back by the dropped leading bytes, and the label is rebased to the file.
        // With position 1000, a label at 20 lands at file byte 1012 and is stored as 1008; a slot
        // at 9 is patched at 1.
        out.Patch32(offset - static_cast<std::size_t>(CodeStart), At(label) - CodeStart + position - 4);
    }
    return out.Take();
}

} // namespace Qor::Authoring
