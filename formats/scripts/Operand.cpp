/*
 * Reads the value held by an operand in two ways. The strict readers return the alternative asked
 * for or throw, while the lenient ones convert between int and float and fall back to zero or an
 * empty list. Vector3At takes its three parts through the lenient float reader, so there an item
 * of another type counts as 0.
 */
#include "formats/scripts/Operand.h"

#include <cmath>
#include <stdexcept>

namespace Qor::Formats::Scripts {
namespace {

// The base class has no constructor taking a text, so the fixed message comes from overriding
// what().
class WrongAlternative final : public std::bad_variant_access {
public:
    const char* what() const noexcept override { return "std::get: wrong alternative for variant"; }
};

} // namespace

void ThrowWrongAlternative() {
    throw WrongAlternative();
}

void ThrowVectorRange() {
    throw std::out_of_range("vector");
}

std::int32_t Operand::Int() const {
    if (const auto* value = std::get_if<std::int32_t>(&V)) {
        return *value;
    }
    ThrowWrongAlternative();
}

const std::string& Operand::String() const {
    if (const auto* value = std::get_if<std::string>(&V)) {
        return *value;
    }
    ThrowWrongAlternative();
}

const OperandList& Operand::List() const {
    if (const auto* value = std::get_if<OperandList>(&V)) {
        return *value;
    }
    ThrowWrongAlternative();
}

float Operand::AsSingle() const {
    if (const auto* f = std::get_if<float>(&V)) {
        return *f;
    }
    if (const auto* i = std::get_if<std::int32_t>(&V)) {
        return static_cast<float>(*i);
    }
    return 0.0f;
}

std::int32_t Operand::AsInt32() const {
    if (const auto* i = std::get_if<std::int32_t>(&V)) {
        return *i;
    }
    if (const auto* f = std::get_if<float>(&V)) {
        if (std::isnan(*f)) {
            return 0;
        }
        // Casting a float outside the int range is undefined, so both ends clamp first: 3e9f gives
        // INT32_MAX.
        if (*f <= -2147483648.0f) {
            return INT32_MIN;
        }
        if (*f >= 2147483648.0f) {
            return INT32_MAX;
        }
        return static_cast<std::int32_t>(*f);
    }
    return 0;
}

const OperandList& Operand::AsList() const {
    static const OperandList empty;
    if (const auto* list = std::get_if<OperandList>(&V)) {
        return *list;
    }
    return empty;
}

Vector3 Operand::Vector3At(const OperandList& list, std::size_t index) {
    // With 5 items, index 2 still fits (2 + 3 = 5) but index 3 throws.
    if (index + 3 > list.size()) {
        ThrowVectorRange();
    }
    return Vector3(list[index].AsSingle(), list[index + 1].AsSingle(), list[index + 2].AsSingle());
}

} // namespace Qor::Formats::Scripts
