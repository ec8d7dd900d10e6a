/*
 * Converts between plain C++ values and the JSON of a saved state. The keyed readers look a value
 * up in the record and pass it to a To... or Require... reader, and nearly every number ends in
 * NumberToInt or NumberToFloat, where it is saturated to the member's range. An absent key and a
 * null therefore differ: absent leaves the member as it was, while null overwrites it with the
 * kind's null value. Writers and readers come in pairs, so a change to the form of a float, mask
 * or matrix has to be made on both sides.
 */
#include "game/scripts/SnapshotValues.h"

#include "runtime/text/NumberFormatting.h"
#include "runtime/text/NumberParsing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Qor::Game::Scripts::SnapshotValues {

namespace {

constexpr std::size_t kMatrixSize = 16;

// Rounds toward zero and then limits, so -2.7 gives -2 and 3e9 gives 2147483647. NaN is caught
// first because it would pass through the clamp, and casting it to an int is undefined. Both
// limits are exact as doubles, so the final cast stays in range.
std::int32_t SaturateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), kLow, kHigh));
}

// A finite double too large for a float, such as 1e300, becomes the largest float of its sign
// instead of overflowing. Infinities and NaN are passed on as they are.
float SaturateToFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isfinite(value)) {
        return static_cast<float>(std::clamp(value, -kMax, kMax));
    }
    return static_cast<float>(value);
}

// A number or a boolean as an int; anything else raises the library's type error.
std::int32_t NumberToInt(const Json& value) {
    // Each stored kind is limited in its own width before narrowing, because the library's own
    // conversion to a 32-bit int is a plain cast. The parser stores 3000000000 as unsigned, and it
    // comes out as 2147483647.
    switch (value.type()) {
    case Json::value_t::number_integer: {
        const std::int64_t number = value.get<std::int64_t>();
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    }
    case Json::value_t::number_unsigned:
        return static_cast<std::int32_t>(
            std::min<std::uint64_t>(value.get<std::uint64_t>(), std::numeric_limits<std::int32_t>::max()));
    case Json::value_t::number_float: return SaturateToInt(value.get<double>());
    case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
    default: return value.get<std::int32_t>(); // raises "type must be number"
    }
}

float NumberToFloat(const Json& value) {
    // The library does not convert a boolean to double, so without this branch true would raise
    // the type error instead of giving 1.
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0f : 0.0f;
    }
    // Anything but a number raises "type must be number".
    return SaturateToFloat(value.get<double>());
}

} // namespace

Json Float(float value) {
    if (std::isfinite(value)) {
        // Widening to double is exact, so narrowing on reading gives back the same float.
        return static_cast<double>(value);
    }
    // JSON has no number for NaN or the infinities and would print null, which ToFloat reads as 0.
    // The text form is what ToFloat parses back.
    return Single::ToString(value);
}

Json PlainNumber(float value) {
    return static_cast<double>(value);
}

Json Vector(Vector3 value) {
    return Json::array({Float(value.X), Float(value.Y), Float(value.Z)});
}

Json PlainVector(Vector3 value) {
    return Json::array({PlainNumber(value.X), PlainNumber(value.Y), PlainNumber(value.Z)});
}

// Row by row, so element 4 is M21; ToMatrix depends on this order.
Json Matrix(const Matrix4x4& m) {
    Json list = Json::array();
    for (const float value : {m.M11, m.M12, m.M13, m.M14, m.M21, m.M22, m.M23, m.M24, m.M31, m.M32, m.M33, m.M34,
                              m.M41, m.M42, m.M43, m.M44}) {
        list.push_back(Float(value));
    }
    return list;
}

// 0xFFFFFFFF is written as -1, and the mask overload of Read casts it back to the same bits. The
// signed form matters: a positive 4294967295 would be saturated to 2147483647 on reading and lose
// the top bit.
Json Mask(std::uint32_t bits) {
    return static_cast<std::int32_t>(bits);
}

std::int32_t ToInt(const Json& value) {
    return value.is_null() ? 0 : NumberToInt(value);
}

float ToFloat(const Json& value) {
    if (value.is_null()) {
        return 0;
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        float parsed = 0;
        if (!Single::TryParse(text, parsed)) {
            // Text that does not parse is an invalid_argument, not the library's type error, so a
            // caller that catches errors has to expect both.
            throw std::invalid_argument("Not a float: " + text);
        }
        return parsed;
    }
    return NumberToFloat(value);
}

bool ToBool(const Json& value) {
    return value.is_null() ? false : value.get<bool>();
}

std::string ToString(const Json& value) {
    return value.is_null() ? std::string() : value.get<std::string>();
}

void RequireLength(const Json& value, std::size_t count, const std::string& key) {
    // Only arrays are measured, and extra elements are accepted. Any other kind passes here and
    // raises the library's type error at the reader's first at().
    if (value.is_array() && value.size() < count) {
        throw std::invalid_argument(
            fmt::format("The value of \"{}\" holds {} elements where {} are needed", key, value.size(), count));
    }
}

