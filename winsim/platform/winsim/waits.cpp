// Waiting for the queue and for kernel objects at once
// (MsgWaitForMultipleObjectsEx). winsim has no kernel objects of its own:
// the handles a program waits for are waitable things of its file edge,
// which natively are the POSIX stand-in's file descriptors (an inotify
// descriptor for a watched folder), carried in the handle's value. One is
// signalled while it is readable, looked at without blocking, so a story
// stays deterministic: a step that changes a file leaves the descriptor
// readable before the program next waits. While nothing is signalled and no
// message waits, the user acts (the driver's turn), as at GetMessageW.
#include "winsim/driver.h"
#include "winsim/last_error.h"
#include "winsim/procedures.h"
#include "winsim/report.h"
#include "winsim/timers.h"
#include "winsim/window.h"

#include <poll.h>

namespace winsim {

namespace {

constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

enum class Readiness { waiting, signalled, invalid };

Readiness readinessOf(HANDLE handle) {
    const auto fd = reinterpret_cast<std::intptr_t>(handle);
    if (fd < 0 || fd > 0x7FFFFFFF) {
        return Readiness::invalid;
    }
    pollfd looked{static_cast<int>(fd), POLLIN, 0};
    if (poll(&looked, 1, 0) < 0 || (looked.revents & POLLNVAL) != 0) {
        return Readiness::invalid;
    }
    return (looked.revents & POLLIN) != 0 ? Readiness::signalled : Readiness::waiting;
}

DWORD failed(DWORD error) {
    setLastError(error);
    return WAIT_FAILED;
}

} // namespace

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags) {
    if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr)) {
        return failed(ERROR_INVALID_PARAMETER);
    }
    if (wakeMask != QS_ALLINPUT || flags != MWMO_INPUTAVAILABLE ||
        (milliseconds != 0 && milliseconds != INFINITE)) {
        // Without MWMO_INPUTAVAILABLE Windows wakes only for input that came
        // after the queue was last looked at, which winsim does not track.
        reportFailure("MsgWaitForMultipleObjectsEx was asked for a wait winsim does not model "
                      "(it models QS_ALLINPUT, MWMO_INPUTAVAILABLE, and no time or INFINITE).");
        return failed(ERROR_INVALID_PARAMETER);
    }
    for (;;) {
        if (messageWaiting()) {
            return WAIT_OBJECT_0 + count;
        }
        for (DWORD index = 0; index < count; ++index) {
            switch (readinessOf(handles[index])) {
            case Readiness::signalled: return WAIT_OBJECT_0 + index;
            case Readiness::invalid: return failed(ERROR_INVALID_HANDLE);
            case Readiness::waiting: break;
            }
        }
        if (milliseconds == 0) {
            return WAIT_TIMEOUT;
        }
        if (waitOn([](HWND) { return true; })) {
            continue; // the clock moved on to a timer or to the end of the user's wait
        }
        if (!driver().actWhileIdle()) {
            endRun(); // the story is over: the program's next GetMessageW answers 0
        }
    }
}

} // namespace winsim
