// The Windows backend of the file-system layer: kernel32's wide-character
// calls. Every path goes to the system in its extended-length form
// (\\?\C:\... or \\?\UNC\server\share\...), see systemPath.
#include "store/fs_messages.h"
#include "store/fs_read_to_end.h"
#include "store/windows/support.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr DWORD messageLimit = 300;
// A multiple of 8, so that the batch of 64-bit words in fsListFolder has exactly this room: 65536
// / 8 = 8192 words.
constexpr DWORD listBatchBytes = 64 * 1024;

} // namespace

// US English is asked for first; language 0 then lets Windows go through its own order of
// languages. The fallback text is used only when both give nothing.
std::string systemMessage(std::uint32_t code) {
    const std::array<DWORD, 2> languages{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 0};
    for (const DWORD language : languages) {
        std::array<wchar_t, messageLimit> buffer{};
        DWORD length =
            FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, language, buffer.data(), messageLimit, nullptr);
        // Windows ends its texts with a line break, two characters that are cut here. A text of
        // nothing but line breaks shrinks to 0 and counts as none.
        while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) {
            --length;
        }
        if (length > 0) {
            return fromWide(buffer.data(), length);
        }
    }
    return fallbackMessage(code);
}

std::optional<std::string> fsEnvironmentVariable(std::string_view name) {
    const std::optional<std::wstring> wideName = toWide(name);
    if (!wideName) {
        return std::nullopt;
    }
    // Room for the terminator alone, so a value that is not empty takes a second call. For "abc"
    // the first call returns 4, terminator included; the second, with room for 4, returns 3, which
    // is less than the room and so is the value's length.
    std::wstring value(1, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(wideName->c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < value.size()) {
            return fromWide(value.data(), length);
        }
        // The size is not final: another thread may lengthen the variable between two calls, so
        // the loop asks again until the value fits.
        value.assign(length, L'\0');
    }
}

std::string fsAbsolutePath(std::string_view path) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return std::string(path);
    }
    const std::wstring full = exactFullPath(*wide);
    return fromWide(full.data(), full.size());
}

namespace {

// Tries the deepest folder first and goes up only when the system finds no path to it. With only
// C:\a there, C:\a\b\c fails, the call for C:\a\b makes that folder, and C:\a\b\c is then tried a
// second time.
FsStatus createFolders(const std::wstring& path) {
    if (CreateDirectoryW(systemPath(path).c_str(), nullptr)) {
        return {};
    }
    DWORD error = GetLastError();
    const std::wstring parent = parentOf(path);
    // The parent must be shorter than the path, so that the recursion ends even if parentOf gives
    // back what it was given.
    if (error == ERROR_PATH_NOT_FOUND && !parent.empty() && parent.size() < path.size()) {
        const FsStatus parentMade = createFolders(parent);
        if (!parentMade.ok) {
            return parentMade;
        }
        if (CreateDirectoryW(systemPath(path).c_str(), nullptr)) {
            return {};
        }
        error = GetLastError();
    }
    // A folder that was there before, or that another program made meanwhile, is as good as one
    // made here. A file of that name is a failure and keeps this code.
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return {};
        }
    }
    return fsFailure(FsStep::create, error);
}

} // namespace

FsStatus fsCreateFolders(std::string_view path) {
    return withWidePath(path, FsStep::create, createFolders);
}

