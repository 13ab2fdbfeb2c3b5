/*
 * Builds a small window program and runs its message loop, keeping what it observes in one shared
 * Program object. start() clears that object and creates the window, whose procedure makes the
 * controls during WM_CREATE and lays them out on WM_SIZE. run() then pumps messages until WM_QUIT,
 * offering them to the accelerator table before they are translated and dispatched. The procedure
 * and the loop append to the records, which the counting and notification functions read. start()
 * has to come first, as run() needs its window and table.
 */
#include "test_program.h"

#include "winsim/user.h"

#include <algorithm>

namespace testprogram {

namespace {

// createControls() reads this while CreateWindowExW is running, so start() has to set it before
// that call.
MenuBar menuBarShown = MenuBar::shown;

void createControls(HWND window) {
    if (menuBarShown == MenuBar::shown) {
        HMENU bar = win::CreateMenu();
        HMENU file = win::CreatePopupMenu();
        win::AppendMenuW(file, MF_STRING, IDM_SAVE, u"&Save\tCtrl+S");
        win::AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
        win::AppendMenuW(file, MF_STRING, IDM_OTHER, u"&Other && More");
        // With MF_POPUP the id parameter carries the handle of the submenu.
        win::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
        win::SetMenu(window, bar);
    }
    // For a child window the menu parameter is its control id.
    program().list = win::CreateWindowExW(
        WS_EX_CLIENTEDGE, u"LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 200, 400,
        window, reinterpret_cast<HMENU>(UINT_PTR(IDC_LIST)), nullptr, nullptr);
    program().editor = win::CreateWindowExW(
        WS_EX_CLIENTEDGE, u"EDIT", nullptr, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN,
        200, 0, 600, 400, window, reinterpret_cast<HMENU>(UINT_PTR(IDC_EDIT)), nullptr, nullptr);
    win::SetFocus(program().editor);
}

void layoutControls(HWND window) {
    RECT client{};
    win::GetClientRect(window, &client);
    win::MoveWindow(program().list, 0, 0, 200, client.bottom, 1);
    // The width may be negative: a client width of 134 gives -66, and the right edge is still 134.
    win::MoveWindow(program().editor, 200, 0, client.right - 200, client.bottom, 1);
}

LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // main is assigned when CreateWindowExW returns, so it is null for what arrives during
    // creation. Recording comes ahead of the switch, so messages that return early are kept too.
    program().mainHeard.push_back({message, wParam, lParam, program().main == nullptr});
    switch (message) {
    case WM_CREATE: createControls(window); return 0;
    case WM_SIZE: layoutControls(window); return 0;
    case WM_DESTROY: win::PostQuitMessage(0); return 0;
    case WM_COMMAND:
        if (program().onCommand) {
            program().onCommand(loWord(wParam), hiWord(wParam));
        }
        return 0;
    case WM_QUERYENDSESSION:
        if (program().refuseEndSession) {
            // 0 refuses the end of the session; otherwise DefWindowProcW agrees to it.
            return 0;
        }
        break;
    default: break;
    }
    // WM_CLOSE also lands here, and the default answer is to destroy the window.
    return win::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

Program& program() {
    static Program theProgram;
    return theProgram;
}

void start(MenuBar menuBar) {
    winsim::resetDesktop();
    winsim::user().findControlsByIds({.list = IDC_LIST, .editor = IDC_EDIT});
    // Must come before CreateWindowExW: a main handle left from an earlier start would make
    // duringCreation false, and a later reset would wipe what was heard during creation.
    program() = Program{};
    menuBarShown = menuBar;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &windowProcedure;
    windowClass.hInstance = win::GetModuleHandleW(nullptr);
    windowClass.hCursor = win::LoadCursorW(nullptr, reinterpret_cast<const WCHAR*>(IDC_ARROW));
    windowClass.lpszClassName = u"TestProgramWindow";
    win::RegisterClassExW(&windowClass);
    program().main = win::CreateWindowExW(
        0, u"TestProgramWindow", u"Test Program", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
        CW_USEDEFAULT, CW_USEDEFAULT, 900, 620, nullptr, nullptr, windowClass.hInstance, nullptr);
    win::ShowWindow(program().main, SW_SHOW);
    win::UpdateWindow(program().main);
    ACCEL save{FVIRTKEY | FCONTROL, 'S', IDM_SAVE};
    program().accelerators = win::CreateAcceleratorTableW(&save, 1);
}

int run() {
    Program& p = program();
    MSG msg{};
    for (;;) {
        const BOOL result = win::GetMessageW(&msg, nullptr, 0, 0);
        if (result == 0) {
            return static_cast<int>(msg.wParam);
        }
        if (result == -1) {
            ++p.failedGetMessages;
            // msg holds no new message after a failure, so it is not translated or dispatched.
            continue;
        }
        if (win::TranslateAcceleratorW(p.main, p.accelerators, &msg) != 0) {
            continue;
        }
        win::TranslateMessage(&msg);
        p.dispatched.push_back(msg);
        win::DispatchMessageW(&msg);
    }
}

std::vector<WORD> notificationsFrom(WORD controlId) {
    std::vector<WORD> codes;
    for (const Heard& heard : program().mainHeard) {
        // A zero lParam means a menu or an accelerator, even if the id is the same.
        if (heard.message == WM_COMMAND && loWord(heard.wParam) == controlId && heard.lParam != 0) {
            codes.push_back(hiWord(heard.wParam));
        }
    }
    return codes;
}

std::vector<WORD> notificationsFrom(WORD controlId, std::vector<WORD> codes) {
    std::vector<WORD> kept;
    for (WORD code : notificationsFrom(controlId)) {
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) {
            kept.push_back(code);
        }
    }
    return kept;
}

int heardCount(UINT message) {
    return static_cast<int>(
        std::count_if(program().mainHeard.begin(), program().mainHeard.end(),
                      [&](const Heard& heard) { return heard.message == message; }));
}

} // namespace testprogram
