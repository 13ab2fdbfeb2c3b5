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

#include <aclapi.h>

#include "store/fs.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The attributes SetFileAttributesW accepts.
constexpr DWORD settableAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_OFFLINE |
                                     FILE_ATTRIBUTE_TEMPORARY;

struct SaveFile;

// The handle a save's file is held by.
HANDLE handleOf(const SaveFile& file);

// UTF-16 for the system; std::nullopt for a text with a zero byte.
std::optional<std::wstring> toWide(std::string_view text);
// The path in the form systemPath gives; std::nullopt as for toWide.
std::optional<std::wstring> systemFormOf(std::string_view path);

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

// Whether a code says nothing stands at a path (the file or its folder).
bool isMissing(DWORD error);
// A failure at `step` with the calling thread's last error.
FsStatus lastFailure(FsStep step);
// Writes every byte, or names why not (a write the system took none of and
// named no error for has no code).
FsStatus writeAll(HANDLE file, std::string_view bytes);
// One ReadFile of at most `wanted` bytes (and at most what a DWORD counts):
// the count read (0 at the end), or nothing on a failed read, described at
// "read" in `failure`.
std::optional<std::size_t> readSomeOf(HANDLE file, char* into, std::size_t wanted,
                                      FsStatus& failure);
// Reads from the handle's position to the end of its file, `sizeHint` bytes
// expected; false on a failed read, described at "read" in `failure`.
bool readHandleToEnd(HANDLE file, std::size_t sizeHint, std::string& bytes, FsStatus& failure);
// Flushes to the device, then closes; the handle is closed either way. A
// failed flush is a failed write: the bytes may not be on the device.
FsStatus flushAndClose(HANDLE file);

// Rules for the user alone: the user and the system, each with `rights`,
// `inheritance` telling what a folder's files and folders take of them, in a
// descriptor protected from the rules of the folder above. Made in place
// (the descriptor points into the list); false when the system does not
// tell who the user is.
struct UserAloneRules {
    std::vector<BYTE> user;
    std::vector<BYTE> system;
    std::vector<BYTE> dacl;
    SECURITY_DESCRIPTOR descriptor{};
};
bool describeUserAlone(UserAloneRules& rules, DWORD rights, DWORD inheritance);

// The calls of a save that a test may stage: each is the system's own unless
// a test puts another in its place (the recovery record writer makes its
// files with the same steps).
// The rename by handle, with POSIX semantics and without: SetFileInformationByHandle.
extern BOOL(WINAPI* renameByHandleForSwap)(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                           LPVOID information, DWORD size);
// Giving a file access rules: SetKernelObjectSecurity.
extern BOOL(WINAPI* setSecurityForSave)(HANDLE file, SECURITY_INFORMATION what,
                                        PSECURITY_DESCRIPTOR descriptor);
// Reading a file's owner and access rules: GetKernelObjectSecurity.
extern BOOL(WINAPI* getSecurityForSave)(HANDLE file, SECURITY_INFORMATION what,
                                        PSECURITY_DESCRIPTOR descriptor, DWORD size,
                                        LPDWORD needed);
// Opening the note and making the temporary file and the kept copy: CreateFileW.
extern HANDLE(WINAPI* createFileForSave)(LPCWSTR path, DWORD access, DWORD sharing,
                                         LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                         DWORD flags, HANDLE model);
// A file's marks and creation time (FileBasicInfo), its links
// (FileStandardInfo) and its volume (FileIdInfo): GetFileInformationByHandleEx.
extern BOOL(WINAPI* fileInformationForSave)(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                            LPVOID information, DWORD size);
// Listing a note's streams: FindFirstStreamW.
extern HANDLE(WINAPI* findStreamsForSave)(LPCWSTR path, STREAM_INFO_LEVELS level, LPVOID stream,
                                          DWORD flags);
// Writing a file's bytes: WriteFile.
extern BOOL(WINAPI* writeFileForSave)(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                                      LPOVERLAPPED overlapped);
// Storing a file on the device: FlushFileBuffers.
extern BOOL(WINAPI* flushForSave)(HANDLE file);
// Removing a file the save made by its name: DeleteFileW.
extern BOOL(WINAPI* deleteFileForSave)(LPCWSTR path);
// Removing a file the save made through its handle: SetFileInformationByHandle
// with FileDispositionInfo.
extern BOOL(WINAPI* deleteByHandleForSave)(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                           LPVOID information, DWORD size);

// Setting the private folder's rules so that they reach the files inside:
// SetSecurityInfo.
extern DWORD(WINAPI* setSecurityInfoForPrivate)(HANDLE object, SE_OBJECT_TYPE kind,
                                                SECURITY_INFORMATION what, PSID owner, PSID group,
                                                PACL dacl, PACL sacl);
// Whether the system keeps a DACL's protection from inheritance, tried in a
// folder (a scratch file's rules set and read back).
extern bool (*protectionKeptForPrivate)(const std::wstring& folder);

// Forgets which volumes were found to lack the rename with POSIX semantics,
// and which volume each folder is on, so that a test staging volumes starts
// from a process that asked none.
void forgetVolumesWithoutPosixRename();
