// Window size and show state: the fixed frame around a top-level window's
// client area, moving, showing, minimising and restoring.
#include "winsim/procedures.h"
#include "winsim/system_constants.h"
#include "winsim/window.h"

#include <algorithm>

namespace winsim {

namespace {

// The frame of a top-level window on an unscaled display: the sizing border
// on the left, right and bottom, the caption with the top border, and the menu
// bar when the window has a menu. A 900 by 620 window with a menu thus has a
// client area of 884 by 561.
constexpr int frameBorder = 8;
constexpr int frameCaption = 31;
constexpr int frameMenuBar = 20;

} // namespace

RECT clientRectOf(const Window* window) {
    if (window->parent != nullptr) {
        return RECT{0, 0, std::max(window->width, 0), std::max(window->height, 0)};
    }
    if (window->minimized) {
        return RECT{0, 0, 0, 0};
    }
    const int menuBar = window->menu != nullptr ? frameMenuBar : 0;
    return RECT{0, 0, std::max(window->width - 2 * frameBorder, 0),
                std::max(window->height - frameCaption - frameBorder - menuBar, 0)};
}

void sendSize(Window* topLevel) {
    const RECT client = clientRectOf(topLevel);
    send(topLevel, WM_SIZE, topLevel->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
         makeLParam(client.right, client.bottom));
}

void minimizeWindow(Window* topLevel) {
    if (topLevel == nullptr || topLevel->minimized) {
        return;
    }
    topLevel->minimized = true;
    if (desktop().active == topLevel) {
        activate(nullptr, WA_INACTIVE); // the minimised window gives up activation
    }
    sendSize(topLevel);
}

void restoreWindow(Window* topLevel) {
    if (topLevel == nullptr || !topLevel->minimized) {
        return;
    }
    topLevel->minimized = false;
    sendSize(topLevel);
    activate(topLevel, WA_ACTIVE);
}

void resizeWindow(Window* topLevel, int width, int height) {
    topLevel->width = width;
    topLevel->height = height;
    if (!topLevel->minimized) {
        sendSize(topLevel);
    }
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    Window* window = findWindow(handle);
    if (window == nullptr || rect == nullptr) {
        return 0;
    }
    *rect = clientRectOf(window);
    return 1;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL /*repaint*/) {
    Window* window = findWindow(handle);
    if (window == nullptr) {
        return 0;
    }
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    if (window->parent == nullptr && !window->minimized) {
        sendSize(window);
    }
    return 1;
}

BOOL ShowWindow(HWND handle, int command) {
    Window* window = findWindow(handle);
    if (window == nullptr) {
        return 0;
    }
    const BOOL wasVisible = window->visible ? 1 : 0;
    const bool topLevel = window->parent == nullptr;
    switch (command) {
    case SW_HIDE:
        window->visible = false;
        if (desktop().active == window) {
            activate(nullptr, WA_INACTIVE);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        window->visible = true;
        minimizeWindow(topLevel ? window : nullptr);
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: window->visible = true; break;
    default:
        window->visible = true;
        if (topLevel && window->minimized && command != SW_SHOW) {
            restoreWindow(window);
        } else if (topLevel && desktop().active != window) {
            activate(window, WA_ACTIVE); // only a window that is not active yet is activated
        }
        break;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND handle) {
    return findWindow(handle) != nullptr ? 1 : 0;
}

// Nothing is painted here; the call only says whether the window exists.
BOOL InvalidateRect(HWND handle, const RECT* /*area*/, BOOL /*erase*/) {
    return handle == nullptr || findWindow(handle) != nullptr ? 1 : 0;
}

} // namespace winsim
