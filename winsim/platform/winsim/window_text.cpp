// Window texts: captions of top-level windows and the text of controls, both
// reached through WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH.
#include "winsim/procedures.h"

#include <algorithm>
#include <string>

#include "winsim/records.h"
#include "winsim/system_constants.h"
#include "winsim/units.h"
#include "winsim/window.h"

namespace winsim {

BOOL SetWindowTextW(HWND handle, const WCHAR* text) {
    // Counted and recorded before the handle is looked up, so calls with a null or dead handle
    // show up here too.
    ++desktop().setWindowTextCounts[handle];
    SetWindowTextRecord& record = desktop().lastSetWindowTextCall;
    record.window = handle;
    record.textWasNull = text == nullptr;
    // The cursor as it stands before WM_SETTEXT runs a procedure that could change it.
    record.cursor = desktop().cursor;
    // Only the first units are looked at: the window itself takes the text.
    record.text.clear();
    // A null text skips the loop and leaves the record empty; textWasNull tells it from an empty
    // text.
    for (std::size_t i = 0;
         text != nullptr && text[i] != 0 && i < SetWindowTextRecord::recordedUnits; ++i) {
        record.text.push_back(text[i]);
    }
    Window* window = findWindow(handle);
    if (window == nullptr) {
        return 0;
    }
    return send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? 1 : 0;
}

// A null or destroyed window gives 0, the same as an empty text, because send answers 0 for it.
int GetWindowTextLengthW(HWND handle) {
    return static_cast<int>(send(findWindow(handle), WM_GETTEXTLENGTH, 0, 0));
}

int GetWindowTextW(HWND handle, WCHAR* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) {
        return 0;
    }
    Window* window = findWindow(handle);
    if (window == nullptr || desktop().faults.windowTextUnreadable) {
        // The capacity is at least 1 here, so there is room to leave an empty text instead of
        // stale units.
        buffer[0] = u'\0';
        return 0;
    }
    return static_cast<int>(
        send(window, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

std::size_t setWindowTextCount(HWND window) {
    // Unlike operator[], find adds no entry for a window that was merely asked about.
    const auto found = desktop().setWindowTextCounts.find(window);
    return found == desktop().setWindowTextCounts.end() ? 0 : found->second;
}

const SetWindowTextRecord& lastSetWindowTextCall() {
    return desktop().lastSetWindowTextCall;
}

} // namespace winsim
