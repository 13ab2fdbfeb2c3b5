// The main window's contents: menu bar, fonts, the note list on the left and
// the editor filling the rest.
#pragma once

#include "shell/winapi.h"

// The note list keeps this width; the editor takes what is left.
inline constexpr int listWidth = 200;

// Builds menus, fonts and both controls for the main window `hwnd` (called
// during WM_CREATE, before hwndMain is set) and focuses the editor.
void createControls(HWND hwnd);

// Fits the controls to the client area of `hwnd`.
void layoutControls(HWND hwnd);
