// The thread's message queue: posted messages, keyboard and mouse input, the
// quit flag, and the driver's turn whenever the queue is idle.
#include "winsim/driver.h"
#include "winsim/procedures.h"
#include "winsim/report.h"
#include "winsim/system_constants.h"
#include "winsim/timers.h"
#include "winsim/window.h"

namespace winsim {

namespace {

constexpr std::uint64_t millisecondsPerMessage = 10;

struct Filter {
    HWND window;
    UINT first;
    UINT last;

    bool wants(const Window* target, UINT message) const {
        if (window != nullptr) {
            const Window* filterWindow = findWindow(window);
            if (filterWindow == nullptr || !isSelfOrDescendant(target, filterWindow)) {
                return false;
            }
        }
        return (first == 0 && last == 0) || (message >= first && message <= last);
    }
};

// MSG::time is the clock's low 32 bits, as GetTickCount's are.
void fill(MSG* msg, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& d = desktop();
    d.clock += millisecondsPerMessage;
    *msg = MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(d.clock), POINT{0, 0}, 0};
}

bool takePosted(MSG* msg, const Filter& filter) {
    auto& posted = desktop().posted;
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        Window* target = findWindow(it->hwnd);
        if (target != nullptr && filter.wants(target, it->message)) {
            const QueuedMessage taken = *it;
            posted.erase(it);
            fill(msg, taken.hwnd, taken.message, taken.wParam, taken.lParam);
            return true;
        }
    }
    return false;
}

// Keyboard input goes to the focus; with no focus, to the active window as
// system keys. Input meant for no window of ours is lost, as it would go to
// another program.
bool takeInput(MSG* msg, const Filter& filter) {
    auto& d = desktop();
    for (auto it = d.input.begin(); it != d.input.end();) {
        const QueuedMessage queued = *it;
        Window* target =
            queued.toFocus ? (d.focus != nullptr ? d.focus : d.active) : findWindow(queued.hwnd);
        UINT message = queued.message;
        if (queued.toFocus && d.focus == nullptr) {
            message = message == WM_KEYDOWN ? WM_SYSKEYDOWN
                      : message == WM_KEYUP ? WM_SYSKEYUP
                                            : message;
        }
        if (target == nullptr) {
            noteKeyTaken(message, queued.wParam);
            it = d.input.erase(it);
            continue;
        }
        if (!filter.wants(target, message)) {
            ++it;
            continue;
        }
        d.input.erase(it);
        noteKeyTaken(message, queued.wParam);
        fill(msg, handleOf(target), message, queued.wParam, queued.lParam);
        return true;
    }
    return false;
}

// Whether GetMessageW would give a message now without waiting: one posted,
// the quit flag, input, or a timer due. `msg` gets what can be told of it
// before it is taken (input goes to whichever window has the focus then).
bool looksWaiting(MSG* msg, const Filter& filter) {
    auto& d = desktop();
    *msg = MSG{nullptr, 0, 0, 0, static_cast<DWORD>(d.clock), POINT{0, 0}, 0};
    for (const QueuedMessage& queued : d.posted) {
        Window* target = findWindow(queued.hwnd);
        if (target != nullptr && filter.wants(target, queued.message)) {
            msg->hwnd = queued.hwnd;
            msg->message = queued.message;
            msg->wParam = queued.wParam;
            msg->lParam = queued.lParam;
            return true;
        }
    }
    if (d.quitPosted && filter.window == nullptr && filter.wants(nullptr, WM_QUIT)) {
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(d.quitCode);
        return true;
    }
    if (!d.input.empty()) {
        msg->message = d.input.front().message;
        return true;
    }
    if (timerDue([&](HWND target) { return filter.wants(findWindow(target), WM_TIMER); })) {
        msg->message = WM_TIMER;
        return true;
    }
    return false;
}

BOOL endOfRun(MSG* msg, int exitCode) {
    fill(msg, nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
    return 0;
}

} // namespace

void postMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && !window->destroyed) {
        desktop().posted.push_back({handleOf(window), message, wParam, lParam, false});
    }
}

void postInput(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    desktop().input.push_back({handleOf(window), message, wParam, lParam, window == nullptr});
}

BOOL GetMessageW(MSG* msg, HWND window, UINT first, UINT last) {
    if (msg == nullptr) {
        return -1;
    }
    auto& d = desktop();
    const Filter filter{window, first, last};
    for (;;) {
        if (d.runEnded) {
            return endOfRun(msg, 0);
        }
        if (d.failNextGetMessage) {
            d.failNextGetMessage = false;
            return -1; // the record is left as it was
        }
        if (takePosted(msg, filter)) {
            return 1;
        }
        // The quit flag comes after posted messages and before input.
        if (d.quitPosted && window == nullptr && filter.wants(nullptr, WM_QUIT)) {
            d.quitPosted = false;
            driver().programEnded("the program ended (WM_QUIT)");
            return endOfRun(msg, d.quitCode);
        }
        if (takeInput(msg, filter)) {
            return 1;
        }
        // Timers come last: WM_TIMER is made only when nothing else waits.
        if (const std::optional<Timer> timer = takeDueTimer(
                [&](HWND target) { return filter.wants(findWindow(target), WM_TIMER); })) {
            fill(msg, timer->hwnd, WM_TIMER, timer->id, 0);
            return 1;
        }
        if (waitOn([&](HWND target) { return filter.wants(findWindow(target), WM_TIMER); })) {
            continue;
        }
        if (!driver().actWhileIdle()) {
            return endOfRun(msg, 0);
        }
    }
}

// Looks at the message GetMessageW would give next, never waiting; after the
// run has ended, WM_QUIT. The program only looks (PM_NOREMOVE), and that is
// all this models.
BOOL PeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    if (msg == nullptr) {
        return 0;
    }
    if (remove != PM_NOREMOVE) {
        reportFailure("PeekMessageW was asked to remove a message, which winsim does not model.");
        return 0;
    }
    if (desktop().runEnded) {
        *msg = MSG{nullptr, WM_QUIT, 0, 0, static_cast<DWORD>(desktop().clock), POINT{0, 0}, 0};
        return 1;
    }
    return looksWaiting(msg, Filter{window, first, last}) ? 1 : 0;
}

bool messageWaiting() {
    MSG ignored{};
    return desktop().runEnded || looksWaiting(&ignored, Filter{nullptr, 0, 0});
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    return send(findWindow(msg->hwnd), msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    desktop().quitPosted = true;
    desktop().quitCode = exitCode;
}

} // namespace winsim
