#pragma once
// How the state text writes and reads its plain values: ints, floats (NaN and the infinities as
// text in the level part), bools, strings, vectors, matrices, int pairs and lists. A reader takes
// the record and the key, so that an absent key can leave the member alone and a short array can
// name the key it came from. Numbers that do not fit the member are saturated rather than
// converted blindly, since saved games can be edited by anyone.

#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Qor::Game::Scripts::SnapshotValues {

using Json = nlohmann::json;

// Writing. A finite float is a number; NaN, plus and minus infinity are "NaN", "Infinity" and
// "-Infinity". PlainNumber writes the float as a number whatever it is (non-finite as null).
Json Float(float value);
Json PlainNumber(float value);
Json Vector(Vector3 value);
Json PlainVector(Vector3 value);
Json Matrix(const Matrix4x4& value);
// A mask written as the signed 32-bit value of its bits.
Json Mask(std::uint32_t bits);

// Reading one value. Null gives the kind's null value (0, false, empty); a value of a kind the
// reader does not take is the JSON library's type error.
std::int32_t ToInt(const Json& value);
float ToFloat(const Json& value);
bool ToBool(const Json& value);
std::string ToString(const Json& value);
// key names the value in the error for an array too short for it.
Vector3 ToVector(const Json& value, const std::string& key);
Matrix4x4 ToMatrix(const Json& value, const std::string& key);
std::array<std::int32_t, 2> ToIntPair(const Json& value, const std::string& key);

// The strict forms of the player record and of required keys: null is the type error.
std::int32_t RequireInt(const Json& value);
float RequireNumber(const Json& value);
bool RequireBool(const Json& value);
std::string RequireString(const Json& value);
// Three plain numbers.
Vector3 RequireNumberVector(const Json& value, const std::string& key);

// The value itself when it is a JSON object; else the type error.
const Json& RequireObject(const Json& value);

// The values of a list in iteration order: an array's elements, an object's member values, any
// other value once; empty for null.
std::vector<const Json*> ListValues(const Json& value);

// The array must hold at least count elements; else std::invalid_argument naming the key.
void RequireLength(const Json& value, std::size_t count, const std::string& key);

// Reads record[key] into the member when the key is present (absent leaves it unchanged).
void Read(const Json& record, const char* key, std::int32_t& member);
void Read(const Json& record, const char* key, std::uint32_t& mask);
void Read(const Json& record, const char* key, float& member);
void Read(const Json& record, const char* key, bool& member);
void Read(const Json& record, const char* key, std::string& member);
void Read(const Json& record, const char* key, Vector3& member);
void Read(const Json& record, const char* key, Matrix4x4& member);
void ReadPair(const Json& record, const char* key, std::array<std::int32_t, 2>& member);
void Read(const Json& record, const char* key, std::vector<std::int32_t>& member);

// A list read into a fixed number of places: missing places take T{} (a new object's value),
// extra values are dropped.
template <class T, std::size_t N>
void Read(const Json& record, const char* key, std::array<T, N>& member) {
    const auto found = record.find(key);
    if (found == record.end()) {
        return;
    }
    std::array<T, N> values{};
    std::size_t i = 0;
    for (const Json* element : ListValues(*found)) {
        if (i == N) {
            break;
        }
        if constexpr (std::is_same_v<T, float>) {
            values[i] = ToFloat(*element);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            values[i] = ToInt(*element);
        } else if constexpr (std::is_same_v<T, std::string>) {
            values[i] = ToString(*element);
        } else {
            values[i] = ToVector(*element, key);
        }
        ++i;
    }
    member = values;
}

// Up to N leading floats or ints of the array into the leading places (null elements 0), missing
// ones unchanged; absent or null keeps them all.
template <class T, std::size_t N>
void ReadLeading(const Json& record, const char* key, std::array<T, N>& member) {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, std::int32_t>);
    const auto found = record.find(key);
    if (found == record.end() || found->is_null()) {
        return;
    }
    std::size_t i = 0;
    for (const Json* element : ListValues(*found)) {
        if (i == N) {
            break;
        }
        if constexpr (std::is_same_v<T, float>) {
            member[i++] = ToFloat(*element);
        } else {
            member[i++] = ToInt(*element);
        }
    }
}

} // namespace Qor::Game::Scripts::SnapshotValues
