#pragma once
// The reading rules of a glTF document's JSON: a member is looked up only on objects, arrays are
// read only when they are arrays, and integers keep the JSON library's three number kinds apart
// (a literal with a fraction or exponent is never an integer).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Qor::Game::Mods::Gltf {

using Json = nlohmann::json;

// The member of that name when value is an object that has it (whatever its kind), else null.
const Json* Property(const Json* value, std::string_view name);
// The elements of the named member when it is an array, else none.
std::span<const Json> Elements(const Json* value, std::string_view name);
// The named member's elements narrowed to floats; an element that is not a number throws
// InvalidOperationException.
std::vector<float> Floats(const Json* value, std::string_view name);
// A 32-bit integer: a floating-kind number or an integer out of range throws FormatException,
// a value that is not a number InvalidOperationException.
std::int32_t ToInt32(const Json& value);
// ToInt32 of the value when it is present and a number; other kinds count as absent.
std::optional<std::int32_t> OptionalInt32(const Json* value);

// The member as a string, when it is one.
const std::string* StringProperty(const Json* value, std::string_view name);
// The element at index of the named array; an index outside it throws the collection-index
// ArgumentException.
const Json& ElementAt(const Json* value, std::string_view name, std::int32_t index);
[[noreturn]] void ThrowIndexOutOfRange();

} // namespace Qor::Game::Mods::Gltf
