/*
 * Defines the shared handles, all null until the start fills them in.
 */
#include "shell/globals.h"

HINSTANCE hInstance = nullptr;
HWND hwndMain = nullptr;
HWND hwndList = nullptr;
HWND hwndEdit = nullptr;
HFONT hFontEdit = nullptr;
