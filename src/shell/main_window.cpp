#include "shell/main_window.h"

#include "shell/find_dialog.h"
#include "shell/globals.h"

namespace {

constexpr std::string_view windowClassName = "VintrelNotesWindow";
// WS_CLIPCHILDREN keeps the window's own background painting off the list and the editor, which
// would otherwise flicker.
constexpr DWORD mainWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int mainWindowWidth = 900;
constexpr int mainWindowHeight = 620;

// The control that had the keyboard focus when the window was last
// deactivated; it gets the focus back when the window is activated again.
HWND focusBeforeDeactivation = nullptr;

constexpr std::intptr_t nothingToWaitFor = -1;
std::intptr_t loopWaitable = nothingToWaitFor;

// Whether GetMessageW would give a message at once. Looking also delivers
// what other threads sent, which MsgWaitForMultipleObjectsEx woke for but
// GetMessageW would deliver and then wait on.
bool messageWaiting() {
    MSG look{};
    return win::PeekMessageW(&look, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

// Returns once GetMessageW has a message to give at once, telling the main
// window each time the waitable thing is signalled meanwhile. After each
// signal the queue has its turn, so that a burst of changes never holds up
// the user's keys.
void waitForMessage() {
    while (loopWaitable != nothingToWaitFor) {
        const HANDLE waitable = reinterpret_cast<HANDLE>(loopWaitable);
        const DWORD woke = win::MsgWaitForMultipleObjectsEx(1, &waitable, INFINITE, QS_ALLINPUT,
                                                            MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) {
            sendMessage(hwndMain, WM_WAITABLE_SIGNALLED, 0, 0);
        } else if (woke != WAIT_OBJECT_0 + 1) {
            return; // the thing can no longer be waited for: GetMessageW waits as ever
        }
        if (messageWaiting()) {
            return;
        }
    }
}

} // namespace

bool registerMainWindowClass(WNDPROC procedure) {
    const std::u16string className = utf16str(windowClassName);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = hInstance;
    windowClass.hCursor = win::LoadCursorW(nullptr, reinterpret_cast<const WCHAR*>(IDC_ARROW));
    // A system colour stands in for a brush as its index plus one, so that index 0 is not mistaken
    // for no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = className.c_str();
    return win::RegisterClassExW(&windowClass) != 0;
}

HWND createMainWindow() {
    return win::CreateWindowExW(0, utf16ptr(windowClassName), utf16ptr(appName), mainWindowStyle,
                                CW_USEDEFAULT, CW_USEDEFAULT, mainWindowWidth, mainWindowHeight,
                                nullptr, nullptr, hInstance, nullptr);
}

void showMainWindow(HWND window) {
    win::ShowWindow(window, SW_SHOW);
    win::UpdateWindow(window);
}

void setMainWindowCaption(std::string_view caption) {
    setWindowText(hwndMain, caption);
}

PreparedCaption prepareMainWindowCaption(std::string_view caption) {
    return PreparedCaption{utf16str(caption)};
}

void setMainWindowCaption(const PreparedCaption& caption) {
    // The system reports nothing worth acting on.
    win::SetWindowTextW(hwndMain, caption.units.empty() ? nullptr : caption.units.c_str());
}

void showWarning(std::string_view text) {
    messageBox(hwndMain, text, appName, MB_ICONWARNING);
}

void runMessageLoop(HACCEL shortcuts) {
    MSG msg{};
    for (;;) {
        waitForMessage();
        const BOOL result = win::GetMessageW(&msg, nullptr, 0, 0);
        if (result == 0) {
            return;
        }
        if (result == -1) {
            continue; // a failed fetch is not the end of the program
        }
        // Enter, Escape and Tab work inside the Find or Replace dialog; the
        // dialog's keys are its own, before any shortcut.
        if (takeFindDialogMessage(msg)) {
            continue;
        }
        if (win::TranslateAcceleratorW(hwndMain, shortcuts, &msg) != 0) {
            continue;
        }
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
}

void waitInMessageLoop(std::intptr_t waitable) {
    loopWaitable = waitable;
}

LRESULT onActivate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // Only the low word tells the activation state; the high word says whether the window is
    // minimized.
    if (loWord(wParam) == WA_INACTIVE) {
        HWND focused = win::GetFocus();
        // Focus anywhere else leaves the earlier choice standing, so a null or foreign handle
        // never replaces it.
        if (focused == hwndList || focused == hwndEdit) {
            focusBeforeDeactivation = focused;
        }
        return 0;
    }
    if (focusBeforeDeactivation != nullptr) {
        // The default handling is skipped here because it would put the focus on the main window
        // itself. It runs only while no control has been remembered yet.
        win::SetFocus(focusBeforeDeactivation);
        return 0;
    }
    return win::DefWindowProcW(hwnd, WM_ACTIVATE, wParam, lParam);
}

void giveEditorTheFocus() {
    if (win::GetFocus() == hwndList) {
        win::SetFocus(hwndEdit);
    } else {
        focusBeforeDeactivation = hwndEdit;
    }
}

void resetShellGlobals() {
    hInstance = nullptr;
    hwndMain = hwndList = hwndEdit = nullptr;
    hFontEdit = nullptr;
    focusBeforeDeactivation = nullptr;
    loopWaitable = nothingToWaitFor;
    resetFindDialog();
}
