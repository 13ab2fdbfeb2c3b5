// The end of the Windows session (signing out, shutting down): unsaved text
// is asked about as at a close, and what the user did not let go of is kept
// for the next start, as WM_ENDSESSION's documentation advises.
#pragma once

#include "shell/winapi.h"

// WM_QUERYENDSESSION: true when the session may end as far as this window is
// concerned.
bool mayEndSession(HWND owner);

// WM_ENDSESSION. When the session ends, what the user let go of at the
// question goes; any other unsaved text (the question still open, or
// answered Cancel before the user chose to end the session anyway) is
// written to its record at once and kept for the next start.
void sessionEnds(bool ending);
