// Timers, on the desktop's clock. As on Windows: a period below ten
// milliseconds counts as ten; starting a timer of the same window and id
// again starts it afresh with the new period; the messages of a timer that
// came due several times while the program was busy make one WM_TIMER.
#include "winsim/timers.h"

#include "winsim/procedures.h"
#include "winsim/report.h"
#include "winsim/window.h"

#include <algorithm>

namespace winsim {

namespace {

constexpr UINT shortestPeriod = 10;        // USER_TIMER_MINIMUM
constexpr UINT longestPeriod = 0x7FFFFFFF; // USER_TIMER_MAXIMUM

std::vector<Timer>::iterator findTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = desktop().timers;
    return std::find_if(timers.begin(), timers.end(),
                        [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
}

Timer* firstDue(const TimerFilter& wanted) {
    Timer* first = nullptr;
    for (Timer& timer : desktop().timers) {
        if (wanted(timer.hwnd) && (first == nullptr || timer.due < first->due)) {
            first = &timer;
        }
    }
    return first;
}

} // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    if (hwnd == nullptr) {
        // Windows then makes a timer of the thread, under an id of its own
        // (not `id`), whose WM_TIMER names no window.
        reportFailure("SetTimer was given no window: a timer of the thread, which winsim does not "
                      "model.");
        return 0;
    }
    Window* window = findWindow(hwnd);
    if (window == nullptr || window->destroyed) {
        return 0;
    }
    if (procedure != nullptr) {
        reportFailure("SetTimer was given a timer procedure, which winsim does not model.");
        return 0;
    }
    const UINT period = std::clamp(elapse, shortestPeriod, longestPeriod);
    auto& d = desktop();
    const auto running = findTimer(hwnd, id);
    if (running != d.timers.end()) {
        running->period = period;
        running->due = d.clock + period;
    } else {
        d.timers.push_back(Timer{hwnd, id, period, d.clock + period});
    }
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = desktop().timers;
    const auto running = findTimer(hwnd, id);
    if (running == timers.end()) {
        return 0;
    }
    timers.erase(running);
    return 1;
}

std::optional<Timer> takeDueTimer(const TimerFilter& wanted) {
    auto& d = desktop();
    Timer* due = firstDue(wanted);
    if (due == nullptr || due->due > d.clock) {
        return std::nullopt;
    }
    const Timer taken = *due;
    due->due = d.clock + due->period;
    return taken;
}

bool timerDue(const TimerFilter& wanted) {
    const Timer* due = firstDue(wanted);
    return due != nullptr && due->due <= desktop().clock;
}

bool waitOn(const TimerFilter& wanted) {
    auto& d = desktop();
    if (d.waitUntil <= d.clock) {
        return false;
    }
    const Timer* next = firstDue(wanted);
    if (next != nullptr && next->due <= d.waitUntil) {
        d.clock = std::max(d.clock, next->due);
    } else {
        d.clock = d.waitUntil;
    }
    return true;
}

void dispatchDueTimers() {
    const auto any = [](HWND) { return true; };
    std::vector<Timer> due;
    while (const std::optional<Timer> timer = takeDueTimer(any)) {
        if (std::any_of(due.begin(), due.end(), [&](const Timer& taken) {
                return taken.hwnd == timer->hwnd && taken.id == timer->id;
            })) {
            break; // each once: a short period would come due again at once
        }
        due.push_back(*timer);
    }
    for (const Timer& timer : due) {
        if (Window* window = findWindow(timer.hwnd)) {
            send(window, WM_TIMER, timer.id, 0);
        }
    }
}

void killTimersOf(HWND window) {
    auto& timers = desktop().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& timer) { return timer.hwnd == window; }),
                 timers.end());
}

} // namespace winsim
