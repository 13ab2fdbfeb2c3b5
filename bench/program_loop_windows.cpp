/*
 * Pumps the calling thread's window messages until a deadline, sleeping while the queue is empty,
 * and passes a signalled folder watch on to the main window as a message.
 */
#include "program_loop_windows.h"

#include "shell/globals.h"
#include "shell/main_window.h"
#include "store/notes_folder_watch.h"

namespace {

// A call the program itself never makes, bound the way it binds its own.
win::Procedure<DWORD(DWORD, const HANDLE*, BOOL, DWORD, DWORD)> msgWaitForMultipleObjects{
    "user32.dll", "MsgWaitForMultipleObjects"};

} // namespace

void runProgramUntil(std::chrono::steady_clock::time_point until) {
    MSG msg{};
    for (;;) {
        while (win::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            win::TranslateMessage(&msg);
            win::DispatchMessageW(&msg);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            return;
        }
        // The cast drops the fraction, so 0.4 ms left becomes 0; the 1 added below keeps that from
        // becoming a busy spin.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        const HANDLE watch = reinterpret_cast<HANDLE>(notesFolderWaitable());
        const DWORD count = watchingNotesFolder() ? 1 : 0;
        const DWORD woke = msgWaitForMultipleObjects(
            count, &watch, 0, static_cast<DWORD>(left.count() + 1), QS_ALLINPUT);
        // With no handle passed, WAIT_OBJECT_0 means that input arrived, so the count is checked
        // too.
        if (count == 1 && woke == WAIT_OBJECT_0) {
            sendMessage(hwndMain, WM_WAITABLE_SIGNALLED, 0, 0);
        }
    }
}
