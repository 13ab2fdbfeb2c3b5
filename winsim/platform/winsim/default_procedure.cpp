// DefWindowProcW: what the system does with a message the window leaves to it.
#include "winsim/procedures.h"
#include "winsim/system_constants.h"
#include "winsim/units.h"
#include "winsim/window.h"

namespace winsim {

namespace {

constexpr LPARAM altDownBit = LPARAM(1) << 29; // the key message's context code

LRESULT systemCommand(Window* window, WPARAM command) {
    switch (command & 0xFFF0) {
    case SC_CLOSE: send(window, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: minimizeWindow(topLevelOf(window)); break;
    case SC_RESTORE: restoreWindow(topLevelOf(window)); break;
    default: break;
    }
    return 0;
}

} // namespace

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = findWindow(handle);
    if (window == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE: {
        // The window's text comes from the creation record here, so a window
        // procedure that swallows WM_NCCREATE leaves its window without a caption.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        window->text = create != nullptr ? unitsOf(create->lpszName) : std::u16string();
        return 1;
    }
    case WM_SETTEXT: window->text = unitsOf(reinterpret_cast<const WCHAR*>(lParam)); return 1;
    case WM_GETTEXT:
        return copyOut(window->text, reinterpret_cast<WCHAR*>(lParam),
                       static_cast<std::size_t>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    case WM_CLOSE: destroyWindow(window); return 0;
    case WM_SYSCOMMAND: return systemCommand(window, wParam);
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & altDownBit) != 0) {
            postMessage(topLevelOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_ACTIVATE:
        // An activated window that is not minimised takes the keyboard focus itself.
        if (loWord(wParam) != WA_INACTIVE && hiWord(wParam) == 0) {
            setFocus(window);
        }
        return 0;
    case WM_QUERYENDSESSION: return 1;
    default: return 0;
    }
}

} // namespace winsim
