// What the Windows backend's files share: wide paths in the form the system
// takes, and writing a whole buffer to a handle.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "store/fs.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Attributes a note keeps through a save: the swap renames a new file over the
// note, and the new file is made with them.
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// The attributes SetFileAttributesW accepts.
constexpr DWORD settableAttributes =
    keptAttributes | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

// UTF-16 for the system; std::nullopt for a text with a zero byte.
std::optional<std::wstring> toWide(std::string_view text);

// Runs `use` on the path in UTF-16. A path that has no UTF-16 form (it holds
// a zero byte) never reaches the system: it fails at `step` with
// ERROR_INVALID_NAME, in whatever record `use` gives.
template <class Use>
auto withWidePath(std::string_view path, FsStep step, Use use) -> decltype(use(std::wstring())) {
    using Result = decltype(use(std::wstring()));
    const std::optional<std::wstring> wide = toWide(path);
    if (wide) {
        return use(*wide);
    }
    const FsStatus invalid = fsFailure(step, errorInvalidName);
    if constexpr (std::is_same_v<Result, FsStatus>) {
        return invalid;
    } else {
        Result result{};
        result.status = invalid;
        return result;
    }
}
std::string fromWide(const wchar_t* text, std::size_t length);

// The full path GetFullPathNameW makes, or the path itself when it cannot.
std::wstring fullPathName(const std::wstring& path);
// The full path with its last element exactly as given (trailing dots and
// blanks, a device's name): the file the user picked, not what
// GetFullPathNameW would make of it.
std::wstring exactFullPath(const std::wstring& path);
// The form to hand to the system at every length: extended-length
// (\\?\C:\... or \\?\UNC\server\share\...) built from exactFullPath.
std::wstring systemPath(const std::wstring& path);
// The folder holding the path; "C:\" for an element right below a drive root.
std::wstring parentOf(const std::wstring& path);
std::wstring joinWide(const std::wstring& folder, std::wstring_view name);

// A file's identity: FILE_ID_INFO where the file system gives it (ReFS needs
// its 128-bit index; Wine fills it from the Linux device and inode), else the
// volume serial number and 64-bit index of GetFileInformationByHandle.
struct FileIdentity {
    bool fullId = false;
    ULONGLONG volume = 0;
    std::array<BYTE, sizeof(FILE_ID_128)> index{};
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file the path reaches, links followed; std::nullopt
// with the last error set when it cannot be opened or asked.
std::optional<FileIdentity> identityOf(const std::wstring& path);
std::optional<FileIdentity> identityOf(HANDLE file);
// A handle that only asks about the file (no access, every sharing, folders
// too), so no other program's hold on it is in the way.
HANDLE openToAsk(const std::wstring& path);

// A failure at `step` with the calling thread's last error.
FsStatus lastFailure(FsStep step);
// Writes every byte, or names why not.
FsStatus writeAll(HANDLE file, std::string_view bytes);
// Flushes to the device, then closes; the handle is closed either way.
FsStatus flushAndClose(HANDLE file);

// Writes the note where it stands (see fs_windows_write_in_place.cpp);
// std::nullopt when it cannot be opened for writing.
std::optional<FsStatus> tryWriteInPlace(const std::wstring& path, std::string_view bytes);

// The call that renames the temporary file over the note, MoveFileExW unless a
// test stages its failures.
extern BOOL(WINAPI* moveFileForSwap)(LPCWSTR from, LPCWSTR to, DWORD flags);
