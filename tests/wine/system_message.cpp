// Another Windows program for the end-to-end tests: prints the system's own
// message for an error code, which a test expects word for word in a box.
//
// Usage: system_message.exe CODE
//   Prints FormatMessageW's text for CODE in US English (else in the
//   system's language), as UTF-8 without the trailing line break; exits 1
//   when the system has no text for it, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD messageLimit = 300;
constexpr DWORD languages[] = {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 0};

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: system_message.exe CODE\n", stderr);
        return 2;
    }
    const DWORD code = std::wcstoul(argv[1], nullptr, 10);
    for (const DWORD language : languages) {
        wchar_t buffer[messageLimit] = {};
        DWORD length =
            FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, static_cast<DWORD>(language), buffer, messageLimit, nullptr);
        while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) {
            --length;
        }
        if (length > 0) {
            const int units = static_cast<int>(length);
            const int size =
                WideCharToMultiByte(CP_UTF8, 0, buffer, units, nullptr, 0, nullptr, nullptr);
            std::string text(static_cast<std::size_t>(size), '\0');
            WideCharToMultiByte(CP_UTF8, 0, buffer, units, text.data(), size, nullptr, nullptr);
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
    }
    return 1;
}
