// The timers of the desktop's windows (timers.cpp): what SetTimer starts and
// the queue turns into WM_TIMER when nothing else waits.
#pragma once

#include "winsim/desktop.h"

#include <functional>
#include <optional>

namespace winsim {

// Whether a timer's window may be given a message now (the GetMessageW filter).
using TimerFilter = std::function<bool(HWND)>;

// The timer due first, if one is due now; it is due again a period later.
std::optional<Timer> takeDueTimer(const TimerFilter& wanted);

// Whether a timer is due now; nothing changes.
bool timerDue(const TimerFilter& wanted);

// While a user waits: moves the clock to the next timer due within the wait,
// or to the wait's end. False when nobody waits.
bool waitOn(const TimerFilter& wanted);

// What a modal loop (a box's) does while it waits: each timer due now is
// sent its WM_TIMER, once, as the loop's GetMessageW would hand it on.
void dispatchDueTimers();

// A window's timers end with it.
void killTimersOf(HWND window);

} // namespace winsim
