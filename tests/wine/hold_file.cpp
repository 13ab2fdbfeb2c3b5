// Another Windows program for the end-to-end tests: holds a file open, as an
// editor or a backup tool might, until a release file appears.
//
// Usage: hold_file.exe FILE RELEASE [rw]
//   Opens FILE for reading and writing with no sharing (with "rw": sharing
//   reading and writing, not deletion), prints "held" and keeps it open until
//   RELEASE exists; exits 0 then, 1 when FILE cannot be opened, 2 on bad
//   arguments.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const bool sharesReadAndWrite = argc == 4 && std::wcscmp(argv[3], L"rw") == 0;
    if (argc != 3 && !sharesReadAndWrite) {
        std::fputs("usage: hold_file.exe FILE RELEASE [rw]\n", stderr);
        return 2;
    }
    const DWORD sharing = sharesReadAndWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) {
        Sleep(50);
    }
    CloseHandle(file);
    std::puts("released");
    return 0;
}
