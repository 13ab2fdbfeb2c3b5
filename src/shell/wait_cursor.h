// The system's wait cursor, shown while the user waits for a note to be read
// or written, as Windows programs do during work that holds the window.
#pragma once

#include "shell/winapi.h"

// Shows the wait cursor for as long as it lives and puts the previous cursor
// back when it goes, on every way out of the work, a thrown failure too. End
// its life before any box appears.
struct WaitCursor {
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    HCURSOR previous;
};
