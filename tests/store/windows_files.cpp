/*
 * Lets tests read files, make links and learn identities from the system itself, without going
 * through the store. Paths from the tests are UTF-8 text, turned wide and given the extended
 * prefix before a file is opened and read from its start. A symbolic link takes one of two routes:
 * the system's own call, or, where Wine's path translation is found, a Linux program whose result
 * is polled for. Failures come back as an empty value or false, so the calling test decides what
 * they mean.
 */
#include "windows_files.h"

#include <algorithm>

namespace store_test {
namespace {

constexpr DWORD linkMadeWithinMs = 10000;
constexpr DWORD linkPollMs = 20;

// Wine's name of a Windows path on the Linux side; std::nullopt on Windows.
std::optional<std::string> unixName(const std::wstring& path) {
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr) {
        return std::nullopt;
    }
    char* name = unixFileName(path.c_str());
    if (name == nullptr) {
        // Empty text, unlike std::nullopt, still says this is Wine, so makeSymbolicLink gives up
        // instead of trying the Windows call.
        return std::string();
    }
    std::string text = name;
    // The name was allocated on the process heap, so it goes back there, once its text is copied.
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

std::wstring wide(std::string_view text) {
    return utf8Path(text).wstring();
}

bool runLinuxLn(const std::string& target, const std::string& link) {
    // Not const, because CreateProcessW may write into the command line it is given.
    std::wstring command = L"Z:\\bin\\ln -s \"" + wide(target) + L"\" \"" + wide(link) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Wine's handle of a Linux program tells neither when it ends nor how, so
// the link itself is waited for.
bool appears(const fs::path& link) {
    const std::wstring path = L"\\\\?\\" + link.wstring();
    // At most 10000 / 20 = 500 looks, with a sleep after each miss.
    for (DWORD waited = 0; waited < linkMadeWithinMs; waited += linkPollMs) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return true;
        }
        Sleep(linkPollMs);
    }
    return false;
}

} // namespace

std::wstring systemForm(std::string_view path) {
    return L"\\\\?\\" + utf8Path(path).wstring();
}

std::optional<std::string> bytesAt(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<std::string> bytes = bytesThrough(file);
    CloseHandle(file);
    return bytes;
}

std::optional<std::string> bytesThrough(HANDLE file) {
    // The handle may have been read before, so its position is set back first; the call leaves it
    // moved.
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // A file of 5000 bytes comes as 4096, then 904, then 0, which ends the loop.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    return bytes;
}

std::optional<std::string> systemBytes(std::string_view path) {
    return bytesAt(systemForm(path));
}

bool makeSymbolicLink(const fs::path& link, const std::string& target) {
    const std::optional<std::string> linkOnLinux = unixName(link.wstring());
    if (!linkOnLinux) {
        return CreateSymbolicLinkW(link.c_str(), wide(target).c_str(),
                                   SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
    }
    // "C:\x" has its colon second and is translated; "note.md" is kept relative, as the link's own
    // text.
    const bool absolute = target.size() > 1 && target[1] == ':';
    const std::optional<std::string> targetOnLinux =
        absolute ? unixName(wide(target)) : std::optional<std::string>(target);
    if (linkOnLinux->empty() || !targetOnLinux || targetOnLinux->empty()) {
        return false;
    }
    std::string relative = *targetOnLinux;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return runLinuxLn(relative, *linkOnLinux) && appears(link);
}

std::wstring finalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
        // On success the length leaves out the closing null; when the buffer is too small it
        // counts it. A path of 300 characters first gives 301, then 300 in a buffer of 301. A
        // failure gives 0, hence an empty path.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

std::vector<BYTE> currentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    // The first call has no buffer and only tells the size needed.
    DWORD needed = 0;
    (void)GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    std::vector<BYTE> user(needed);
    const bool told =
        needed != 0 && GetTokenInformation(token, TokenUser, user.data(), needed, &needed);
    CloseHandle(token);
    if (!told) {
        return {};
    }
    // This points into `user`, so the SID is copied out before that buffer goes.
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    std::vector<BYTE> copy(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) {
        return {};
    }
    return copy;
}

} // namespace store_test
