#include "shell/timers.h"

#include "shell/globals.h"

void startTimer(UINT_PTR id, UINT milliseconds) {
    // Refused only for want of resources: the timer then never fires, which
    // the callers survive (what it would do is done at the next chance).
    (void)win::SetTimer(hwndMain, id, milliseconds, nullptr);
}

void stopTimer(UINT_PTR id) {
    (void)win::KillTimer(hwndMain, id); // a timer that is not running is no failure
}
