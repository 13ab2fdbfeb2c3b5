// The system's wait cursor, shown while the user waits for a note to be read
// or written, as Windows programs do during work that holds the window.
#pragma once

#include "shell/winapi.h"

// Shows the wait cursor; gives the cursor to put back.
HCURSOR showWaitCursor();

// Puts back the cursor showWaitCursor replaced, before any box appears.
void restoreCursor(HCURSOR previous);
