// Natively, on the simulated platform: what keeping unsaved text adds to the
// handling of a keystroke in a large note. The simulated user types into the
// program's own editor at a steady pace, on the platform's clock and on the
// real one alike, so the keeping's timers fire between keys as they would
// and its writer works beside the typing; each key's latency is the time from
// its step to the next idle moment, a timer's work that came due meanwhile
// included. The keeping is off and on in turns, round after round.
//
// Usage: typing_bench [MB]         (default 5)
//        typing_bench memory [MB]  (default 20): what the process holds with
//                                  the note shown clean, and a few seconds
//                                  after one keystroke
// Prints the lines typing_windows.cpp prints (see there).
#include "app.h"
#include "editing/note_transfer.h"
#include "editing/recovery.h"
#include "record_costs.h"
#include "sample_text.h"
#include "shell/command_table.h"
#include "shell/editor.h"
#include "text/line_ends.h"
#include "typing_latency.h"
#include "winsim/desktop.h"
#include "winsim/user.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace typing_bench;

constexpr int keysPerRound = 100;
constexpr int roundsPerMode = 3;
constexpr unsigned paceMs = 30;

void queueRound(bool keep, Latencies& latencies, Clock::time_point& due) {
    winsim::User& user = winsim::user();
    user.step([keep] { keepsUnsavedText = keep; });
    for (int key = 0; key < keysPerRound; ++key) {
        // The pace passes on the platform's clock, for the timers, and on the
        // real one, for the writer's thread beside the typing.
        user.wait(paceMs);
        user.step([] { std::this_thread::sleep_for(std::chrono::milliseconds(paceMs)); });
        user.step([&due] { due = Clock::now(); });
        user.type("x");
        user.step([&] { latencies.ns.push_back(nanosecondsSince(due)); });
    }
    user.wait(2500);
    user.step([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        waitForRecoveryWrites();
    });
}

// The process's resident bytes, as the system counts them.
unsigned long long residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            unsigned long long kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// Shown clean, then one key, then a pause long enough for the record.
void queueMemory() {
    winsim::User& user = winsim::user();
    static unsigned long long shown = 0;
    user.wait(1000);
    user.step([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = residentBytes();
    });
    user.type("x");
    user.wait(3000);
    user.step([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        waitForRecoveryWrites();
        printMemory(shown, residentBytes());
    });
}

} // namespace

int main(int argc, char** argv) {
    const bool memory = argc > 1 && std::string_view(argv[1]) == "memory";
    const int sizeArgument = memory ? 2 : 1;
    const std::size_t megabytes =
        argc > sizeArgument ? std::strtoul(argv[sizeArgument], nullptr, 10) : (memory ? 20 : 5);
    const fs::path profile =
        fs::temp_directory_path() / ("vintrel-typing-" + std::to_string(getpid()));
    fs::remove_all(profile);
    fs::create_directories(profile / "Documents" / "Vintrel Notes");
    ::setenv("USERPROFILE", profile.c_str(), 1);
    ::unsetenv("LOCALAPPDATA");
    std::ofstream(profile / "Documents" / "Vintrel Notes" / "large.md", std::ios::binary)
        << toFileLineEnds(asciiText(megabytes << 20));

    winsim::resetDesktop();
    winsim::User& user = winsim::user();
    user.findControlsByIds({.list = IDC_LIST, .editor = IDC_EDIT});
    user.step([&] { loadFile(profile.string() + "\\Documents\\Vintrel Notes\\large.md"); });
    user.clickEditor();
    Latencies off;
    Latencies on;
    Clock::time_point due;
    if (memory) {
        queueMemory();
    } else {
        std::printf("pace %u\n", paceMs);
        for (int round = 0; round < roundsPerMode; ++round) {
            queueRound(false, off, due);
            queueRound(true, on, due);
        }
        user.step([&] {
            printKeystrokes("off", off);
            printKeystrokes("on", on);
            if (!printRecordCosts()) {
                return;
            }
        });
    }
    user.close();
    user.answerMessageBox(IDNO);
    const int status = runVintrelNotes();
    fs::remove_all(profile);
    return status;
}
