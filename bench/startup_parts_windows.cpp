// Under Wine (or Windows): where the program's own start-up time goes with
// the notes folder of this profile, through the program's own routines on a
// main window of its own window procedure. A start happens once a process,
// so the start's steps are timed once, as they run first; the listing is
// then timed again, warm, apart from filling the list.
//
// Usage: startup_parts_bench.exe
// Prints tab-separated lines, times in nanoseconds:
//   prepare   <ns>  prepareNotesFolder: the folder made sure of, the seed check
//   controls  <ns>  the menu, the fonts and the controls made
//   refresh   <ns>  refreshFileList: the folder read, and the list filled
//   show      <ns>  the window shown and drawn the first time
//   folder    <ns>  the folder read through the file-system layer alone: the
//                   median of several runs
//   list      <ns>  listNotes again (that read, sorted and filtered): the same
//   again     <ns>  refreshFileList again: the median of several runs
//   notes     <count of notes listed>
#include "app.h"
#include "editing/note_transfer.h"
#include "shell/controls.h"
#include "shell/globals.h"
#include "store/fs.h"
#include "store/note_listing.h"
#include "store/notes_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int runs = 5;

long long elapsedNs(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
}

long long medianNs(const std::function<void()>& work) {
    std::vector<long long> times;
    for (int run = 0; run < runs; ++run) {
        times.push_back(elapsedNs(work));
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

volatile std::size_t sink;

long long controlsNs = -1;
long long refreshNs = -1;

// The program's window procedure, with its creation step timed part by part:
// the same two calls the program makes on WM_CREATE.
LRESULT timedCreation(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CREATE) {
        return wndProc(hwnd, message, wParam, lParam);
    }
    controlsNs = elapsedNs([&] { createControls(hwnd); });
    refreshNs = elapsedNs(refreshFileList);
    return 0;
}

} // namespace

int main() {
    hInstance = getModuleHandle();
    const long long prepareNs = elapsedNs(prepareNotesFolder);
    const std::u16string className = utf16str("StartupPartsBench");
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.lpfnWndProc = timedCreation;
    windowClass.hInstance = hInstance;
    windowClass.lpszClassName = className.c_str();
    win::RegisterClassExW(&windowClass);
    hwndMain = win::CreateWindowExW(0, className.c_str(), utf16ptr(appName),
                                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                    CW_USEDEFAULT, 900, 620, nullptr, nullptr, hInstance, nullptr);
    if (hwndMain == nullptr || refreshNs < 0) {
        std::fprintf(stderr, "the main window could not be made\n");
        return 1;
    }
    const long long showNs = elapsedNs([] {
        win::ShowWindow(hwndMain, SW_SHOW);
        win::UpdateWindow(hwndMain);
    });
    const long long folderNs = medianNs([] { sink = fsListFolder(notesDir).entries.size(); });
    const long long listNs = medianNs([] { sink = listNotes().size(); });
    const long long againNs = medianNs(refreshFileList);
    std::printf(
        "prepare\t%lld\ncontrols\t%lld\nrefresh\t%lld\nshow\t%lld\nfolder\t%lld\nlist\t%lld\n"
        "again\t%lld\nnotes\t%lld\n",
        prepareNs, controlsNs, refreshNs, showNs, folderNs, listNs, againNs,
        static_cast<long long>(listNotes().size()));
    return 0;
}
