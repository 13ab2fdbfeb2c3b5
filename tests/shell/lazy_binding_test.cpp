// A procedure binds at its first call, and loading its library may change the
// thread's last error: what the caller reads after the call must be what it
// set before, or the procedure's own error.
#include "shell/winapi.h"

#include <gtest/gtest.h>

#ifdef _WIN32
extern "C" __declspec(dllimport) DWORD GetLastError();
extern "C" __declspec(dllimport) void SetLastError(DWORD errorCode);
#else
#include "winsim/exports.h"
#include "winsim/last_error.h"
#endif

namespace {

DWORD lastError() {
#ifdef _WIN32
    return GetLastError();
#else
    return winsim::lastError();
#endif
}

void setLastError(DWORD error) {
#ifdef _WIN32
    SetLastError(error);
#else
    winsim::setLastError(error);
#endif
}

// Any value no loader leaves behind.
constexpr DWORD errorBeforeTheCall = 0x2A2A;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;

// Each test makes fresh slots of the table's kind, so each binds at its first
// call there.
void forgetLoadedLibraries() {
#ifndef _WIN32
    winsim::forgetLoadedLibraries(); // as in a new process
#endif
}

TEST(LazyBinding, theFirstCallKeepsTheLastErrorTheCallerSet) {
    forgetLoadedLibraries();
    // Nothing else in this program loads comdlg32, and under Wine its first
    // load leaves 0 behind.
    ASSERT_EQ(win::GetModuleHandleW(u"comdlg32.dll"), nullptr);
    win::Procedure<DWORD()> commDlgExtendedError{"comdlg32.dll", "CommDlgExtendedError"};
    setLastError(errorBeforeTheCall);
    EXPECT_EQ(commDlgExtendedError(), 0u);
    EXPECT_EQ(lastError(), errorBeforeTheCall) << "the binding changed the last error";
}

TEST(LazyBinding, theFirstCallLeavesTheProcedureItsOwnError) {
    forgetLoadedLibraries();
    win::Procedure<HMODULE(const WCHAR*)> getModuleHandle{"kernel32.dll", "GetModuleHandleW"};
    setLastError(errorBeforeTheCall);
    EXPECT_EQ(getModuleHandle(u"no such library.dll"), nullptr);
    EXPECT_EQ(lastError(), ERROR_MOD_NOT_FOUND) << "the binding hid the procedure's own error";
}

} // namespace
