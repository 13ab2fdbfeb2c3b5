// The end of the Windows session, and with it the end of the program.
#include "winsim/driver.h"
#include "winsim/system_constants.h"
#include "winsim/window.h"

#include <vector>

namespace winsim {

namespace {

// Windows ends the program without WM_CLOSE or WM_DESTROY: its windows vanish.
void endProgramBySession() {
    auto& d = desktop();
    d.endedBySession = true;
    for (auto& window : d.windows) {
        window->destroyed = true;
        window->visible = false;
    }
    d.focus = d.active = nullptr;
    d.posted.clear();
    d.input.clear();
    driver().programEnded("The session ended and the program with it");
    endRun();
}

} // namespace

namespace {

std::vector<Window*> programWindows() {
    std::vector<Window*> topLevel;
    for (auto& window : desktop().windows) {
        if (!window->destroyed && window->parent == nullptr && !window->systemWindow) {
            topLevel.push_back(window.get());
        }
    }
    return topLevel;
}

} // namespace

void endSession() {
    const std::vector<Window*> topLevel = programWindows();
    bool agreed = true;
    for (Window* window : topLevel) {
        if (send(window, WM_QUERYENDSESSION, 0, 0) == 0) {
            agreed = false;
            break;
        }
    }
    for (Window* window : topLevel) {
        send(window, WM_ENDSESSION, agreed ? 1 : 0, 0);
    }
    if (agreed) {
        endProgramBySession();
    }
}

void endSessionAnyway() {
    const std::vector<Window*> topLevel = programWindows();
    for (Window* window : topLevel) {
        (void)send(window, WM_QUERYENDSESSION, 0, 0); // a refusal no longer counts
    }
    endSessionNow();
}

void endSessionNow() {
    for (Window* window : programWindows()) {
        send(window, WM_ENDSESSION, 1, ENDSESSION_CRITICAL);
    }
    endProgramBySession();
}

} // namespace winsim
