#include "shell/wait_cursor.h"

namespace {

HCURSOR systemCursor(std::uintptr_t id) {
    return win::LoadCursorW(nullptr, reinterpret_cast<const WCHAR*>(id));
}

} // namespace

WaitCursor::WaitCursor() : previous(win::SetCursor(systemCursor(IDC_WAIT))) {}

WaitCursor::~WaitCursor() {
    // Where no cursor was set yet (the pointer has not crossed the window),
    // putting back "none" would hide the pointer: the window's arrow it is.
    win::SetCursor(previous != nullptr ? previous : systemCursor(IDC_ARROW));
}
