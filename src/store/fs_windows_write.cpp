// Writing in the Windows backend: the safe replacement of a whole file and
// the creation of a new one.
//
// A save writes the new text to a temporary file beside the note and renames
// it over the note in one step (MoveFileExW with MOVEFILE_REPLACE_EXISTING:
// one rename on NTFS, one rename(2) under Wine), so the note's name holds
// the whole old text or the whole new one at every instant. ReplaceFileW is
// not used: under Wine it moves the note aside and deletes it before the new
// file arrives, and on Windows its failure 1176 leaves no note at all. The
// new file takes the note's kept attributes and its creation time; it does
// not take an explicit security descriptor (it gets the folder's inherited
// one), named streams, an object id, the old 8.3 short name, or compression
// and encryption of the note's own (the folder's apply).
#include "store/device_names.h"
#include "store/fs_windows_support.h"

namespace {

constexpr int tempNameAttempts = 100;
// Virus scanners and indexers briefly hold a new file open; a save waits for
// them a little before it gives up.
constexpr int busyRetries = 5;
constexpr DWORD busyRetryStepMs = 50;

// Also the codes of a refusal: a folder that takes no new files, or another
// program that lets the note be written but not moved.
bool isBusy(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
}

void waitForBusyFile(int attempt) {
    Sleep(busyRetryStepMs * static_cast<DWORD>(attempt + 1));
}

std::wstring tempNameCandidate() {
    static unsigned counter = 0;
    const unsigned long long mixed =
        GetTickCount64() * 2654435761ULL ^
        (static_cast<unsigned long long>(GetCurrentProcessId()) << 16) ^ (++counter * 40503ULL);
    constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring name = L".~vn";
    for (int shift = 28; shift >= 0; shift -= 4) {
        name.push_back(digits[(mixed >> shift) & 0xF]);
    }
    return name + L".tmp";
}

struct TempFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring path;
    DWORD error = 0;
};

