#include "shell/timers.h"

#include "shell/globals.h"

void startTimer(UINT_PTR id, UINT milliseconds) {
    if (hwndMain == nullptr) {
        // Without a window SetTimer would make a timer of the thread, under
        // an id of its own, that nothing stops and the window never hears.
        return;
    }
    // Refused only for want of resources: the timer then never fires, which
    // the callers survive (what it would do is done at the next chance).
    (void)win::SetTimer(hwndMain, id, milliseconds, nullptr);
}

void stopTimer(UINT_PTR id) {
    (void)win::KillTimer(hwndMain, id); // a timer that is not running is no failure
}
