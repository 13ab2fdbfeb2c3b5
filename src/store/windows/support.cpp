/*
 * Turns UTF-8 paths into the wide, extended-length form that is handed to Windows, tells files
 * apart by identity, and reads, writes and flushes through handles. A path goes through toWide,
 * then systemPath, which relies on exactFullPath to keep the last element as typed. Failures
 * travel through the thread's last error, so a code is fetched or saved before a later call such
 * as CloseHandle can replace it. Writing and flushing go through replaceable function pointers
 * shared by the whole process, while reading and identity queries call the system directly.
 */
#include "store/windows/support.h"

#include "store/fs_read_to_end.h"
#include "store/save_steps.h"
#include "text/utf.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr DWORD writeChunk = 1u << 30;

// A text shorter than the prefix gives false, since substr stops at the end of the text instead of
// throwing.
bool startsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<std::wstring> toWide(std::string_view text) {
    const std::optional<std::u16string> units = utf8ToUtf16(text);
    if (!units) {
        return std::nullopt;
    }
    return std::wstring(units->begin(), units->end());
}

std::optional<std::wstring> systemFormOf(std::string_view path) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return std::nullopt;
    }
    return systemPath(*wide);
}

std::string fromWide(const wchar_t* text, std::size_t length) {
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

std::wstring fullPathName(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    // The sizing call counts the terminating zero and a successful second call does not, so
    // success means length < needed. A result that no longer fits, say because the current
    // directory changed in between, falls back to the path as given.
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    return full;
}

// The folder is made full by GetFullPathNameW, which also turns slashes into
// backslashes and drops "." and ".." elements; the last element is kept as
// it is, since GetFullPathNameW would drop its trailing dots and blanks and
// turn a device's name ("nul.md") into the device.
std::wstring exactFullPath(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    const std::size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
    const std::wstring_view name = std::wstring_view(path).substr(nameStart);
    // "C:a.md" is relative to the current folder of drive C. Joining it to "." would leave "C:" in
    // the middle of the path, so GetFullPathNameW resolves it whole.
    const bool driveRelative =
        separator == std::wstring::npos && path.size() >= 2 && path[1] == L':';
    if (name.empty() || name == L"." || name == L".." || driveRelative) {
        return fullPathName(path);
    }
    // The folder keeps its separator: for "C:\a.md" it is "C:\", whereas a bare "C:" would mean
    // the drive's current folder. "C:/notes/a.md." gives "C:/notes/", made full as "C:\notes\",
    // and then "C:\notes\a.md." with its dot kept.
    const std::wstring folder = separator == std::wstring::npos ? L"." : path.substr(0, nameStart);
    return joinWide(fullPathName(folder), name);
}

// The extended form is taken literally, so every path, short or long, goes to
// the system as the full path it names: the file of that exact name, never a
// device and never a name with its trailing dots dropped.
std::wstring systemPath(const std::wstring& path) {
    if (startsWith(path, L"\\\\?\\") || startsWith(path, L"\\\\.\\")) {
        return path;
    }
    const std::wstring full = exactFullPath(path);
    // Checked again because a path typed as "//?/C:/a.md" only shows its prefix once the slashes
    // are turned; a second prefix would spoil it.
    if (startsWith(full, L"\\\\?\\") || startsWith(full, L"\\\\.\\")) {
        return full;
    }
    if (startsWith(full, L"\\\\")) {
        // "\\server\share\a.md" loses its two leading backslashes and becomes
        // "\\?\UNC\server\share\a.md".
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

// The folder holding the path; "C:\" for an element right below a drive root.
std::wstring parentOf(const std::wstring& path) {
    const std::size_t end = path.find_last_not_of(L"\\/");
    if (end == std::wstring::npos) {
        return {};
    }
    const std::size_t separator = path.find_last_of(L"\\/", end);
    if (separator == std::wstring::npos) {
        return {};
    }
    // Skips a run of separators, so "C:\notes\\a.md" gives "C:\notes". When nothing but separators
    // comes before the name, as in "\a.md", the root itself is returned.
    const std::size_t parentEnd = path.find_last_not_of(L"\\/", separator);
    if (parentEnd == std::wstring::npos) {
        return path.substr(0, separator + 1);
    }
    std::wstring parent = path.substr(0, parentEnd + 1);
    if (parent.size() == 2 && parent[1] == L':') {
        parent.push_back(L'\\');
    }
    return parent;
}

std::wstring joinWide(const std::wstring& folder, std::wstring_view name) {
    std::wstring joined = folder;
    if (!joined.empty() && joined.back() != L'\\' && joined.back() != L'/') {
        joined.push_back(L'\\');
    }
    joined.append(name);
    return joined;
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened. Without FILE_FLAG_OPEN_REPARSE_POINT
// a link leads to its target. The caller closes the handle.
HANDLE openToAsk(const std::wstring& path) {
    return CreateFileW(systemPath(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<FileIdentity> identityOf(HANDLE file) {
    FileIdentity identity;
    FILE_ID_INFO idInfo{};
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandleEx(file, FileIdInfo, &idInfo, sizeof idInfo)) {
        identity.fullId = true;
        identity.volume = idInfo.VolumeSerialNumber;
        std::copy(std::begin(idInfo.FileId.Identifier), std::end(idInfo.FileId.Identifier),
                  identity.index.begin());
        return identity;
    }
    if (GetFileInformationByHandle(file, &information)) {
        identity.volume = information.dwVolumeSerialNumber;
        const ULONGLONG index =
            (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
        // The 64-bit index fills the first eight bytes and the rest stay zero, so comparing whole
        // arrays works. As fullId is compared too, an identity from this branch never equals one
        // from FILE_ID_INFO.
        std::copy_n(reinterpret_cast<const BYTE*>(&index), sizeof index, identity.index.begin());
        return identity;
    }
    return std::nullopt;
}

std::optional<FileIdentity> identityOf(const std::wstring& path) {
    const HANDLE file = openToAsk(path);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = identityOf(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return identity;
}

// Other codes, such as access denied, do not prove the path is free; findSaveTarget reports those
// as failures instead of treating the note as new.
bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

FsStatus lastFailure(FsStep step) {
    return fsFailure(step, GetLastError());
}

FsStatus writeAll(HANDLE file, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The cap keeps the count within a DWORD: 2.5 GiB is asked for as 1, 1 and 0.5 GiB when
        // each write is complete. After a partial write the loop resumes at the first byte not
        // taken.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, writeChunk));
        DWORD written = 0;
        if (!writeFileForSave(file, bytes.data() + done, chunk, &written, nullptr)) {
            return lastFailure(FsStep::write);
        }
        // Without this exit, a write that succeeds but takes nothing would repeat forever.
        if (written == 0) {
            return fsNothingWritten();
        }
        done += written;
    }
    return {};
}

std::optional<std::size_t> readSomeOf(HANDLE file, char* into, std::size_t wanted,
                                      FsStatus& failure) {
    // The request is capped before the cast, because 4 GiB would otherwise turn into 0 and look
    // like the end of the file.
    DWORD got = 0;
    if (!ReadFile(file, into,
                  static_cast<DWORD>(std::min<std::size_t>(wanted, std::size_t{1} << 30)), &got,
                  nullptr)) {
        failure = lastFailure(FsStep::read);
        return std::nullopt;
    }
    return got;
}

bool readHandleToEnd(HANDLE file, std::size_t sizeHint, std::string& bytes, FsStatus& failure) {
    return readToEnd(bytes, sizeHint, [&](char* into, std::size_t most) {
        return readSomeOf(file, into, most, failure);
    });
}

// Flushes to the device before closing, so a replacement never takes the
// place of the old file before its bytes are stored.
FsStatus flushAndClose(HANDLE file) {
    if (!flushForSave(file)) {
        // The status is built before CloseHandle, which could overwrite the flush's error code.
        const FsStatus failed = lastFailure(FsStep::write);
        CloseHandle(file);
        return failed;
    }
    if (!CloseHandle(file)) {
        return lastFailure(FsStep::close);
    }
    return {};
}

BOOL(WINAPI* renameByHandleForSwap)
(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) = SetFileInformationByHandle;
BOOL(WINAPI* setSecurityForSave)
(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR) = SetKernelObjectSecurity;
BOOL(WINAPI* getSecurityForSave)
(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD) = GetKernelObjectSecurity;
HANDLE(WINAPI* createFileForSave)
(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) = CreateFileW;
BOOL(WINAPI* fileInformationForSave)
(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) = GetFileInformationByHandleEx;
HANDLE(WINAPI* findStreamsForSave)(LPCWSTR, STREAM_INFO_LEVELS, LPVOID, DWORD) = FindFirstStreamW;
BOOL(WINAPI* writeFileForSave)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = WriteFile;
BOOL(WINAPI* flushForSave)(HANDLE) = FlushFileBuffers;
BOOL(WINAPI* deleteFileForSave)(LPCWSTR) = DeleteFileW;
// Same system call as renameByHandleForSwap, but a separate pointer, so a deletion can be made to
// fail while renames still work.
BOOL(WINAPI* deleteByHandleForSave)
(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) = SetFileInformationByHandle;

HANDLE handleOf(const SaveFile& file) {
    return reinterpret_cast<HANDLE>(file.handle);
}
