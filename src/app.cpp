#include "app.h"

#include "editing/commands.h"
#include "editing/document.h"
#include "editing/find_commands.h"
#include "editing/folder_follow.h"
#include "editing/menu_commands.h"
#include "editing/note_transfer.h"
#include "editing/recovery.h"
#include "editing/session_end.h"
#include "shell/controls.h"
#include "shell/find_dialog.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/menus.h"
#include "store/notes_folder.h"

#include <exception>

namespace {

// Without a window there is nothing to show a box in, and a message loop
// would wait for ever: the process ends and says it failed.
constexpr int startFailureStatus = 1;

LRESULT handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (isFindDialogMessage(message)) { // a registered number, not a constant
        onFindDialogRequest(hwnd);
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        createControls(hwnd);
        refreshFileList();
        return 0;
    case WM_DESTROY:
        stopFollowingFolder();
        forgetFindDialog(); // it goes with the window that owns it
        endRecovery();
        win::PostQuitMessage(0);
        return 0;
    case WM_SIZE: layoutControls(hwnd); return 0;
    case WM_ACTIVATE:
        if (loWord(wParam) != WA_INACTIVE) {
            onWindowActivated();
        }
        return onActivate(hwnd, wParam, lParam);
    case WM_WAITABLE_SIGNALLED: onFolderSignalled(); return 0;
    case WM_CLOSE:
        if (confirmSave(hwnd)) {
            win::DestroyWindow(hwnd);
        }
        return 0;
    case WM_QUERYENDSESSION:
        // Signing out or shutting down asks about unsaved text like a close.
        return mayEndSession(hwnd) ? 1 : 0;
    case WM_ENDSESSION: sessionEnds(wParam != 0); return 0;
    case WM_TIMER:
        return onRecoveryTimer(static_cast<UINT_PTR>(wParam)) ||
                       onFolderTimer(static_cast<UINT_PTR>(wParam))
                   ? 0
                   : win::DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_COMMAND: handleCommand(hwnd, loWord(wParam), hiWord(wParam)); return 0;
    default: return win::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

LRESULT wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // An exception must never unwind through the system's frames, which
    // would end the program with the user's text. The flows that move a
    // note's text catch their own failures and tell the user; what is left
    // (memory running out while a caption or the list is made) drops that
    // message's work. A window whose controls could not be made is not made.
    try {
        return handleMessage(hwnd, message, wParam, lParam);
    } catch (const std::exception&) {
        return message == WM_CREATE ? -1 : 0;
    }
}

int runVintrelNotes() {
    resetShellGlobals();
    resetDocument();
    resetFindCommands();
    resetRecovery();
    resetFolderFollowing();
    hInstance = getModuleHandle();
    prepareNotesFolder();
    if (!registerMainWindowClass(wndProc)) {
        return startFailureStatus;
    }
    hwndMain = createMainWindow();
    if (hwndMain == nullptr) {
        return startFailureStatus;
    }
    showMainWindow(hwndMain);
    startFollowingFolder();
    restoreUnsavedText();
    runMessageLoop(createShortcuts());
    return 0;
}
