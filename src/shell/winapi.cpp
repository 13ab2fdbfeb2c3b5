#include "shell/winapi.h"

#include "text/utf.h"

namespace win {

#define VN_DEFINE_PROCEDURE(library, name, signature)                                              \
    Procedure<signature> name{#library ".dll", #name};
VN_WIN32_PROCEDURES(VN_DEFINE_PROCEDURE)
#undef VN_DEFINE_PROCEDURE

} // namespace win

Utf16Text::Utf16Text(std::string_view text) {
    auto converted = utf8ToUtf16(text);
    valid_ = converted.has_value();
    if (valid_) {
        units_ = std::move(*converted);
    }
}

Utf16Text utf16ptr(std::string_view text) {
    return Utf16Text(text);
}

std::u16string utf16str(std::string_view text) {
    auto converted = utf8ToUtf16(text);
    if (!converted) {
        return {};
    }
    converted->push_back(u'\0');
    return std::move(*converted);
}

HINSTANCE getModuleHandle() {
    return win::GetModuleHandleW(nullptr);
}

int messageBox(HWND owner, std::string_view text, std::string_view caption, UINT flags) {
    return win::MessageBoxW(owner, utf16ptr(text), utf16ptr(caption), flags);
}

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::SendMessageW(window, message, wParam, lParam);
}

void setWindowText(HWND window, std::string_view text) {
    win::SetWindowTextW(window, utf16ptr(text)); // the system reports nothing worth acting on
}

void setWindowTextAndRelease(HWND window, std::string&& text) {
    const Utf16Text units(text);
    std::string().swap(text);
    win::SetWindowTextW(window, units); // the system reports nothing worth acting on
}

std::string getWindowText(HWND window) {
    const int length = win::GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    // The window writes its units into the bytes of the string returned, and
    // they become UTF-8 where they stand: a long note is not copied again.
    std::string text(2 * (static_cast<std::size_t>(length) + 1), '\0');
    win::GetWindowTextW(window, reinterpret_cast<WCHAR*>(text.data()), length + 1);
    utf16ToUtf8InPlace(text);
    return text;
}

RECT getClientRect(HWND window) {
    RECT rect{};
    win::GetClientRect(window, &rect); // a failed call leaves the empty rectangle
    return rect;
}

void moveWindow(HWND window, int x, int y, int width, int height, Repaint repaint) {
    win::MoveWindow(window, x, y, width, height, repaint == Repaint::yes ? 1 : 0);
}
