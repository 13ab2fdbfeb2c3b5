// How the simulated platform, and whatever drives it, report an unmet
// expectation. The platform knows no test framework: a test harness installs
// the hook that turns a report into a failure of the running test.
#pragma once

#include <string>

namespace winsim {

using FailureHook = void (*)(const std::string& message);

// Where reports go from now on; null (the start) sends them to standard error.
void setFailureHook(FailureHook hook);

void reportFailure(const std::string& message);

} // namespace winsim
