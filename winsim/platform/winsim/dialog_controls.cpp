// The system's dialog window procedure and its BUTTON control: push buttons,
// check boxes and radio buttons, clicked with the mouse or the space bar.
#include "winsim/procedures.h"
#include "winsim/system_constants.h"
#include "winsim/window.h"

namespace winsim {

namespace {

Window* firstTabStop(const Window* dialog) {
    for (Window* child : dialog->children) {
        if (!child->destroyed && child->visible && !child->disabled &&
            (child->style & WS_TABSTOP) != 0) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

void clickButton(Window* button) {
    if (button->disabled || !button->button) {
        return;
    }
    ButtonState& state = *button->button;
    if (state.kind == BS_AUTOCHECKBOX) {
        state.checked = !state.checked;
    } else if (state.kind == BS_AUTORADIOBUTTON) {
        for (Window* sibling : button->parent->children) {
            if (sibling->button && sibling->button->kind == BS_AUTORADIOBUTTON) {
                sibling->button->checked = sibling == button;
            }
        }
    }
    notifyParent(button, BN_CLICKED);
}

LRESULT buttonProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = findWindow(handle);
    if (window == nullptr || !window->button) {
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    switch (message) {
    case WM_LBUTTONDOWN:
        if (!window->disabled) {
            setFocus(window);
        }
        return 0;
    case WM_LBUTTONUP: clickButton(window); return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE) {
            clickButton(window);
        }
        return 0;
    case BM_GETCHECK: return window->button->checked ? 1 : 0;
    case BM_SETCHECK: window->button->checked = wParam == BST_CHECKED; return 0;
    default: return DefWindowProcW(handle, message, wParam, lParam);
    }
}

// What a dialog's own procedure leaves to the system: activation gives the
// focus back to the control that had it (or the first that takes it), and
// closing the window is Cancel.
LRESULT dialogProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = findWindow(handle);
    if (window == nullptr || !window->dialog) {
        return DefWindowProcW(handle, message, wParam, lParam); // a message box
    }
    DialogState& dialog = *window->dialog;
    if (dialog.procedure != nullptr && dialog.procedure(handle, message, wParam, lParam) != 0) {
        return 1;
    }
    switch (message) {
    case WM_ACTIVATE: {
        auto& d = desktop();
        if (loWord(wParam) == WA_INACTIVE) {
            if (d.focus != nullptr && isSelfOrDescendant(d.focus, window) && d.focus != window) {
                dialog.lastFocus = d.focus;
            }
            return 0;
        }
        Window* focus = dialog.lastFocus != nullptr && !dialog.lastFocus->destroyed
                            ? dialog.lastFocus
                            : firstTabStop(window);
        setFocus(focus != nullptr ? focus : window);
        return 0;
    }
    case WM_CLOSE:
        send(window, WM_COMMAND, makeWParam(static_cast<WORD>(IDCANCEL), BN_CLICKED), 0);
        return 0;
    default: return DefWindowProcW(handle, message, wParam, lParam);
    }
}

} // namespace winsim
