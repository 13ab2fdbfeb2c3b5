#include "app.h"

#include "editing/commands.h"
#include "editing/document.h"
#include "editing/ids.h"
#include "editing/note_flows.h"
#include "shell/controls.h"
#include "shell/globals.h"
#include "store/notes_folder.h"

#include <array>
#include <exception>

namespace {

constexpr std::string_view windowClassName = "VintrelNotesWindow";
constexpr DWORD mainWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int mainWindowWidth = 900;
constexpr int mainWindowHeight = 620;
constexpr BYTE ctrlKey = FVIRTKEY | FCONTROL;
constexpr int startFailureStatus = 1;

// The control that had the keyboard focus when the window was last
// deactivated; it gets the focus back when the window is activated again.
HWND focusBeforeDeactivation = nullptr;

void resetGlobals() {
    hInstance = nullptr;
    hwndMain = hwndList = hwndEdit = nullptr;
    hFontEdit = nullptr;
    resetDocument();
    focusBeforeDeactivation = nullptr;
}

ATOM registerWindowClass(const WCHAR* className) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.lpfnWndProc = wndProc;
    windowClass.hInstance = hInstance;
    windowClass.hCursor = win::LoadCursorW(nullptr, reinterpret_cast<const WCHAR*>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = className;
    return win::RegisterClassExW(&windowClass);
}

HACCEL createShortcuts() {
    std::array<ACCEL, 5> shortcuts{{
        {ctrlKey, 'N', IDM_NEW},
        {ctrlKey, 'O', IDM_OPEN},
        {ctrlKey, 'S', IDM_SAVE},
        {ctrlKey, 'Z', IDM_UNDO},
        {ctrlKey, 'A', IDM_SELECTALL},
    }};
    return win::CreateAcceleratorTableW(shortcuts.data(), static_cast<int>(shortcuts.size()));
}

void runMessageLoop(HACCEL shortcuts) {
    MSG msg{};
    for (;;) {
        const BOOL result = win::GetMessageW(&msg, nullptr, 0, 0);
        if (result == 0) {
            return;
        }
        if (result == -1) {
            continue; // a failed fetch is not the end of the program
        }
        // Shortcuts work whichever control has the focus.
        if (win::TranslateAcceleratorW(hwndMain, shortcuts, &msg) != 0) {
            continue;
        }
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
}

// Keystrokes must land in a control after a box, a dialog or another program
// had the focus, not in the bare main window.
LRESULT onActivate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (loWord(wParam) == WA_INACTIVE) {
        HWND focused = win::GetFocus();
        if (focused == hwndList || focused == hwndEdit) {
            focusBeforeDeactivation = focused;
        }
        return 0;
    }
    if (focusBeforeDeactivation != nullptr) {
        win::SetFocus(focusBeforeDeactivation);
        return 0;
    }
    return win::DefWindowProcW(hwnd, WM_ACTIVATE, wParam, lParam);
}

LRESULT handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        createControls(hwnd);
        refreshFileList();
        return 0;
    case WM_DESTROY: win::PostQuitMessage(0); return 0;
    case WM_SIZE: layoutControls(hwnd); return 0;
    case WM_ACTIVATE: return onActivate(hwnd, wParam, lParam);
    case WM_CLOSE:
        if (confirmSave(hwnd)) {
            win::DestroyWindow(hwnd);
        }
        return 0;
    case WM_QUERYENDSESSION:
        // Signing out or shutting down asks about unsaved text like a close.
        return confirmSave(hwnd) ? 1 : 0;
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
    resetGlobals();
    hInstance = getModuleHandle();
    prepareNotesFolder();

    const std::u16string className = utf16str(windowClassName);
    // Without a window there is nothing to show a box in, and a message loop
    // would wait for ever: the process ends and says it failed.
    if (registerWindowClass(className.c_str()) == 0) {
        return startFailureStatus;
    }
    hwndMain = win::CreateWindowExW(0, className.c_str(), utf16ptr(appName), mainWindowStyle,
                                    CW_USEDEFAULT, CW_USEDEFAULT, mainWindowWidth, mainWindowHeight,
                                    nullptr, nullptr, hInstance, nullptr);
    if (hwndMain == nullptr) {
        return startFailureStatus;
    }
    win::ShowWindow(hwndMain, SW_SHOW);
    win::UpdateWindow(hwndMain);

    runMessageLoop(createShortcuts());
    return 0;
}
