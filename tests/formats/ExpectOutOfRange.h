#pragma once
// Assertions on the standard out-of-range exception and its fixed texts.

#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Qor::Tests {

template <typename F>
void ExpectOutOfRange(F&& action, const std::string& message = Messages::OutOfRange) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(e.what(), message);
    }
}

// Runs action on damaged data: it may return or throw std::out_of_range, nothing else.
template <typename F>
void ExpectOnlyOutOfRange(F&& action) {
    try {
        action();
    } catch (const std::out_of_range&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected exception: " << e.what();
    }
}

} // namespace Qor::Tests