Vector3 ToVector(const Json& value, const std::string& key) {
    if (value.is_null()) {
        return {};
    }
    RequireLength(value, 3, key);
    return {ToFloat(value.at(0)), ToFloat(value.at(1)), ToFloat(value.at(2))};
}

Matrix4x4 ToMatrix(const Json& value, const std::string& key) {
    if (value.is_null()) {
        return {};
    }
    RequireLength(value, kMatrixSize, key);
    std::array<float, kMatrixSize> v{};
    for (std::size_t i = 0; i < kMatrixSize; ++i) {
        v[i] = ToFloat(value.at(i));
    }
    Matrix4x4 m;
    m.M11 = v[0], m.M12 = v[1], m.M13 = v[2], m.M14 = v[3];
    m.M21 = v[4], m.M22 = v[5], m.M23 = v[6], m.M24 = v[7];
    m.M31 = v[8], m.M32 = v[9], m.M33 = v[10], m.M34 = v[11];
    m.M41 = v[12], m.M42 = v[13], m.M43 = v[14], m.M44 = v[15];
    return m;
}

std::array<std::int32_t, 2> ToIntPair(const Json& value, const std::string& key) {
    if (value.is_null()) {
        return {};
    }
    RequireLength(value, 2, key);
    // A null pair gives two zeros, but a null inside a pair is an error: [null, 3] raises the type
    // error.
    return {RequireInt(value.at(0)), RequireInt(value.at(1))};
}

std::int32_t RequireInt(const Json& value) {
    // Asking the library for an int from null raises its type error; every other kind follows the
    // same saturating route as ToInt.
    return value.is_null() ? value.get<std::int32_t>() : NumberToInt(value);
}

float RequireNumber(const Json& value) {
    // Unlike ToFloat this takes no text, so a "NaN" written by Float is refused here.
    return value.is_null() ? value.get<float>() : NumberToFloat(value);
}

bool RequireBool(const Json& value) {
    return value.get<bool>();
}

std::string RequireString(const Json& value) {
    return value.get<std::string>();
}

Vector3 RequireNumberVector(const Json& value, const std::string& key) {
    RequireLength(value, 3, key);
    return {RequireNumber(value.at(0)), RequireNumber(value.at(1)), RequireNumber(value.at(2))};
}

const Json& RequireObject(const Json& value) {
    // Called only for its check: get_ref throws unless the value is an object.
    static_cast<void>(value.get_ref<const Json::object_t&>());
    return value;
}

// The pointers refer into value, which must outlive the list and stay unmodified while it is used.
// A lone 7 is treated like [7], and an object's values come in the order of its keys.
std::vector<const Json*> ListValues(const Json& value) {
    std::vector<const Json*> values;
    if (value.is_null()) {
        return values;
    }
    if (value.is_array() || value.is_object()) {
        values.reserve(value.size());
        for (const Json& element : value) {
            values.push_back(&element);
        }
    } else {
        values.push_back(&value);
    }
    return values;
}

void Read(const Json& record, const char* key, std::int32_t& member) {
    // On a record that is not an object find returns end(), so nothing is read and no error is
    // raised. The conversion runs before the assignment, so a value that throws leaves the member
    // untouched.
    if (const auto found = record.find(key); found != record.end()) {
        member = ToInt(*found);
    }
}

void Read(const Json& record, const char* key, std::uint32_t& mask) {
    if (const auto found = record.find(key); found != record.end()) {
        mask = static_cast<std::uint32_t>(ToInt(*found));
    }
}

void Read(const Json& record, const char* key, float& member) {
    if (const auto found = record.find(key); found != record.end()) {
        member = ToFloat(*found);
    }
}

void Read(const Json& record, const char* key, bool& member) {
    if (const auto found = record.find(key); found != record.end()) {
        member = ToBool(*found);
    }
}

void Read(const Json& record, const char* key, std::string& member) {
    if (const auto found = record.find(key); found != record.end()) {
        member = ToString(*found);
    }
}

void Read(const Json& record, const char* key, Vector3& member) {
    if (const auto found = record.find(key); found != record.end()) {
        member = ToVector(*found, key);
    }
}

void Read(const Json& record, const char* key, Matrix4x4& member) {
    if (const auto found = record.find(key); found != record.end()) {
        member = ToMatrix(*found, key);
    }
}

// Has its own name because Read on a std::array pads a short list and accepts null elements,
// whereas a pair must hold two numbers.
void ReadPair(const Json& record, const char* key, std::array<std::int32_t, 2>& member) {
    if (const auto found = record.find(key); found != record.end()) {
        member = ToIntPair(*found, key);
    }
}

void Read(const Json& record, const char* key, std::vector<std::int32_t>& member) {
    if (const auto found = record.find(key); found != record.end()) {
        // Replaces the old list rather than appending to it; a null value leaves it empty and null
        // elements become 0.
        member.clear();
        for (const Json* element : ListValues(*found)) {
            member.push_back(ToInt(*element));
        }
    }
}

} // namespace Qor::Game::Scripts::SnapshotValues
