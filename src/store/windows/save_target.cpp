// Where a save lands, in the Windows backend (save_steps.h): the note's
// final path, links followed.
#include "store/save_steps.h"
#include "store/windows/support.h"

namespace {

// The path of the file a handle opened on `path` reaches, links followed;
// std::nullopt with the last error set when it cannot be found. A final path
// that reaches another file is no answer: Wine's drops a trailing dot or
// blank from the last element ("a.md." comes back as "a.md"). Only a final
// path other than the one opened is checked, by the two files' identities:
// Wine takes most of a millisecond to tell one.
std::optional<std::wstring> finalPathOf(const std::wstring& path) {
    const HANDLE file = openToAsk(path);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    constexpr DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::optional<std::wstring> finalPath;
    const DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, flags);
    if (needed != 0) {
        std::wstring buffer(needed, L'\0');
        const DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), needed, flags);
        if (length != 0 && length < needed) {
            buffer.resize(length);
            finalPath = std::move(buffer);
        }
    }
    const bool another = finalPath && *finalPath != systemPath(path);
    const std::optional<FileIdentity> opened = another ? identityOf(file) : std::nullopt;
    DWORD error = GetLastError();
    CloseHandle(file);
    if (another && (!opened || identityOf(*finalPath) != opened)) {
        finalPath.reset();
        error = ERROR_CANT_RESOLVE_FILENAME;
    }
    SetLastError(error);
    return finalPath;
}

} // namespace

// Every existing note is resolved to its final path, not only those marked as
// reparse points: under Wine a symbolic link made on the Linux side shows no
// such mark, and a rename over it would turn the link into a plain file.
SaveTarget findSaveTarget(std::string_view path) {
    return withWidePath(path, FsStep::open, [&](const std::wstring& wide) -> SaveTarget {
        SaveTarget target;
        std::wstring targetPath = exactFullPath(wide);
        target.path = fromWide(targetPath.data(), targetPath.size());
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(systemPath(targetPath).c_str(), GetFileExInfoStandard, &data)) {
            const DWORD error = GetLastError();
            if (!isMissing(error)) {
                target.status = fsFailure(FsStep::open, error);
            }
            return target;
        }
        const std::optional<std::wstring> finalPath = finalPathOf(targetPath);
        if (finalPath) {
            targetPath = *finalPath;
            if (!GetFileAttributesExW(systemPath(targetPath).c_str(), GetFileExInfoStandard,
                                      &data)) {
                target.status = lastFailure(FsStep::open);
                return target;
            }
        } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            target.status = lastFailure(FsStep::open);
            return target;
        }
        // A plain file whose final path the system cannot tell (some RAM disks
        // and network redirectors cannot) is saved where it stands.
        target.path = fromWide(targetPath.data(), targetPath.size());
        target.exists = true;
        target.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        target.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        return target;
    });
}
