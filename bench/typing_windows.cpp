// Under Wine (or Windows): whether keeping unsaved text makes typing wait.
// The program's own main window, with its window procedure, its editor and
// its timers, holds a large note; keys arrive at a steady pace, and each
// one's latency is the time from its moment to the end of its handling, so a
// key that comes while a record's text is being taken waits, and counts.
// The keeping is off and on in turns, round after round.
//
// Usage: typing_bench.exe NOTE [--memory]
// Prints:
//   memory     <shown> <after>          with --memory alone: the bytes the process
//                                       holds with the note shown clean, and a few
//                                       seconds after one keystroke
//   pace       <ms>                     the time between two keys
//   keystroke  <off|on> <median_ns> <p99_ns> <count>
//   record     snapshot <ns>            the window's part of keeping: its text taken
//   record     write <ns>               the writer's part: made into file text, written,
//                                       stored on the device and renamed into place
#include "app.h"
#include "editing/document.h"
#include "editing/note_transfer.h"
#include "editing/recovery.h"
#include "program_loop_windows.h"
#include "record_costs.h"
#include "shell/editor.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "typing_latency.h"

#include <string_view>
#include <thread>

namespace {

using namespace typing_bench;

// The process's working set: the memory it holds now, through calls the
// program itself never makes, bound the way it binds its own.
struct ProcessMemoryCounters {
    DWORD cb;
    DWORD pageFaultCount;
    std::size_t peakWorkingSetSize;
    std::size_t workingSetSize;
    std::size_t quotaPeakPagedPoolUsage;
    std::size_t quotaPagedPoolUsage;
    std::size_t quotaPeakNonPagedPoolUsage;
    std::size_t quotaNonPagedPoolUsage;
    std::size_t pagefileUsage;
    std::size_t peakPagefileUsage;
};
static_assert(sizeof(ProcessMemoryCounters) == 72);
win::Procedure<void*()> getCurrentProcess{"kernel32.dll", "GetCurrentProcess"};
win::Procedure<BOOL(void*, ProcessMemoryCounters*, DWORD)> getProcessMemoryInfo{
    "kernel32.dll", "K32GetProcessMemoryInfo"};

unsigned long long workingSet() {
    ProcessMemoryCounters counters{};
    counters.cb = sizeof counters;
    return getProcessMemoryInfo(getCurrentProcess(), &counters, sizeof counters)
               ? counters.workingSetSize
               : 0;
}

constexpr int keysPerRound = 100;
constexpr int roundsPerMode = 3;
constexpr UINT WM_CHAR = 0x0102;

// One key at the start of the text, as the editor takes it from the keyboard.
void typeKey() {
    sendMessage(hwndEdit, WM_CHAR, 'x', 1);
}

void typeRound(std::chrono::milliseconds pace, Latencies& latencies) {
    const Clock::time_point start = Clock::now();
    for (int key = 0; key < keysPerRound; ++key) {
        const Clock::time_point due = start + pace * (key + 1);
        runProgramUntil(due);
        typeKey();
        latencies.ns.push_back(nanosecondsSince(due));
    }
    // The text typed is let rest, so the next round starts alike.
    runProgramUntil(Clock::now() + std::chrono::milliseconds(2500));
    waitForRecoveryWrites();
}

} // namespace

int main(int argc, char** argv) {
    const bool memory = argc == 3 && std::string_view(argv[2]) == "--memory";
    if (argc != 2 && !memory) {
        std::fprintf(stderr, "usage: typing_bench.exe NOTE [--memory]\n");
        return 2;
    }
    resetShellGlobals();
    resetDocument();
    resetRecovery();
    hInstance = getModuleHandle();
    registerMainWindowClass(wndProc);
    hwndMain = createMainWindow();
    showMainWindow(hwndMain);
    loadFile(argv[1]);
    runProgramUntil(Clock::now() + std::chrono::milliseconds(500));
    if (memory) {
        runProgramUntil(Clock::now() + std::chrono::milliseconds(1000));
        const unsigned long long shown = workingSet();
        typeKey();
        runProgramUntil(Clock::now() + std::chrono::milliseconds(4000));
        waitForRecoveryWrites();
        printMemory(shown, workingSet());
        std::fflush(stdout);
        endRecovery();
        return 0;
    }

    // A pace a fast typist keeps, or slower where each key alone takes longer.
    keepsUnsavedText = false;
    const long long oneKey = medianNs(9, typeKey);
    const auto pace =
        std::max(std::chrono::milliseconds(50), std::chrono::milliseconds(3 * oneKey / 1000000));
    std::printf("pace %lld\n", static_cast<long long>(pace.count()));

    Latencies off;
    Latencies on;
    for (int round = 0; round < roundsPerMode; ++round) {
        keepsUnsavedText = false;
        typeRound(pace, off);
        keepsUnsavedText = true;
        typeRound(pace, on);
    }
    printKeystrokes("off", off);
    printKeystrokes("on", on);

    if (!printRecordCosts()) {
        return 1;
    }
    std::fflush(stdout);
    endRecovery();
    return 0;
}
