// The thread's last-error value, as kernel32 keeps it for each thread.
#pragma once

#include "shell/winapi.h"

namespace winsim {

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;

DWORD lastError();
void setLastError(DWORD error);

} // namespace winsim
