// What the simulated platform and user report as unmet fails the running
// GoogleTest; outside a test (while the framework starts or ends) it goes to
// standard error.
#include "winsim/report.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

void failTheRunningTest(const std::string& message) {
    if (testing::UnitTest::GetInstance()->current_test_info() == nullptr) {
        std::fprintf(stderr, "winsim: %s\n", message.c_str());
        return;
    }
    ADD_FAILURE() << message;
}

// Installed before main, so the first report of the first test is caught.
[[maybe_unused]] const bool installed = (winsim::setFailureHook(&failTheRunningTest), true);

} // namespace
