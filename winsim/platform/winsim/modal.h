// A box or dialog of the system, shown modally over its owner.
#pragma once

#include "winsim/window.h"

namespace winsim {

// While it exists the box is the active window: the window that was active
// hears WA_INACTIVE and loses the focus. When it ends, the owner (or, without
// one, the window that was active before) is activated again and, with default
// handling, takes the focus itself, not the control that had it.
class ModalWindow {
public:
    explicit ModalWindow(Window* owner);
    ~ModalWindow();
    ModalWindow(const ModalWindow&) = delete;
    ModalWindow& operator=(const ModalWindow&) = delete;

private:
    Window* box_;
    Window* returnTo_;
};

} // namespace winsim
