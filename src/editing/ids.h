// Command and control ids: menu items, shortcuts and the two child controls.
#pragma once

#include "shell/winapi.h"

// WM_COMMAND delivers menu, accelerator and control ids alike in the low word of wParam, so each
// value here fits a WORD and differs from the rest; the controls start at 1000, above the
// commands.
inline constexpr WORD IDM_NEW = 101;
inline constexpr WORD IDM_OPEN = 102;
inline constexpr WORD IDM_SAVE = 103;
inline constexpr WORD IDM_SAVEAS = 104;
inline constexpr WORD IDM_EXIT = 105;
inline constexpr WORD IDM_NEWNOTE = 106;
inline constexpr WORD IDM_DELETE = 107;
inline constexpr WORD IDM_UNDO = 201;
inline constexpr WORD IDM_CUT = 202;
inline constexpr WORD IDM_COPY = 203;
inline constexpr WORD IDM_PASTE = 204;
inline constexpr WORD IDM_SELECTALL = 205;
inline constexpr WORD IDM_ABOUT = 301;
inline constexpr WORD IDC_LIST = 1000;
inline constexpr WORD IDC_EDIT = 1001;
