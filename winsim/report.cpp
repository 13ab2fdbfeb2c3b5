/*
 * Turns an unmet expectation into a GoogleTest failure, or a line on standard error when no test
 * runs; the failure is non-fatal, so callers must stop by themselves.
 */
#include "winsim/report.h"

#include "winsim/desktop.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace winsim {

void reportFailure(const std::string& message) {
    if (testing::UnitTest::GetInstance()->current_test_info() == nullptr) {
        std::fprintf(stderr, "winsim: %s\n", message.c_str());
        return;
    }
    ADD_FAILURE() << message;
}

void abandonStory(const std::string& message) {
    reportFailure(message);
    desktop().steps.clear();
    desktop().ended = true;
}

} // namespace winsim
