// LocalLock and LocalUnlock, as far as the program uses them: on the buffer a
// multi-line edit control lends with EM_GETHANDLE, which holds its text with
// a zero after it. The program may only read it, and the control takes no
// message until it is unlocked (edit_control.cpp reports one that arrives).
#include "winsim/last_error.h"
#include "winsim/procedures.h"
#include "winsim/window.h"

namespace winsim {

namespace {

constexpr DWORD ERROR_NOT_LOCKED = 158;

} // namespace

HLOCAL handleOfText(EditState& edit) {
    return reinterpret_cast<HLOCAL>(&edit);
}

EditState* lentText(HLOCAL handle) {
    for (const auto& window : desktop().windows) {
        if (!window->destroyed && window->edit && handleOfText(*window->edit) == handle) {
            return window->edit.get();
        }
    }
    return nullptr;
}

void* LocalLock(HLOCAL handle) {
    EditState* edit = lentText(handle);
    if (edit == nullptr) {
        setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++edit->locks;
    return edit->text.data();
}

BOOL LocalUnlock(HLOCAL handle) {
    EditState* edit = lentText(handle);
    if (edit == nullptr) {
        setLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (edit->locks == 0) {
        setLastError(ERROR_NOT_LOCKED);
        return 0;
    }
    // Still locked answers TRUE; the last unlock answers FALSE with no error.
    --edit->locks;
    setLastError(ERROR_SUCCESS);
    return edit->locks > 0 ? 1 : 0;
}

} // namespace winsim
