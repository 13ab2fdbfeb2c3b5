// The simulated local time: a clock that stands still, so that a test knows
// what Time/Date inserts; and the user's locale, English (United States).
#pragma once

#include "shell/winapi.h"

namespace winsim {

// Tuesday 5 March 2024, 2:07:09 PM.
SYSTEMTIME simulatedLocalTime();

} // namespace winsim
