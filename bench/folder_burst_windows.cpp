// Under Wine (or Windows): a sync client writes 1,000 new notes into a notes
// folder of 10,000 while the user types. The program's own main window, its
// list, editor, timers and the folder's watch run as in the program; the
// list's emptying before each fill is counted (the list is subclassed here),
// and each key's latency is the time from its moment to the end of its
// handling, so a key that comes while the list is refilled waits, and counts.
// First the same keys with the folder quiet. Unwatched, the program does not
// follow the folder at all: what the burst costs Wine itself (its server
// busy with the writes) shows apart from what following it costs.
//
// Usage: folder_burst_bench.exe NEW_NOTES watched|unwatched
// Prints:
//   keystroke  idle  <median_ns> <p99_ns> <count>
//   keystroke  burst <median_ns> <p99_ns> <count>
//   burst      <ms>         how long the writing took
//   refills    <count>      how often the list was filled while and after it was written
//   listed     <count>      the notes the list shows at the end
#include "app.h"
#include "editing/document.h"
#include "editing/folder_follow.h"
#include "editing/recovery.h"
#include "program_loop_windows.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "store/notes_folder.h"
#include "store/notes_folder_watch.h"
#include "typing_latency.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace typing_bench;

// The calls the program itself never makes, bound the way it binds its own.
using WindowProcedure = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
constexpr int GWLP_WNDPROC = -4;
win::Procedure<std::intptr_t(HWND, int, std::intptr_t)> setWindowLongPtrW{"user32.dll",
                                                                          "SetWindowLongPtrW"};
win::Procedure<LRESULT(WindowProcedure, HWND, UINT, WPARAM, LPARAM)> callWindowProcW{
    "user32.dll", "CallWindowProcW"};
constexpr UINT WM_CHAR = 0x0102;
constexpr auto pace = std::chrono::milliseconds(50);
constexpr int idleKeys = 60;

WindowProcedure listProcedure = nullptr;
int listEmptied = 0;

LRESULT countingListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == LB_RESETCONTENT) {
        ++listEmptied;
    }
    return callWindowProcW(listProcedure, window, message, wParam, lParam);
}

void typeKeys(int keys, Latencies& latencies, const std::atomic<bool>* until = nullptr) {
    const Clock::time_point start = Clock::now();
    for (int key = 0; key < keys || (until != nullptr && !until->load()); ++key) {
        const Clock::time_point due = start + pace * (key + 1);
        runProgramUntil(due);
        sendMessage(hwndEdit, WM_CHAR, 'x', 1);
        latencies.ns.push_back(nanosecondsSince(due));
    }
}

void writeNotes(int count, std::atomic<bool>& done, long long& took) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        std::ofstream(notesDir + "\\burst " + std::to_string(i) + ".md") << "arrived\n";
    }
    took = nanosecondsSince(start);
    done = true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: folder_burst_bench.exe NEW_NOTES watched|unwatched\n");
        return 2;
    }
    const int newNotes = std::atoi(argv[1]);
    const bool watched = std::string(argv[2]) == "watched";
    resetShellGlobals();
    resetDocument();
    resetRecovery();
    resetFolderFollowing();
    keepsUnsavedText = false; // what keeping costs is the typing bench's
    hInstance = getModuleHandle();
    prepareNotesFolder();
    registerMainWindowClass(wndProc);
    hwndMain = createMainWindow();
    showMainWindow(hwndMain);
    if (!watched) {
        startFolderWatch = [](std::string_view) {
            FsFolderWatch refused;
            refused.status = fsFailure(FsStep::list, errorInvalidFunction); // as a share answers
            return refused;
        };
    }
    startFollowingFolder();
    if (watched != watchingNotesFolder()) {
        std::fprintf(stderr, "the notes folder %s cannot be watched\n", notesDir.c_str());
        return 1;
    }
    listProcedure = reinterpret_cast<WindowProcedure>(setWindowLongPtrW(
        hwndList, GWLP_WNDPROC, reinterpret_cast<std::intptr_t>(&countingListProcedure)));
    runProgramUntil(Clock::now() + std::chrono::milliseconds(1000));

    Latencies idle;
    typeKeys(idleKeys, idle);
    runProgramUntil(Clock::now() + std::chrono::milliseconds(500));

    listEmptied = 0;
    std::atomic<bool> written{false};
    long long took = 0;
    std::thread writer(writeNotes, newNotes, std::ref(written), std::ref(took));
    Latencies burst;
    typeKeys(0, burst, &written);
    writer.join();
    runProgramUntil(Clock::now() + std::chrono::milliseconds(1500)); // the last news settles

    printKeystrokes("idle", idle);
    printKeystrokes("burst", burst);
    std::printf("burst %lld\nrefills %d\nlisted %lld\n", took / 1000000, listEmptied,
                static_cast<long long>(sendMessage(hwndList, LB_GETCOUNT, 0, 0)));
    std::fflush(stdout);
    stopFollowingFolder();
    return 0;
}
