// Under Wine (or Windows): whether keeping unsaved text makes typing wait.
// The program's own main window, with its window procedure, its editor and
// its timers, holds a large note; keys arrive at a steady pace, and each
// one's latency is the time from its moment to the end of its handling, so a
// key that comes while a record's text is being taken waits, and counts.
// The keeping is off and on in turns, round after round.
//
// Usage: typing_bench.exe NOTE
// Prints:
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

#include <thread>

namespace {

using namespace typing_bench;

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: typing_bench.exe NOTE\n");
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
