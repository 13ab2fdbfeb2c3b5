// Writing in the Windows backend: the safe replacement of a whole file and
// the creation of a new one.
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

// The file a write lands in: the path itself, or for a link the file it names.
struct WriteTarget {
    FsStatus status;
    std::wstring path;
    bool exists = false;
    DWORD attributes = 0;
};

// The path of the file a link finally names; std::nullopt with the last
// error set when it cannot be found.
std::optional<std::wstring> finalPathOf(const std::wstring& path) {
    const HANDLE file = CreateFileW(systemPath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return finalPath;
}

WriteTarget findWriteTarget(const std::wstring& path) {
    WriteTarget target;
    target.path = fullPathName(path);
    target.attributes = GetFileAttributesW(systemPath(target.path).c_str());
    if (target.attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            target.status = fsFailure(FsStep::open, error);
        }
        return target;
    }
    if ((target.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // Saving through a link keeps the link: the new content goes to the
        // file it names, found through a handle opened on it.
        const std::optional<std::wstring> finalPath = finalPathOf(target.path);
        if (!finalPath) {
            target.status = lastFailure(FsStep::open);
            return target;
        }
        target.path = *finalPath;
        target.attributes = GetFileAttributesW(systemPath(target.path).c_str());
        if (target.attributes == INVALID_FILE_ATTRIBUTES) {
            target.status = lastFailure(FsStep::open);
            return target;
        }
    }
    target.exists = true;
    return target;
}

// Whether the note can be moved aside, found out before anything is made:
// Wine's ReplaceFileW leaves its scratch file behind when the move fails. A
// busy note gets the same short wait as the swap itself; any other answer
// is left to the swap to meet.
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
            return fsFailure(FsStep::write, error);
        }
        waitForBusyFile(attempt);
    }
}

// The safe save was refused; a note the user may write is then written where
// it stands, and when it cannot even be opened for that, the refusal stands.
FsStatus writeInPlaceOr(const std::wstring& path, std::string_view bytes, const FsStatus& refusal) {
    return tryWriteInPlace(path, bytes).value_or(refusal);
}

FsStatus moveIntoPlace(const std::wstring& temp, const std::wstring& target) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(systemPath(temp).c_str(), systemPath(target).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return {};
        }
        const DWORD error = GetLastError();
        if (!isBusy(error) || attempt == busyRetries) {
            return fsFailure(FsStep::write, error);
        }
        waitForBusyFile(attempt);
    }
}

struct Replacement {
    FsStatus status;
    bool tempHoldsOnlyCopy = false; // the old file is gone: the temp must stay
};

// ReplaceFileW keeps the old file's security, creation time, short name and
// streams, and swaps the content in one step. It is documented to take
// extended-length paths; Wine 8.0's does not (it fails with ERROR_INVALID_NAME
// or corrupts its caller's stack, depending on the path), so under Wine a
// note whose path goes in the extended form is swapped by a plain move, whose
// only loss there is what Wine does not keep anyway.
Replacement replaceExisting(const std::wstring& temp, const WriteTarget& target) {
    Replacement replacement;
    if (runningUnderWine() && systemPath(target.path) != target.path) {
        replacement.status = moveIntoPlace(temp, target.path);
        return replacement;
    }
    for (int attempt = 0;; ++attempt) {
        if (ReplaceFileW(systemPath(target.path).c_str(), systemPath(temp).c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            break;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_FILE_NOT_FOUND) {
            // The old file is already gone and the temporary one still holds
            // the new text under its own name: finish the move here.
            replacement.status = moveIntoPlace(temp, target.path);
            replacement.tempHoldsOnlyCopy =
                !replacement.status.ok && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
            return replacement;
        }
        if (!isBusy(error) || attempt == busyRetries) {
            replacement.status = fsFailure(FsStep::write, error);
            return replacement;
        }
        waitForBusyFile(attempt);
    }
    // Should the replaced file's marks not have come through, they are put
    // back; the content is in place either way, so a failure here is ignored.
    const DWORD now = GetFileAttributesW(systemPath(target.path).c_str());
    const DWORD wanted = target.attributes & keptAttributes;
    if (now != INVALID_FILE_ATTRIBUTES && (now & wanted) != wanted) {
        SetFileAttributesW(systemPath(target.path).c_str(), (now & settableAttributes) | wanted);
    }
    return replacement;
}

} // namespace

FsStatus fsReplaceFile(std::string_view path, std::string_view bytes) {
    return withWidePath(path, FsStep::open, [&](const std::wstring& wide) -> FsStatus {
        const WriteTarget target = findWriteTarget(wide);
        if (!target.status.ok) {
            return target.status;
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
        // The temporary file is made in the note's own folder, so the swap stays
        // on one volume, and with the marks (hidden, ...) the note must keep.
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
        if (status.ok) {
            status = flushAndClose(temp.handle);
        } else {
            CloseHandle(temp.handle);
        }
        if (!status.ok) {
            DeleteFileW(systemPath(temp.path).c_str());
            return status;
        }
        Replacement replacement;
        if (target.exists) {
            replacement = replaceExisting(temp.path, target);
        } else {
            replacement.status = moveIntoPlace(temp.path, target.path);
        }
        if (!replacement.status.ok && !replacement.tempHoldsOnlyCopy) {
            DeleteFileW(systemPath(temp.path).c_str());
            if (target.exists && isBusy(replacement.status.code)) {
                return writeInPlaceOr(target.path, bytes, replacement.status);
            }
        }
        return replacement.status;
    });
}

FsStatus fsCreateNewFile(std::string_view path, std::string_view bytes) {
    return withWidePath(path, FsStep::open, [&](const std::wstring& wide) -> FsStatus {
        const std::wstring target = systemPath(wide);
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
