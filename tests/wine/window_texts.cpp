// Another Windows program for the end-to-end tests: prints what the visible
// top-level windows show, so a test can read a box's message or the text in
// an editor of another process, which the X display gives no access to.
//
// Usage: window_texts.exe
//   Prints, as UTF-8, a line "window<TAB>CAPTION" for every visible top-level
//   window, each followed by a line "child<TAB>CLASS<TAB>TEXT" for every
//   window inside it, and after an edit control's line one more,
//   "selection<TAB>START<TAB>END", its selection as EM_GETSEL gives it (the
//   two words of the result, so positions up to 65,535). Backslashes, tabs
//   and line breaks in the texts are escaped (\\, \t, \r, \n), so every
//   window takes exactly one line.
#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

// A window that does not answer in this time shows as empty.
constexpr UINT replyTimeoutMs = 2000;
constexpr int classNameCapacity = 256;

std::string toUtf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int units = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), units, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string escaped(const std::wstring& text) {
    std::string out;
    for (const char c : toUtf8(text)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// Asked with WM_GETTEXT: GetWindowTextW gives no control's text across
// processes.
std::wstring windowText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, replyTimeoutMs,
                             &length)) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, replyTimeoutMs, &copied)) {
        return {};
    }
    text.resize(copied < length ? copied : length);
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[classNameCapacity];
    const int length = GetClassNameW(window, name, classNameCapacity);
    return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

void print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
}

BOOL CALLBACK printChild(HWND child, LPARAM) {
    const std::wstring className = classOf(child);
    print("child\t" + escaped(className) + "\t" + escaped(windowText(child)) + "\n");
    DWORD_PTR selection = 0;
    if (lstrcmpiW(className.c_str(), L"Edit") == 0 &&
        SendMessageTimeoutW(child, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, replyTimeoutMs, &selection)) {
        print("selection\t" + std::to_string(LOWORD(selection)) + "\t" +
              std::to_string(HIWORD(selection)) + "\n");
    }
    return TRUE;
}

BOOL CALLBACK printTopLevel(HWND window, LPARAM) {
    if (IsWindowVisible(window)) {
        print("window\t" + escaped(windowText(window)) + "\n");
        EnumChildWindows(window, printChild, 0);
    }
    return TRUE;
}

} // namespace

int wmain() {
    // Line ends as printed: the reader splits on LF alone.
    _setmode(_fileno(stdout), _O_BINARY);
    EnumWindows(printTopLevel, 0);
    return 0;
}
