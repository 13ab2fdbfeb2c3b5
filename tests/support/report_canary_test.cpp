// Every program that drives the simulated platform holds this case. The hook
// that turns winsim's reports into test failures is linked in only when the
// build says so explicitly; without it a wrong box text, an unexpected box or
// an unfinished story prints a line and fails nothing. This case fails then.
#include "winsim/report.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(SimulatedPlatformReports, AReportedMismatchFailsTheRunningTest) {
    EXPECT_NONFATAL_FAILURE(winsim::reportFailure("a deliberate mismatch of the canary"),
                            "a deliberate mismatch of the canary");
}
