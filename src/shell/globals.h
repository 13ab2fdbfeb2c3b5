// The window handles and names that live for the whole run. They are set once
// during start (the handles by main and createControls) and read by the
// editing flows.
#pragma once

#include "shell/winapi.h"

// The main window's first caption, the end of every caption and the caption
// of the save prompt and the error boxes.
inline constexpr std::string_view appName = "Vintrel Notes";

extern HINSTANCE hInstance;
extern HWND hwndMain;
extern HWND hwndList;
extern HWND hwndEdit;
extern HFONT hFontEdit;
