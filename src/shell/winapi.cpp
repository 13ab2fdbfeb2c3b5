#include "shell/winapi.h"

#include "shell/modal.h"
#include "text/utf.h"

#include <new>

namespace win {

#define VN_DEFINE_PROCEDURE(library, name, signature)                                              \
    Procedure<signature> name{#library ".dll", #name};
VN_WIN32_PROCEDURES(VN_DEFINE_PROCEDURE)
#undef VN_DEFINE_PROCEDURE

void* bindProcedure(const char* library, const char* procedure) {
    const DWORD lastError = threadLastError();
    void* address = resolveProcedure(library, procedure);
    setThreadLastError(lastError);
    return address;
}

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
    const ShowingModal showing;
    return win::MessageBoxW(owner, utf16ptr(text), utf16ptr(caption), flags);
}

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::SendMessageW(window, message, wParam, lParam);
}

void setWindowText(HWND window, std::string_view text) {
    win::SetWindowTextW(window, utf16ptr(text)); // the system reports nothing worth acting on
}

TextPlacement setWindowTextAndRelease(HWND window, std::string&& text) {
    std::optional<Utf16Text> units;
    try {
        units.emplace(text);
    } catch (const std::bad_alloc&) {
        return TextPlacement::notConverted;
    }
    std::string().swap(text);
    return win::SetWindowTextW(window, *units) != 0 ? TextPlacement::placed
                                                    : TextPlacement::refused;
}

std::optional<std::string> getWindowText(HWND window) {
    const int length = win::GetWindowTextLengthW(window);
    if (length <= 0) {
        return std::string();
    }
    try {
        // The window writes its units into the bytes of the string returned,
        // and they become UTF-8 where they stand: a long note is not copied again.
        std::string text(2 * (static_cast<std::size_t>(length) + 1), '\0');
        if (win::GetWindowTextW(window, reinterpret_cast<WCHAR*>(text.data()), length + 1) <= 0) {
            return std::nullopt; // an empty answer for a text that has a length is no text
        }
        utf16ToUtf8InPlace(text);
        return text;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool getWindowTextInto(HWND window, std::string& units) {
    units.clear();
    const int length = win::GetWindowTextLengthW(window);
    if (length <= 0) {
        return true;
    }
    try {
        units.resize(2 * (static_cast<std::size_t>(length) + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int copied =
        win::GetWindowTextW(window, reinterpret_cast<WCHAR*>(units.data()), length + 1);
    if (copied <= 0) {
        units.clear();
        return false; // an empty answer for a text that has a length is no text
    }
    units.resize(2 * static_cast<std::size_t>(copied));
    return true;
}

RECT getClientRect(HWND window) {
    RECT rect{};
    win::GetClientRect(window, &rect); // a failed call leaves the empty rectangle
    return rect;
}

void moveWindow(HWND window, int x, int y, int width, int height, Repaint repaint) {
    win::MoveWindow(window, x, y, width, height, repaint == Repaint::yes ? 1 : 0);
}