TempFile createTempFile(const std::wstring& folder, DWORD attributes) {
    TempFile temp;
    for (int attempt = 0; attempt < tempNameAttempts; ++attempt) {
        temp.path = joinWide(folder, tempNameCandidate());
        temp.handle = CreateFileW(systemPath(temp.path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, attributes, nullptr);
        if (temp.handle != INVALID_HANDLE_VALUE) {
            return temp;
        }
        temp.error = GetLastError();
        if (temp.error != ERROR_FILE_EXISTS && temp.error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return temp;
}

// The file a write lands in: for a link, the file it finally names.
struct WriteTarget {
    FsStatus status;
    std::wstring path;
    bool exists = false;
    DWORD attributes = 0;
    FILETIME created{};
};

// The path of the file a handle opened on `path` reaches, links followed;
// std::nullopt with the last error set when it cannot be found. A final path
// that reaches another file is no answer: Wine's drops a trailing dot or
// blank from the last element ("a.md." comes back as "a.md").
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
    const std::optional<FileIdentity> opened = finalPath ? identityOf(file) : std::nullopt;
    DWORD error = GetLastError();
    CloseHandle(file);
    if (finalPath && (!opened || identityOf(*finalPath) != opened)) {
        finalPath.reset();
        error = ERROR_CANT_RESOLVE_FILENAME;
    }
    SetLastError(error);
    return finalPath;
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Every existing note is resolved to its final path, not only those marked as
// reparse points: under Wine a symbolic link made on the Linux side shows no
// such mark, and a rename over it would turn the link into a plain file.
WriteTarget findWriteTarget(const std::wstring& path) {
    WriteTarget target;
    target.path = exactFullPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(systemPath(target.path).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (!isMissing(error)) {
            target.status = fsFailure(FsStep::open, error);
        }
        return target;
    }
    const std::optional<std::wstring> finalPath = finalPathOf(target.path);
    if (finalPath) {
        target.path = *finalPath;
        if (!GetFileAttributesExW(systemPath(target.path).c_str(), GetFileExInfoStandard, &data)) {
            target.status = lastFailure(FsStep::open);
            return target;
        }
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        target.status = lastFailure(FsStep::open);
        return target;
    }
    // A plain file whose final path the system cannot tell (some RAM disks and
    // network redirectors cannot) is saved where it stands.
    target.attributes = data.dwFileAttributes;
    target.created = data.ftCreationTime;
    target.exists = true;
    return target;
}

// Whether the note can be renamed over, found out before anything is made,
// so that a note another program holds costs no temporary file. A busy note
// gets the same short wait as the swap itself; any other answer is left to
// the swap to meet. A note that cannot be opened for the rename fails at
// "open".
FsStatus waitUntilMovable(const std::wstring& path) {
    for (int attempt = 0;; ++attempt) {
        const HANDLE file = CreateFileW(systemPath(path).c_str(), DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return {};
        }
        const DWORD error = GetLastError();
        if (!isBusy(error)) {
            return {};
        }
        if (attempt == busyRetries) {
            return fsFailure(FsStep::open, error);
        }
        waitForBusyFile(attempt);
    }
}

// The safe save was refused; a note the user may write is then written where
// it stands, and when it cannot even be opened for that, the save fails at
// "open" with the refusal's code.
FsStatus writeInPlaceOr(const std::wstring& path, std::string_view bytes, const FsStatus& refusal) {
    if (std::optional<FsStatus> written = tryWriteInPlace(path, bytes)) {
        return *written;
    }
    FsStatus notOpened = refusal;
    notOpened.step = FsStep::open;
    return notOpened;
}

// A swap that reported a failure yet took the temporary file away from its
// name did rename it: the note holds the new text.
bool tempWasMoved(const std::wstring& temp) {
    return GetFileAttributesW(systemPath(temp).c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetLastError() == ERROR_FILE_NOT_FOUND;
}

struct Swap {
    FsStatus status;
    bool tempMoved = false;
};

Swap moveIntoPlace(const std::wstring& temp, const std::wstring& target) {
    for (int attempt = 0;; ++attempt) {
        if (moveFileForSwap(systemPath(temp).c_str(), systemPath(target).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return {};
        }
        const DWORD error = GetLastError();
        if (tempWasMoved(temp)) {
            // The rename was not confirmed stored, so the save is told as
            // failed and the user saves again; there is nothing to undo.
            return {fsFailure(FsStep::write, error), true};
        }
        if (!isBusy(error) || attempt == busyRetries) {
            return {fsFailure(FsStep::write, error), false};
        }
        waitForBusyFile(attempt);
    }
}

} // namespace

FsStatus fsReplaceFile(std::string_view path, std::string_view bytes) {
    return withWidePath(path, FsStep::open, [&](const std::wstring& wide) -> FsStatus {
        const WriteTarget target = findWriteTarget(wide);
        if (!target.status.ok) {
            return target.status;
        }
        if (!target.exists && refusesNewName(path)) {
            return fsFailure(FsStep::open, errorInvalidName);
        }
        if (target.exists && (target.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return fsFailureText(FsStep::open, "is a directory");
        }
        if (target.exists && (target.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return fsFailure(FsStep::open, errorAccessDenied);
        }
        if (target.exists) {
            const FsStatus movable = waitUntilMovable(target.path);
            if (!movable.ok) {
                return writeInPlaceOr(target.path, bytes, movable);
            }
        }
        // The temporary file is made beside the file the note names, so the
        // swap stays on one volume, and with the marks (hidden, ...) the note
        // must keep.
        const DWORD attributes = target.exists && (target.attributes & keptAttributes) != 0
                                     ? target.attributes & keptAttributes
                                     : FILE_ATTRIBUTE_NORMAL;
        const TempFile temp = createTempFile(parentOf(target.path), attributes);
        if (temp.handle == INVALID_HANDLE_VALUE) {
            const FsStatus refused = fsFailure(FsStep::open, temp.error);
            return target.exists && isBusy(temp.error) ? writeInPlaceOr(target.path, bytes, refused)
                                                       : refused;
        }
        FsStatus status = writeAll(temp.handle, bytes);
        if (status.ok && target.exists) {
            // The note's creation time goes with it; where the file system
            // cannot set one (Wine on most Linux file systems), the new
            // file's own stays, which loses no text.
            (void)SetFileTime(temp.handle, &target.created, nullptr, nullptr);
        }
        if (status.ok) {
            status = flushAndClose(temp.handle);
        } else {
            CloseHandle(temp.handle);
        }
        if (!status.ok) {
            // A temporary file that cannot be removed stays; the note is
            // untouched either way.
            (void)DeleteFileW(systemPath(temp.path).c_str());
            return status;
        }
        const Swap swap = moveIntoPlace(temp.path, target.path);
        if (swap.status.ok || swap.tempMoved) {
            return swap.status;
        }
        (void)DeleteFileW(systemPath(temp.path).c_str()); // as above
        if (target.exists && isBusy(swap.status.code)) {
            return writeInPlaceOr(target.path, bytes, swap.status);
        }
        return swap.status;
    });
}

FsStatus fsCreateNewFile(std::string_view path, std::string_view bytes) {
    return withWidePath(path, FsStep::open, [&](const std::wstring& wide) -> FsStatus {
        const std::wstring target = systemPath(wide);
        if (refusesNewName(path) && GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
            isMissing(GetLastError())) {
            return fsFailure(FsStep::open, errorInvalidName);
        }
        const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return lastFailure(FsStep::open);
        }
        FsStatus status = writeAll(file, bytes);
        if (status.ok) {
            status = flushAndClose(file);
        } else {
            CloseHandle(file);
        }
        if (!status.ok) {
            // The file did not stand here before; a half-written one must not stay.
            DeleteFileW(target.c_str());
        }
        return status;
    });
}
