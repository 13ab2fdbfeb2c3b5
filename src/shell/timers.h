// Timers of the main window: each sends WM_TIMER with its id to the main
// window's procedure when its time has passed and the program has nothing
// else to do, again every period, until it is stopped.
#pragma once

#include "shell/winapi.h"

// Starts the timer, or starts it afresh when it runs already; before the
// main window exists, nothing.
void startTimer(UINT_PTR id, UINT milliseconds);
void stopTimer(UINT_PTR id);
