// Under Wine (or Windows): where the time of opening and saving one large
// note goes. The program's own work (its store and text routines) is timed
// apart from the edit control's (SetWindowTextW, GetWindowTextW), on a real
// multi-line editor made as the program makes its own: same class, styles
// and font request, the font set before the text.
//
// Usage: open_save_parts_bench.exe NOTE
// The editor's text is set with the font asked for as the program asks
// (Consolas, -16), and once more with the same request hinting at a fixed
// pitch, which decides the face where Consolas is missing (Wine without a
// replacement for it). Prints tab-separated lines, each time the median of
// several runs in nanoseconds:
//   read      <ns>   readNote: the file read, the zero-byte check, line ends
//   widen     <ns>   the editor text from UTF-8 to UTF-16
//   settext   <ns>   <as-asked|fixed-pitch>   <monospaced|proportional>   <face chosen>
//   gettext   <ns>   GetWindowTextW of the whole text
//   narrow    <ns>   the editor's UTF-16 to UTF-8 where it stands
//   write     <ns>   writeNote: line ends and the safe replace of a file
#include "shell/controls.h"
#include "shell/globals.h"
#include "shell/winapi.h"
#include "store/note_files.h"
#include "text/utf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int runs = 5;

// The few calls the program itself never makes, bound the way it binds its own.
struct HDC__;
using HDC = HDC__*;
struct SIZE {
    LONG cx;
    LONG cy;
};
win::Procedure<HDC(HWND)> getDC{"user32.dll", "GetDC"};
win::Procedure<int(HWND, HDC)> releaseDC{"user32.dll", "ReleaseDC"};
win::Procedure<void*(HDC, void*)> selectObject{"gdi32.dll", "SelectObject"};
win::Procedure<int(HDC, int, WCHAR*)> getTextFaceW{"gdi32.dll", "GetTextFaceW"};
win::Procedure<BOOL(HDC, const WCHAR*, int, SIZE*)> getTextExtentPoint32W{"gdi32.dll",
                                                                          "GetTextExtentPoint32W"};
win::Procedure<int(void*, int, void*)> getObjectW{"gdi32.dll", "GetObjectW"};

// The median of several runs: one stall of this shared machine moves it little.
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

LRESULT plainWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A shown main window the program's size, with the program's own controls
// in it: the editor is made, and its font asked for, exactly as the program does.
HWND createEditor() {
    const std::u16string className = utf16str("OpenSavePartsBench");
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.lpfnWndProc = plainWindow;
    windowClass.hInstance = hInstance;
    windowClass.lpszClassName = className.c_str();
    win::RegisterClassExW(&windowClass);
    hwndMain = win::CreateWindowExW(0, className.c_str(), utf16ptr("open and save parts"),
                                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 620, nullptr,
                                    nullptr, hInstance, nullptr);
    createControls(hwndMain);
    layoutControls(hwndMain);
    win::ShowWindow(hwndMain, SW_SHOW);
    return hwndEdit;
}

constexpr BYTE FIXED_PITCH = 0x01;
constexpr BYTE FF_MODERN = 0x30;

struct FontRequest {
    const char* name;
    BYTE pitchAndFamily;
};
// "as-asked" is the program's own font, whose request leaves the pitch to the face.
constexpr FontRequest requests[] = {{"as-asked", 0}, {"fixed-pitch", FIXED_PITCH | FF_MODERN}};

// The program's editor font, or the same request with another pitch and family.
HFONT editorFontWith(BYTE pitchAndFamily) {
    if (pitchAndFamily == 0) {
        return hFontEdit;
    }
    LOGFONTW font{};
    getObjectW(hFontEdit, sizeof font, &font);
    font.lfPitchAndFamily = pitchAndFamily;
    return win::CreateFontIndirectW(&font);
}

struct ChosenFont {
    std::string face;
    bool monospaced;
};

// The face the system chose for a request, and whether its narrow and wide
// letters take the same width.
ChosenFont chosenFont(HWND edit, HFONT font) {
    HDC dc = getDC(edit);
    void* previous = selectObject(dc, font);
    WCHAR face[LF_FACESIZE + 1] = {};
    getTextFaceW(dc, static_cast<int>(LF_FACESIZE), face);
    SIZE narrow{};
    SIZE wide{};
    getTextExtentPoint32W(dc, u"iiii", 4, &narrow);
    getTextExtentPoint32W(dc, u"MMMM", 4, &wide);
    selectObject(dc, previous);
    releaseDC(edit, dc);
    return {utf16ToUtf8(face), narrow.cx == wide.cx};
}

volatile std::size_t sink;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: open_save_parts_bench.exe NOTE\n");
        return 2;
    }
    const std::string note = argv[1];

    std::string editorText;
    const long long readNs = medianNs([] {}, [&] { editorText = readNote(note).editorText; });
    if (editorText.empty()) {
        std::fprintf(stderr, "%s could not be read or is empty\n", note.c_str());
        return 1;
    }
    std::u16string units;
    const long long widenNs = medianNs([] {}, [&] { units = utf8ToUtf16(editorText).value(); });
    std::printf("read\t%lld\nwiden\t%lld\n", readNs, widenNs);

    hInstance = getModuleHandle();
    HWND edit = createEditor();
    for (const FontRequest& request : requests) {
        HFONT font = editorFontWith(request.pitchAndFamily);
        sendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
        const ChosenFont chosen = chosenFont(edit, font);
        // Each run starts from an empty editor, as after start-up.
        const long long setNs = medianNs([&] { win::SetWindowTextW(edit, u""); },
                                         [&] { win::SetWindowTextW(edit, units.c_str()); });
        std::printf("settext\t%lld\t%s\t%s\t%s\n", setNs, request.name,
                    chosen.monospaced ? "monospaced" : "proportional", chosen.face.c_str());
        std::fflush(stdout);
    }

    // Saving: the control hands its text over, then the program's own part.
    const int length = win::GetWindowTextLengthW(edit);
    std::string buffer;
    const auto freshBuffer = [&] { buffer.assign(2 * (static_cast<std::size_t>(length) + 1), 0); };
    const long long getNs = medianNs(freshBuffer, [&] {
        sink = static_cast<std::size_t>(
            win::GetWindowTextW(edit, reinterpret_cast<WCHAR*>(buffer.data()), length + 1));
    });
    const std::string handedOver = buffer;
    const long long narrowNs =
        medianNs([&] { buffer = handedOver; }, [&] { utf16ToUtf8InPlace(buffer); });
    const std::string saved = note + ".bench-save";
    // The program hands the text it got from the control to writeNote.
    std::string toWrite;
    const long long writeNs = medianNs([&] { toWrite = buffer; },
                                       [&] { sink = writeNote(saved, std::move(toWrite)).ok; });
    // A save that wrote something else would have timed nothing worth knowing.
    const bool sameText = readNote(saved).editorText == editorText;
    (void)deleteNote(saved);
    if (!sameText) {
        std::fprintf(stderr, "the saved note does not read back as the note\n");
        return 1;
    }
    std::printf("gettext\t%lld\nnarrow\t%lld\nwrite\t%lld\n", getNs, narrowNs, writeNs);
    return 0;
}
