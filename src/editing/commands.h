// Dispatch of every menu command, shortcut and control notification.
#pragma once

#include "shell/winapi.h"

// id and code are the low and high words of WM_COMMAND's wParam.
void handleCommand(HWND owner, WORD id, WORD code);
