// The program's main body and its main window procedure.
#pragma once

#include "shell/winapi.h"

// Runs the whole program: prepares the notes folder, shows the main window and
// runs the message loop until the window is gone. Every global starts afresh,
// so one process (a test) can run the program many times. Returns the exit
// status: 0 after a normal close, non-zero when the window could not be made.
int runVintrelNotes();

LRESULT wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
