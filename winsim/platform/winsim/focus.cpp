// Activation of top-level windows and the keyboard focus.
#include "winsim/procedures.h"
#include "winsim/system_constants.h"
#include "winsim/window.h"

namespace winsim {

namespace {

void takeFocusFrom(Window* topLevel) {
    auto& d = desktop();
    if (d.focus != nullptr && topLevelOf(d.focus) == topLevel) {
        Window* focused = d.focus;
        d.focus = nullptr;
        send(focused, WM_KILLFOCUS, 0, 0);
    }
}

} // namespace

// The window losing activation hears WA_INACTIVE and loses the focus; the new
// one hears `how` (WA_ACTIVE or WA_CLICKACTIVE), and its default handling gives
// it the focus. Null activates nothing of ours: another program's window.
void activate(Window* topLevel, WPARAM how) {
    auto& d = desktop();
    if (d.active == topLevel) {
        return;
    }
    Window* previous = d.active;
    if (previous != nullptr) {
        d.active = nullptr;
        send(previous, WM_ACTIVATE,
             makeWParam(static_cast<WORD>(WA_INACTIVE), previous->minimized ? 1 : 0),
             reinterpret_cast<LPARAM>(handleOf(topLevel)));
        takeFocusFrom(previous);
    }
    if (topLevel == nullptr || topLevel->destroyed) {
        return;
    }
    d.active = topLevel;
    send(topLevel, WM_ACTIVATE, makeWParam(static_cast<WORD>(how), topLevel->minimized ? 1 : 0),
         reinterpret_cast<LPARAM>(handleOf(previous)));
}

// A window whose top-level window is not active activates it first; that
// window's default handling takes the focus, which then moves on here.
Window* setFocus(Window* window) {
    auto& d = desktop();
    Window* previous = d.focus;
    if (window == nullptr) {
        if (previous != nullptr) {
            d.focus = nullptr;
            send(previous, WM_KILLFOCUS, 0, 0);
        }
        return previous;
    }
    Window* topLevel = topLevelOf(window);
    if (d.active != topLevel) {
        activate(topLevel, WA_ACTIVE);
    }
    if (window->destroyed || d.focus == window) {
        return previous;
    }
    Window* losing = d.focus;
    if (losing != nullptr) {
        send(losing, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handleOf(window)), 0);
    }
    d.focus = window;
    send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(handleOf(losing)), 0);
    return previous;
}

HWND SetFocus(HWND handle) {
    if (handle == nullptr) {
        return handleOf(setFocus(nullptr));
    }
    Window* window = findWindow(handle);
    if (window == nullptr) {
        return nullptr;
    }
    return handleOf(setFocus(window));
}

HWND GetFocus() {
    return handleOf(desktop().focus);
}

} // namespace winsim
