#pragma once
// The decoded values of script byte code: operands, actions and variable references.

#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory_resource>
#include <string>
#include <variant>
#include <vector>

namespace Qor::Formats::Scripts {

enum class ActionMode : std::int32_t { None = 0, Goto = 1, Gosub = 2, GosubEither = 3, Return = 4 };

// The action byte of a conditional instruction: where control goes when the condition holds.
struct Action {
    ActionMode Mode = ActionMode::None;
    std::int32_t Target = 0;
    std::int32_t Target2 = 0;
    // The action byte itself for Mode None, else 0.
    std::int32_t Code = 0;

    friend bool operator==(const Action&, const Action&) = default;
};

// A script variable: scope code and index.
struct VariableRef {
    std::int32_t Scope = 0;
    std::int32_t Index = 0;

    friend bool operator==(const VariableRef&, const VariableRef&) = default;
};

struct Operand;
// A list of operands. The decoder builds the lists of its instructions in its own bulk storage;
// lists made anywhere else, and copies of any list, use the ordinary heap.
using OperandList = std::pmr::vector<Operand>;

struct Operand {
    using Value = std::variant<std::monostate, std::int32_t, float, std::string, Action, VariableRef, OperandList>;
    Value V;

    Operand() = default;
    Operand(std::int32_t value) : V(value) {}
    Operand(float value) : V(value) {}
    Operand(std::string value) : V(std::move(value)) {}
    Operand(const char* value) : V(std::string(value)) {}
    Operand(Action value) : V(value) {}
    Operand(VariableRef value) : V(value) {}
    Operand(OperandList value) : V(std::move(value)) {}

    bool IsNone() const { return std::holds_alternative<std::monostate>(V); }
    bool IsInt() const { return std::holds_alternative<std::int32_t>(V); }
    bool IsFloat() const { return std::holds_alternative<float>(V); }
    bool IsString() const { return std::holds_alternative<std::string>(V); }
    bool IsAction() const { return std::holds_alternative<Action>(V); }
    bool IsVariable() const { return std::holds_alternative<VariableRef>(V); }
    bool IsList() const { return std::holds_alternative<OperandList>(V); }

    // Strict accessors: a wrong alternative throws std::bad_variant_access with the standard text.
    std::int32_t Int() const;
    const std::string& String() const;
    const OperandList& List() const;

    // Lenient accessors used by the opcode effects.
    float AsSingle() const;
    std::int32_t AsInt32() const;
    const OperandList& AsList() const;

    // Items index..index+2 of a list through AsSingle; throws std::out_of_range "vector" when short.
    static Vector3 Vector3At(const OperandList& list, std::size_t index);

    friend bool operator==(const Operand&, const Operand&) = default;
};

// The standard library's text for a wrong variant alternative, thrown explicitly.
[[noreturn]] void ThrowWrongAlternative();
// The standard library's text for a vector index out of range, thrown explicitly.
[[noreturn]] void ThrowVectorRange();

} // namespace Qor::Formats::Scripts