namespace {

// A link to a file counts as a file. Among folders only symbolic links and mount points are links;
// one with another reparse tag stays a plain folder.
FsEntryKind entryKind(const FILE_FULL_DIR_INFO& entry) {
    if ((entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return FsEntryKind::file;
    }
    // For a reparse point the system puts the reparse tag where the size of
    // the extended attributes would be.
    const bool link =
        (entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (entry.EaSize == IO_REPARSE_TAG_SYMLINK || entry.EaSize == IO_REPARSE_TAG_MOUNT_POINT);
    return link ? FsEntryKind::folderLink : FsEntryKind::folder;
}

} // namespace

// With untilFirstFile the listing ends at the first entry that is not a plain folder, a folder
// link included, and keeps the folders met before it. When a later batch fails, the entries
// already read stay in the listing beside the failure.
FsListing fsListFolder(std::string_view path, FsListExtent extent) {
    return withWidePath(path, FsStep::list, [&](const std::wstring& wide) -> FsListing {
        FsListing listing;
        // The folder is read through a handle of its own, hundreds of entries a
        // call: a folder of thousands of notes takes a third less time than with
        // FindNextFileW's entry a call. Others may change the folder meanwhile.
        const HANDLE folder =
            CreateFileW(systemPath(wide).c_str(), FILE_LIST_DIRECTORY,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folder == INVALID_HANDLE_VALUE) {
            listing.status = lastFailure(FsStep::list);
            return listing;
        }
        // 64-bit words keep the records aligned as the system writes them.
        std::vector<std::uint64_t> batch(listBatchBytes / sizeof(std::uint64_t));
        FILE_INFO_BY_HANDLE_CLASS request = FileFullDirectoryRestartInfo;
        while (GetFileInformationByHandleEx(folder, request, batch.data(), listBatchBytes)) {
            // Only the first call starts at the folder's beginning. If the restarting class were
            // asked for again, each call would give the first batch and the loop would not end.
            request = FileFullDirectoryInfo;
            const auto* record = reinterpret_cast<const unsigned char*>(batch.data());
            for (;;) {
                const auto& entry = *reinterpret_cast<const FILE_FULL_DIR_INFO*>(record);
                // The name has no terminator and its length is in bytes: 10 bytes are 5
                // characters.
                const std::wstring_view name(entry.FileName,
                                             entry.FileNameLength / sizeof(wchar_t));
                if (name != L"." && name != L"..") {
                    const FsEntryKind kind = entryKind(entry);
                    listing.entries.push_back(FsEntry{fromWide(name.data(), name.size()), kind});
                    if (extent == FsListExtent::untilFirstFile && kind != FsEntryKind::folder) {
                        CloseHandle(folder);
                        return listing;
                    }
                }
                // Records differ in length, so each tells how far the next one is from its own
                // start. 0 marks the last record of this batch, not the end of the folder.
                if (entry.NextEntryOffset == 0) {
                    break;
                }
                record += entry.NextEntryOffset;
            }
        }
        // Read before CloseHandle, which may change the last error. ERROR_NO_MORE_FILES is the
        // normal end of the loop.
        const DWORD error = GetLastError();
        if (error != ERROR_NO_MORE_FILES) {
            listing.status = fsFailure(FsStep::list, error);
        }
        CloseHandle(folder);
        return listing;
    });
}

FsStatus fsProbe(std::string_view path) {
    return withWidePath(path, FsStep::open, [&](const std::wstring& wide) -> FsStatus {
        if (GetFileAttributesW(systemPath(wide).c_str()) == INVALID_FILE_ATTRIBUTES) {
            return lastFailure(FsStep::open);
        }
        return {};
    });
}

namespace {

// A FILETIME counts 100-nanosecond steps from 1601; these are the seconds
// from then to 1970.
constexpr std::int64_t secondsFrom1601To1970 = 11644473600LL;

// The two halves are joined, cut to whole seconds and moved to 1970: 116444736010000000 steps are
// 11644473601 seconds, which gives 1. The division comes before the subtraction, so a time half a
// second before 1970 gives -1, not 0: times are rounded down on both sides of 1970.
std::int64_t unixSeconds(const FILETIME& time) {
    const auto steps = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<std::int64_t>(steps / 10000000ULL) - secondsFrom1601To1970;
}

} // namespace

// GetFileAttributesExW reads the folder's entry: a note another program holds
// without sharing, or one whose deletion is pending, still answers.
FsFileFacts fsFileFacts(std::string_view path) {
    return withWidePath(path, FsStep::open, [&](const std::wstring& wide) -> FsFileFacts {
        FsFileFacts facts;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(systemPath(wide).c_str(), GetFileExInfoStandard, &data)) {
            facts.status = lastFailure(FsStep::open);
            return facts;
        }
        facts.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        facts.lastWritten = unixSeconds(data.ftLastWriteTime);
        facts.encrypted = (data.dwFileAttributes & FILE_ATTRIBUTE_ENCRYPTED) != 0;
        return facts;
    });
}

// std::nullopt means that one of the two could not be identified, which a caller must not take for
// "different files".
std::optional<bool> fsSameFile(std::string_view a, std::string_view b) {
    const std::optional<std::wstring> wideA = toWide(a);
    const std::optional<std::wstring> wideB = toWide(b);
    if (!wideA || !wideB) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> first = identityOf(*wideA);
    const std::optional<FileIdentity> second = identityOf(*wideB);
    if (!first || !second) {
        return std::nullopt;
    }
    return *first == *second;
}

namespace {

// What a file opened to be read was when it was opened.
struct OpenedToRead {
    // Other programs may write while the file is open, so the bytes read later can be more or
    // fewer than this.
    std::size_t size = 0;
    bool encrypted = false;
};

// A file opened to be read; a folder is refused at "read", as the failure
// texts expect (backup semantics let it open). INVALID_HANDLE_VALUE with the
// failure otherwise.
HANDLE openToRead(const std::wstring& wide, FsStatus& failure, OpenedToRead& opened) {
    // Sharing all three kinds of access lets the open succeed while another program has the file
    // open for writing, and lets others write, rename or delete it during the read.
    const HANDLE file = CreateFileW(systemPath(wide).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure = lastFailure(FsStep::open);
        return file;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file, &information)) {
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            CloseHandle(file);
            failure = fsFailure(FsStep::read, errorInvalidFunction);
            return INVALID_HANDLE_VALUE;
        }
        opened.encrypted = (information.dwFileAttributes & FILE_ATTRIBUTE_ENCRYPTED) != 0;
    }
    LARGE_INTEGER length{};
    // 0 stands for an empty file and for a length the system did not tell; the test also keeps a
    // negative length out of the unsigned cast.
    opened.size = GetFileSizeEx(file, &length) && length.QuadPart > 0
                      ? static_cast<std::size_t>(length.QuadPart)
                      : 0;
    return file;
}

