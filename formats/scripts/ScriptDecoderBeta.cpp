// The 1996 beta demo's dialect: its own opcode table, three special layouts, upper-cased strings,
// its own action bytes, and operands rewritten into the release layouts of their dispatch ids.

#include "formats/scripts/BetaOpcodeTable.h"
#include "formats/scripts/OpcodeTable.h"
#include "formats/scripts/ScriptDecoder.h"

namespace Qor::Formats::Scripts {
namespace {

// These three are action bytes, compared only in ReadBetaAction. An opcode is read as a separate
// byte, so an opcode with the same number does not clash with them.
constexpr std::int32_t kBetaGoto = 12;
constexpr std::int32_t kBetaGosub = 240;
constexpr std::int32_t kBetaReturn = 241;

// Changes only the bytes from a to z and keeps all others as they are, so the result does not
// depend on the locale and the length stays the same.
std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

} // namespace

// Decodes by moving m_position: the operand readers each continue where the one before stopped, so
// the value left there after the last operand becomes Next. An opcode in neither the special
// layouts nor the table gives null.
InstructionPtr ScriptDecoder::DecodeBetaAt(std::int32_t position) {
    if (position < 0 || static_cast<std::size_t>(position) >= m_bytes->size()) {
        ThrowVectorRange();
    }
    m_position = position;
    std::int32_t opcode = ReadByte();
    // ReadBetaAction leaves its result here and the instruction copies it at the end. Without the
    // reset, an instruction that has no action would take over that of the one decoded before it.
    m_lastAction.reset();
    auto instruction = std::make_shared<Instruction>();
    instruction->Position = position;
    // The end of a frame is the opcode byte alone, so the next instruction starts one byte later
    // and no operands are read.
    if (opcode == kEndFrame) {
        instruction->Id = kEndFrame;
        instruction->Next = position + 1;
        return instruction;
    }
    // Special layouts come before the table and fill the operands in their final form, so they do
    // not pass through ConvertBetaOperands.
    if (std::optional<std::int32_t> id = ReadBetaSpecial(opcode, instruction->Operands)) {
        instruction->Id = *id;
        instruction->Next = m_position;
        instruction->Action = m_lastAction;
        return instruction;
    }
    const auto& table = BetaOpcodes();
    auto entry = table.find(opcode);
    if (entry == table.end()) {
        return nullptr;
    }
    OperandList operands;
    for (const OperandKind& kind : entry->second.Layout) {
        // Each read is given the operands already decoded, so the layout must be followed in
        // order.
        Operand operand = ReadBetaKind(kind, operands);
        operands.push_back(std::move(operand));
    }
    // The conversion is chosen by the beta opcode, not by the dispatch id. It changes only the
    // list; Next still follows the bytes that were read.
    instruction->Operands = ConvertBetaOperands(opcode, std::move(operands));
    instruction->Id = entry->second.DispatchId;
    instruction->Next = m_position;
    instruction->Action = m_lastAction;
    return instruction;
}

std::optional<std::int32_t> ScriptDecoder::ReadBetaSpecial(std::int32_t opcode, OperandList& operands) {
    switch (opcode) {
    case 2: {
        std::int32_t path = ReadCode();
        std::int32_t converted = 0;
        if (path != 0) {
            // A path missing from the map becomes 0, the same as no path. With a map of 100 to
            // 2000, path 100 gives 2000 and path 101 gives 0.
            if (auto found = m_betaEntries.find(path); found != m_betaEntries.end()) {
                converted = found->second;
            }
        }
        operands.emplace_back(converted);
        return kBetaFollowPath;
    }
    case 4: {
        std::int32_t command = ReadByte();
        operands.emplace_back(command);
        if (command == 43) {
            OperandList floats;
            ReadSingles(2, floats);
            operands.emplace_back(std::move(floats));
        } else if (command == 7) {
            operands.emplace_back(ReadBetaAction());
        } else {
            // The empty operand holds the place, so the selector is at index 2 and its arguments
            // at index 3 whatever the command was.
            operands.emplace_back();
        }
        std::int32_t selector = ReadByte();
        operands.emplace_back(selector);
        OperandList arguments;
        if (selector == 2 || selector == 4 || selector == 5) {
            arguments.emplace_back(ReadBetaString());
        }
        // Selector 5 has a string and then a byte, in that order; selectors 2 and 4 have the
        // string alone, and other values leave the list empty.
        if (selector == 5) {
            arguments.emplace_back(ReadByte());
        }
        operands.emplace_back(std::move(arguments));
        return 4;
    }
    case 61: {
        OperandList origin;
        std::int32_t flag = ReadByte();
        origin.emplace_back(flag);
        if (flag != 0) {
            origin.emplace_back(ReadBetaString());
        } else {
            origin.emplace_back(ReadByte());
        }
        operands.emplace_back(std::move(origin));
        operands.emplace_back(ReadByte());
        operands.emplace_back(ReadSingle());
        operands.emplace_back(ReadSingle());
        operands.emplace_back(ReadSingle());
        return kBetaFireBolt;
    }
    default:
        return std::nullopt;
    }
}

Operand ScriptDecoder::ReadBetaOperand(const std::string& kind, const OperandList& operands) {
    return ReadBetaKind(ParseOperandKind(kind), operands);
}

Operand ScriptDecoder::ReadBetaKind(const OperandKind& kind, const OperandList& operands) {
    switch (kind.Id) {
    case KindId::Pstr:
        return ReadBetaString();
    case KindId::Action:
        return ReadBetaAction();
    case KindId::Repeat: {
        // The beta form repeats a single kind; each item is a one-operand list.
        std::int32_t count = ReadByte();
        OperandList items;
        items.reserve(static_cast<std::size_t>(count));
        OperandKind inner;
        // Only the first kind of the group is used, so the group must not be empty. A count of 2
        // gives a list like ((a), (b)), and a count of 0 gives an empty list.
        inner.Id = kind.Group.front();
        for (std::int32_t i = 0; i < count; ++i) {
            OperandList item;
            item.push_back(ReadBetaKind(inner, operands));
            items.emplace_back(std::move(item));
        }
        return items;
    }
    default:
        return ReadKind(kind, operands);
    }
}

// Only goto and gosub are followed by a code position. A byte that is none of the three is kept as
// the action's code, with the mode left at its default. If one instruction reads several actions,
// the last one stays in m_lastAction.
Action ScriptDecoder::ReadBetaAction() {
    std::int32_t byte = ReadByte();
    Action action;
    switch (byte) {
    case kBetaGoto:
        action.Mode = ActionMode::Goto;
        action.Target = ReadCode();
        break;
    case kBetaGosub:
        action.Mode = ActionMode::Gosub;
        action.Target = ReadCode();
        break;
    case kBetaReturn:
        action.Mode = ActionMode::Return;
        break;
    default:
        action.Code = byte;
        break;
    }
    m_lastAction = action;
    return action;
}

std::string ScriptDecoder::ReadBetaString() {
    return UpperAscii(ReadPstr());
}

OperandList ScriptDecoder::ConvertBetaOperands(std::int32_t opcode, OperandList operands) {
    OperandList out;
    switch (opcode) {
    case 21:
        // The operands that were read are dropped here and for opcode 23; a fixed value takes
        // their place.
        out.emplace_back(std::int32_t{-2});
        return out;
    case 23:
        out.emplace_back(std::int32_t{1});
        return out;
    case 77:
        out.emplace_back(std::int32_t{1});
        out.push_back(std::move(operands.at(0)));
        return out;
    case 81:
        out.emplace_back(std::int32_t{0});
        out.push_back(std::move(operands.at(0)));
        return out;
    case 89:
        out.emplace_back(std::int32_t{0});
        out.emplace_back();
        out.push_back(std::move(operands.at(0)));
        return out;
    case 92:
        // The first operand goes up by one, so 0 becomes 1, and the second is passed on unchanged.
        out.emplace_back(operands.at(0).AsInt32() + 1);
        out.push_back(std::move(operands.at(1)));
        return out;
    case 129: {
        OperandList names;
        // Flattens the one-operand lists made by the repeat reader: ((A), (B)) becomes 0 followed
        // by the single list (A, B).
        for (const Operand& item : operands.at(0).AsList()) {
            for (const Operand& name : item.AsList()) {
                names.push_back(name);
            }
        }
        out.emplace_back(std::int32_t{0});
        out.emplace_back(std::move(names));
        return out;
    }
    default:
        return operands;
    }
}

} // namespace Qor::Formats::Scripts
