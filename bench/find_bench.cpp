// Find Next and Replace All in a 5 MB note, against their floors, on the
// program's own editor: natively on winsim, cross-built under Wine on the
// real edit control. Find Next from the top to a match near the end is
// timed against reading the editor's text once and selecting that match;
// Replace All of 10,000 matches against setting the note's text once.
//
// Usage: find_bench[.exe]
// Prints, each time the median of several runs in nanoseconds:
//   find         <ours_ns> <floor_ns>
//   replace_all  <ours_ns> <floor_ns> <replacements>
#include "shell/controls.h"
#include "shell/editor.h"
#include "shell/editor_search.h"
#include "shell/globals.h"
#include "shell/winapi.h"
#include "text/utf.h"

#if !defined(_WIN32)
#include "winsim/desktop.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

#if defined(_WIN32)
constexpr int runs = 3; // Wine's editor takes seconds to take 5 MB
#else
constexpr int runs = 7;
#endif
constexpr std::size_t noteBytes = 5u << 20;
constexpr int markedLines = 10'000;

long long medianNs(const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<long long> times;
    for (int run = 0; run < runs; ++run) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

LRESULT benchWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        createControls(hwnd);
        return 0;
    }
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

// The program's own editor in a window of the program's size.
void createEditor() {
    hInstance = getModuleHandle();
    const std::u16string className = utf16str("FindBench");
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.lpfnWndProc = benchWindow;
    windowClass.hInstance = hInstance;
    windowClass.lpszClassName = className.c_str();
    win::RegisterClassExW(&windowClass);
    hwndMain =
        win::CreateWindowExW(0, className.c_str(), utf16ptr("find bench"), WS_OVERLAPPEDWINDOW, 0,
                             0, 900, 620, nullptr, nullptr, hInstance, nullptr);
    win::ShowWindow(hwndMain, SW_SHOW);
    layoutControls(hwndMain);
}

// Lines as a note holds them (CR LF in the editor); every so many says
// "marker" for Replace All, and one near the end "needle" for Find Next.
std::string noteText() {
    std::string text;
    const std::string line = "The quick brown fox jumps over the lazy dog, line ";
    std::size_t lines = noteBytes / (line.size() + 8);
    const std::size_t every = lines / markedLines;
    for (std::size_t i = 0; text.size() < noteBytes; ++i) {
        text += line;
        text += i % every == 0 && i / every < markedLines ? "marker" : "number";
        text += i + 20 == lines ? " needle\r\n" : "\r\n";
    }
    return text;
}

} // namespace

int main() {
#if !defined(_WIN32)
    winsim::resetDesktop();
#endif
    createEditor();
    const std::string note = noteText();
    const std::u16string units = utf8ToUtf16(note).value();
    const std::size_t needleAt = units.find(u"needle");

    const auto putNote = [&] { setEditorText(std::string(note)); };
    putNote();
    const SearchRequest needle{"needle", SearchCase::ignore, SearchWords::anywhere};
    std::size_t readUnits = 0;
    const long long findFloor =
        medianNs([] { showInEditor(0, 0); },
                 [&] {
                     std::u16string read; // a new one each time, as a search takes it
                     editorUnits(read);
                     readUnits = read.size();
                     showInEditor(needleAt, needleAt + 6);
                 });
    const long long find =
        medianNs([] { showInEditor(0, 0); }, [&] { findInEditor(needle, SearchDirection::down); });
    std::printf("find %lld %lld\n", find, findFloor);

    const SearchRequest marker{"marker", SearchCase::ignore, SearchWords::whole};
    std::size_t replaced = 0;
    const long long setFloor = medianNs([] { clearEditorText(); }, putNote);
    const long long replaceAll =
        medianNs(putNote, [&] { replaced = replaceAllInEditor(marker, "MARKED").replacements; });
    std::printf("replace_all %lld %lld %zu\n", replaceAll, setFloor, replaced);
    return replaced == markedLines && readUnits == units.size() ? 0 : 1;
}