// The whole file, or its first `most` bytes.
FsContent readContent(std::string_view path, std::optional<std::size_t> most) {
    return withWidePath(path, FsStep::open, [&](const std::wstring& wide) -> FsContent {
        FsContent content;
        OpenedToRead opened;
        const HANDLE file = openToRead(wide, content.status, opened);
        content.encrypted = opened.encrypted;
        if (file == INVALID_HANDLE_VALUE) {
            return content;
        }
        FsStatus failure;
        const auto readSome = [&](char* into, std::size_t wanted) {
            return readSomeOf(file, into, wanted, failure);
        };
        // The test asks whether a limit was given, not whether it is above zero: a limit of 0
        // bytes still goes to readStart and does not read the whole file.
        const bool read = most ? readStart(content.bytes, *most, opened.size, readSome)
                               : readToEnd(content.bytes, opened.size, readSome);
        if (!read) {
            content.status = failure;
        }
        // Nothing was written, so a failing close loses nothing.
        CloseHandle(file);
        return content;
    });
}

} // namespace

FsContent fsReadFile(std::string_view path) {
    return readContent(path, std::nullopt);
}

FsContent fsReadFileStart(std::string_view path, std::size_t mostBytes) {
    return readContent(path, mostBytes);
}

// All pieces share one buffer, so the view given to `take` holds its bytes only until the next
// read: a caller that needs them longer must copy them. After a failure midway `take` has already
// had the earlier pieces, and only the returned status tells that they are not the whole file.
FsStatus fsReadPieces(std::string_view path, const FsTakePiece& take) {
    return withWidePath(path, FsStep::open, [&](const std::wstring& wide) -> FsStatus {
        FsStatus status;
        OpenedToRead opened;
        const HANDLE file = openToRead(wide, status, opened);
        if (file == INVALID_HANDLE_VALUE) {
            return status;
        }
        std::string piece(fsPieceSize, '\0');
        // No value means the read failed, with the reason in `status`; a value of 0 is the end of
        // the file. A read may bring less than a full piece, so only the bytes it brought are
        // passed on.
        while (const std::optional<std::size_t> got =
                   readSomeOf(file, piece.data(), piece.size(), status)) {
            if (*got == 0) {
                break;
            }
            take(std::string_view(piece.data(), *got));
        }
        CloseHandle(file); // nothing was written
        return status;
    });
}

// DeleteFileW refuses a folder and a file marked read-only, so the mark must be cleared before
// such a file can be removed.
FsStatus fsRemoveFile(std::string_view path) {
    return withWidePath(path, FsStep::remove, [&](const std::wstring& wide) -> FsStatus {
        if (!DeleteFileW(systemPath(wide).c_str())) {
            return lastFailure(FsStep::remove);
        }
        return {};
    });
}

// Tells the read-only mark alone. A file without it may still refuse writing through its access
// rules.
FsReadOnly fsGetReadOnly(std::string_view path) {
    return withWidePath(path, FsStep::attributes, [&](const std::wstring& wide) -> FsReadOnly {
        FsReadOnly result;
        const DWORD attributes = GetFileAttributesW(systemPath(wide).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            result.status = lastFailure(FsStep::attributes);
            return result;
        }
        result.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        return result;
    });
}

FsStatus fsSetReadOnly(std::string_view path, bool readOnly) {
    return withWidePath(path, FsStep::attributes, [&](const std::wstring& wide) -> FsStatus {
        const std::wstring target = systemPath(wide);
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return lastFailure(FsStep::attributes);
        }
        // Starts from the marks the file has now, so that a hidden file, for example, stays hidden
        // when its read-only mark changes.
        DWORD wanted = attributes & settableAttributes;
        wanted =
            readOnly ? (wanted | FILE_ATTRIBUTE_READONLY) : (wanted & ~FILE_ATTRIBUTE_READONLY);
        // A file whose only mark was read-only comes to 0 when that is cleared.
        // FILE_ATTRIBUTE_NORMAL is how Windows writes "no marks", and it is valid only alone, so
        // it is not added to other marks.
        if (!SetFileAttributesW(target.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted)) {
            return lastFailure(FsStep::attributes);
        }
        return {};
    });
}
