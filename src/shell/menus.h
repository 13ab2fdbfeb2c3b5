// The menu bar and the keyboard shortcuts, both built from the command table.
#pragma once

#include "shell/winapi.h"

// Builds the menu bar ("&File", "&Edit", "&Help") and attaches it to `hwnd`.
void createMenuBar(HWND hwnd);

// The accelerator table of the shortcuts the menu texts name.
HACCEL createShortcuts();
