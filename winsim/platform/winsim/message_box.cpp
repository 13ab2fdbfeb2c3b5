// MessageBoxW: a modal box answered by whoever drives the desktop.
#include "winsim/driver.h"
#include "winsim/modal.h"
#include "winsim/procedures.h"
#include "winsim/report.h"
#include "winsim/system_constants.h"
#include "winsim/timers.h"
#include "winsim/units.h"

#include <algorithm>
#include <vector>

namespace winsim {

namespace {

std::vector<int> buttonsOf(UINT flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
    }
}

const char* buttonName(int button) {
    switch (button) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDTRYAGAIN: return "Try Again";
    case IDCONTINUE: return "Continue";
    default: return "(no such button)";
    }
}

// Closing a box without choosing (Esc, the close box) answers Cancel where it
// is offered; a box without Cancel is taken as answered by its last button.
int dismissal(UINT flags) {
    const std::vector<int> buttons = buttonsOf(flags);
    if (std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end()) {
        return IDCANCEL;
    }
    return buttons.back();
}

// A box can only answer with one of its buttons; any other answer is reported
// and the box is taken as dismissed.
int chosenButton(int answer, const MessageBoxRecord& box) {
    const std::vector<int> offered = buttonsOf(box.flags);
    if (std::find(offered.begin(), offered.end(), answer) == offered.end()) {
        reportFailure("The answer " + std::string(buttonName(answer)) + " was given to " +
                      describe(box) + ", which offers no such button.");
        return dismissal(box.flags);
    }
    return answer;
}

} // namespace

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT flags) {
    Window* ownerWindow = nullptr;
    if (owner != nullptr && (ownerWindow = findWindow(owner)) == nullptr) {
        return 0; // an owner that is not a window: no box
    }
    auto& d = desktop();
    // A null caption shows the system's default one.
    d.messageBoxes.push_back(MessageBoxRecord{owner, toUtf8(unitsOf(text)),
                                              caption != nullptr ? toUtf8(caption) : "Error", flags,
                                              0, d.cursor});
    const std::size_t index = d.messageBoxes.size() - 1;
    int button = dismissal(flags);
    if (!d.runEnded) { // once the run is over, boxes close unseen
        ModalWindow box(ownerWindow);
        dispatchDueTimers(); // the box's own loop hands them on while it waits
        if (auto answer = driver().answerMessageBox(d.messageBoxes[index])) {
            button = chosenButton(*answer, d.messageBoxes[index]);
        }
    }
    d.messageBoxes[index].answer = button;
    return button;
}

} // namespace winsim
