/*
 * Layers thin exception types over the standard ones, each handing its message to the base class,
 * where what() returns it. The base decides which general handler applies: the argument and
 * invalid-operation types are logic errors, the others runtime errors. None of the types here
 * derives from another, so a handler for one does not catch its neighbours.
 */
#pragma once
// The system's error vocabulary: every reported failure is one of these, carrying a ready message.

#include <stdexcept>
#include <string>

namespace Qor {

class ArgumentException : public std::invalid_argument {
public:
    explicit ArgumentException(const std::string& message) : std::invalid_argument(message) {}
};

class InvalidOperationException : public std::logic_error {
public:
    explicit InvalidOperationException(const std::string& message) : std::logic_error(message) {}
};

class IOException : public std::runtime_error {
public:
    explicit IOException(const std::string& message) : std::runtime_error(message) {}
};

class FormatException : public std::runtime_error {
public:
    explicit FormatException(const std::string& message) : std::runtime_error(message) {}
};

class InvalidDataException : public std::runtime_error {
public:
    explicit InvalidDataException(const std::string& message) : std::runtime_error(message) {}
};

// Not an IOException: code that handles both must name both or catch std::runtime_error.
class FileNotFoundException : public std::runtime_error {
public:
    explicit FileNotFoundException(const std::string& message) : std::runtime_error(message) {}
};

class DirectoryNotFoundException : public std::runtime_error {
public:
    explicit DirectoryNotFoundException(const std::string& message) : std::runtime_error(message) {}
};

// A handler for std::runtime_error also catches a cancellation, so one that treats it apart must
// come first.
class OperationCanceledException : public std::runtime_error {
public:
    explicit OperationCanceledException(const std::string& message = "The operation was canceled.")
        : std::runtime_error(message) {}
};

// Fixed texts of the standard exceptions the system throws itself.
namespace Messages {
// ThrowOutOfRange wraps this text in std::out_of_range, a logic error that handlers for
// std::runtime_error let pass.
inline constexpr const char* OutOfRange = "Specified argument was out of the range of valid values.";
inline constexpr const char* KeyNotFound = "The given key was not present in the dictionary.";
inline constexpr const char* DuplicateKey = "An item with the same key has already been added.";
inline constexpr const char* NoMatchingElement = "Sequence contains no matching element";
inline constexpr const char* DestinationTooShort = "Destination is too short.";
inline constexpr const char* Canceled = "The operation was canceled.";
} // namespace Messages

// Throws the standard out-of-range exception with the fixed out-of-range text.
[[noreturn]] void ThrowOutOfRange();

} // namespace Qor
