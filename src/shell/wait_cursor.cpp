#include "shell/wait_cursor.h"

HCURSOR showWaitCursor() {
    return win::SetCursor(win::LoadCursorW(nullptr, reinterpret_cast<const WCHAR*>(IDC_WAIT)));
}

void restoreCursor(HCURSOR previous) {
    win::SetCursor(previous); // the cursor it replaces is the wait cursor, not worth keeping
}
