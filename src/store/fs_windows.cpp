// The Windows backend of the file-system layer: kernel32's wide-character
// calls. Paths at or past the ordinary length limit go to the system in their
// extended-length form (\\?\C:\... or \\?\UNC\server\share\...).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "store/fs.h"
#include "store/fs_messages.h"
#include "text/utf.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// CreateDirectoryW's limit (MAX_PATH less room for an 8.3 name) is the
// smallest of the calls used here, so every path from its length on goes long.
constexpr std::size_t ordinaryPathLimit = 248;
// Counts wide characters, not bytes. A message that does not fit makes FormatMessageW answer 0,
// and systemMessage then tries its next choice.
constexpr DWORD messageLimit = 300;
constexpr DWORD readChunk = 64 * 1024;
// WriteFile takes its count as a DWORD, so a larger size_t must be split before the cast. At 1 GiB
// a piece, 2.5 GiB goes out as 1, 1 and 0.5 GiB.
constexpr DWORD writeChunk = 1u << 30;
// Bounds only the retries after a name collision; another kind of error ends the search at once.
constexpr int tempNameAttempts = 100;
// Virus scanners and indexers briefly hold a new file open; a save waits for
// them a little before it gives up.
constexpr int busyRetries = 5;
// The wait grows by one step per retry: 50, 100, 150, 200 and 250 ms, so an operation that stays
// busy is tried six times and given up after about 750 ms of waiting.
constexpr DWORD busyRetryStepMs = 50;

// Attributes a note keeps through a save; ReplaceFileW does not carry them over.
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// The attributes SetFileAttributesW accepts.
constexpr DWORD settableAttributes =
    keptAttributes | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

// Answers nothing when the text cannot be converted. Callers that report a status turn that into
// errorInvalidName before any system call is made.
std::optional<std::wstring> toWide(std::string_view text) {
    const std::optional<std::u16string> units = utf8ToUtf16(text);
    if (!units) {
        return std::nullopt;
    }
    // wchar_t is 16 bits wide on Windows, so each UTF-16 unit is copied over unchanged, surrogate
    // pairs included.
    return std::wstring(units->begin(), units->end());
}

// The cast relies on wchar_t and char16_t having the same size here. The length is passed in, so
// the text needs no terminator.
std::string fromWide(const wchar_t* text, std::size_t length) {
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

bool startsWith(std::wstring_view text, std::wstring_view prefix) {
    // substr cuts its count to what is there, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// Asks twice: the first call answers the size with the terminator, the second the length without
// it. For "C:\a" these are 5 and 4. The name is worked out from the text and the current folder,
// so the file need not exist.
std::wstring fullPathName(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // A length that reaches the buffer size means the result grew between the calls, as when the
    // current folder changed; the path is then handed back as it came.
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    return full;
}

// The form to hand to the system. The extended form is taken literally, so it
// needs a full path with backslashes and no "." or ".." elements, which
// GetFullPathNameW makes.
std::wstring systemPath(const std::wstring& path) {
    // A path that already carries a prefix passes through unchanged, so the function may be
    // applied twice, and the prefixed paths finalPathOf returns can be used directly.
    if (path.size() < ordinaryPathLimit || startsWith(path, L"\\\\?\\") ||
        startsWith(path, L"\\\\.\\")) {
        return path;
    }
    const std::wstring full = fullPathName(path);
    // A network path loses its two leading backslashes before the new prefix: "\\server\share\x"
    // becomes "\\?\UNC\server\share\x".
    if (startsWith(full, L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

// The folder holding the path; "C:\" for an element right below a drive root.
std::wstring parentOf(const std::wstring& path) {
    // Trailing separators are skipped first. In "C:\a\b\" this finds the "b", the separator before
    // it is at index 4, and the parent comes out as "C:\a".
    const std::size_t end = path.find_last_not_of(L"\\/");
    if (end == std::wstring::npos) {
        return {};
    }
    const std::size_t separator = path.find_last_of(L"\\/", end);
    if (separator == std::wstring::npos) {
        return {};
    }
    // Steps back over a run of separators, so "C:\a\\b" also gives "C:\a". When nothing but
    // separators is left, as in "\a", they are themselves the parent.
    const std::size_t parentEnd = path.find_last_not_of(L"\\/", separator);
    if (parentEnd == std::wstring::npos) {
        return path.substr(0, separator + 1);
    }
    std::wstring parent = path.substr(0, parentEnd + 1);
    // "C:" alone would mean the current folder of that drive, not its root, so the backslash is
    // put back.
    if (parent.size() == 2 && parent[1] == L':') {
        parent.push_back(L'\\');
    }
    return parent;
}

std::wstring joinWide(const std::wstring& folder, std::wstring_view name) {
    std::wstring joined = folder;
    // An empty folder gets no separator, which would turn a relative name into one at the drive
    // root; "C:\" already ends in one and gets no second.
    if (!joined.empty() && joined.back() != L'\\' && joined.back() != L'/') {
        joined.push_back(L'\\');
    }
    joined.append(name);
    return joined;
}

// Call this straight after the failing call: another system call in between, even CloseHandle, may
// replace the error code.
FsStatus lastFailure(FsStep step) {
    return fsFailure(step, GetLastError());
}

// A file held by another program can be reported under either code. A lasting refusal of access
// looks the same, so it too goes through all the retries before it is reported.
bool isBusy(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
}

void waitForBusyFile(int attempt) {
    Sleep(busyRetryStepMs * static_cast<DWORD>(attempt + 1));
}

// Leaves the handle open on success and on failure; closing it is the caller's task. Empty content
// makes no system call and succeeds, which leaves an empty file.
FsStatus writeAll(HANDLE file, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, writeChunk));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
            return lastFailure(FsStep::write);
        }
        // A call that succeeds without taking a byte would keep this loop running forever, so it
        // is made a failure.
        if (written == 0) {
            FsStatus shortWrite = fsFailureText(FsStep::write, "short write");
            shortWrite.standsAlone = true;
            return shortWrite;
        }
        done += written;
    }
    return {};
}

// Flushes to the device before closing, so a replacement never takes the
// place of the old file before its bytes are stored.
FsStatus flushAndClose(HANDLE file) {
    // The handle is given up on every path, so the caller must not close it again. The failure is
    // recorded before CloseHandle can overwrite the error code.
    if (!FlushFileBuffers(file)) {
        const FsStatus failed = lastFailure(FsStep::close);
        CloseHandle(file);
        return failed;
    }
    if (!CloseHandle(file)) {
        return lastFailure(FsStep::close);
    }
    return {};
}

std::wstring tempNameCandidate() {
    static unsigned counter = 0;
    // The counter makes names differ between calls within one clock tick, the process id between
    // programs. The name is only likely to be free; CREATE_NEW in createTempFile decides whether
    // it is.
    const unsigned long long mixed =
        GetTickCount64() * 2654435761ULL ^
        (static_cast<unsigned long long>(GetCurrentProcessId()) << 16) ^ (++counter * 40503ULL);
    constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring name = L".~vn";
    // Takes the low 32 bits as eight hex digits, highest first: 0x0012ab9f gives "0012ab9f", with
    // its leading zeros.
    for (int shift = 28; shift >= 0; shift -= 4) {
        name.push_back(digits[(mixed >> shift) & 0xF]);
    }
    return name + L".tmp";
}

struct TempFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring path;
    // Meaningful only when the handle is invalid: after a collision followed by a success it still
    // holds the collision's code.
    DWORD error = 0;
};

TempFile createTempFile(const std::wstring& folder, DWORD attributes) {
    TempFile temp;
    for (int attempt = 0; attempt < tempNameAttempts; ++attempt) {
        temp.path = joinWide(folder, tempNameCandidate());
        // CREATE_NEW checks for the name and takes it in one step, so an existing file is not
        // overwritten. Share mode 0 keeps others from opening the file until its handle is closed.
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
    // Holds INVALID_FILE_ATTRIBUTES, with all bits set, when the target does not exist, so test
    // `exists` before looking at a bit.
    DWORD attributes = 0;
};

// The path of the file a link finally names; std::nullopt with the last
// error set when it cannot be found.
std::optional<std::wstring> finalPathOf(const std::wstring& path) {
    // Access 0 is enough to ask for the name and needs no right to read the content. Without
    // FILE_FLAG_OPEN_REPARSE_POINT the open follows the link, and backup semantics let it end at a
    // folder.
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
    // The caller reads the last error after this returns, so it is carried past CloseHandle.
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return finalPath;
}

WriteTarget findWriteTarget(const std::wstring& path) {
    WriteTarget target;
    // A full path is needed for the folder of the temporary file: parentOf would answer an empty
    // string for a bare "note.txt".
    target.path = fullPathName(path);
    target.attributes = GetFileAttributesW(systemPath(target.path).c_str());
    if (target.attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A missing file is a normal answer, with `exists` left false. A missing folder passes
        // here too and fails later, when the temporary file is created.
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
        // The attributes read before belong to the link. The folder and read-only checks and the
        // marks to keep must come from the file it names.
        target.attributes = GetFileAttributesW(systemPath(target.path).c_str());
        if (target.attributes == INVALID_FILE_ATTRIBUTES) {
            target.status = lastFailure(FsStep::open);
            return target;
        }
    }
    target.exists = true;
    return target;
}

// Used for a new note and to finish a broken-off replacement. MOVEFILE_REPLACE_EXISTING also
// covers a file that appeared under the target name since it was looked up.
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
// streams, and swaps the content in one step.
Replacement replaceExisting(const std::wstring& temp, const WriteTarget& target) {
    Replacement replacement;
    for (int attempt = 0;; ++attempt) {
        // No backup name is given, so the old content is not kept. Ignoring merge errors lets the
        // save succeed even when the old file's attributes or access list cannot be carried over.
        if (ReplaceFileW(systemPath(target.path).c_str(), systemPath(temp).c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            break;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_FILE_NOT_FOUND) {
            // The old file is already gone and the temporary one still holds
            // the new text under its own name: finish the move here.
            replacement.status = moveIntoPlace(temp, target.path);
            // Tells fsReplaceFile to leave out its usual cleanup, which would here delete the new
            // text after the old file has lost its name.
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
    // Only missing marks matter. With hidden and archive wanted (0x22) and archive alone present
    // (0x20), the test yields 0x20, so 0x22 is set. Marks the file has gained are left alone.
    const DWORD wanted = target.attributes & keptAttributes;
    if (now != INVALID_FILE_ATTRIBUTES && (now & wanted) != wanted) {
        SetFileAttributesW(systemPath(target.path).c_str(), (now & settableAttributes) | wanted);
    }
    return replacement;
}

} // namespace

std::string systemMessage(std::uint32_t code) {
    // US English is tried first for the same wording on every machine; language 0 then lets the
    // system pick one that is installed.
    const std::array<DWORD, 2> languages{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 0};
    for (const DWORD language : languages) {
        std::array<wchar_t, messageLimit> buffer{};
        DWORD length =
            FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, language, buffer.data(), messageLimit, nullptr);
        // System messages end in a line break, which would split the text they are put into; a
        // message of nothing else counts as none.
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
    // Starts too small on purpose. For the value "abc" the first call answers 4, terminator
    // included; the second, with room for 4, answers 3, and the loop ends. It repeats in case the
    // value grows in between.
    std::wstring value(1, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(wideName->c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        // Zero comes back for a missing variable and for an empty one; the error code tells them
        // apart.
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < value.size()) {
            return fromWide(value.data(), length);
        }
        value.assign(length, L'\0');
    }
}

// Has no way to report a failure, so a path that cannot be converted or completed comes back as it
// was given.
std::string fsAbsolutePath(std::string_view path) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return std::string(path);
    }
    const std::wstring full = fullPathName(*wide);
    return fromWide(full.data(), full.size());
}

// Tries the deepest folder first and goes up only when its parent is missing. For "C:\a\b\c" with
// only "C:\a" there, the call for "c" fails, the recursion makes "b", and "c" is tried again.
FsStatus fsCreateFolders(std::string_view path) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return fsFailure(FsStep::create, errorInvalidName);
    }
    if (CreateDirectoryW(systemPath(*wide).c_str(), nullptr)) {
        return {};
    }
    DWORD error = GetLastError();
    const std::wstring parent = parentOf(*wide);
    // The parent must be strictly shorter, which guarantees that the recursion ends.
    if (error == ERROR_PATH_NOT_FOUND && !parent.empty() && parent.size() < wide->size()) {
        const FsStatus parentMade = fsCreateFolders(fromWide(parent.data(), parent.size()));
        if (!parentMade.ok) {
            return parentMade;
        }
        if (CreateDirectoryW(systemPath(*wide).c_str(), nullptr)) {
            return {};
        }
        error = GetLastError();
    }
    // Also reached when someone else made the folder in the meantime, which counts as success. A
    // file of that name gives the same code, so the attributes decide, and the failure stands.
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(systemPath(*wide).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return {};
        }
    }
    return fsFailure(FsStep::create, error);
}

FsListing fsListFolder(std::string_view path) {
    FsListing listing;
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        listing.status = fsFailure(FsStep::list, errorInvalidName);
        return listing;
    }
    WIN32_FIND_DATAW data{};
    const HANDLE find =
        FindFirstFileExW(systemPath(joinWide(*wide, L"*")).c_str(), FindExInfoBasic, &data,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // An empty drive root has no "." entry to match, so finding nothing there is an empty
        // listing, not a failure.
        if (error != ERROR_FILE_NOT_FOUND) {
            listing.status = fsFailure(FsStep::list, error);
        }
        return listing;
    }
    do {
        const std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..") {
            continue;
        }
        FsEntryKind kind = FsEntryKind::file;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // dwReserved0 holds a reparse tag only when the reparse attribute is set, hence the
            // order of the tests. Folders with other tags count as ordinary folders.
            const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                              (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
                               data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
            kind = link ? FsEntryKind::folderLink : FsEntryKind::folder;
        }
        listing.entries.push_back(FsEntry{fromWide(name.data(), name.size()), kind});
    } while (FindNextFileW(find, &data));
    // Read before FindClose can change it. If the listing broke off, the entries found so far stay
    // beside the failed status.
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
        listing.status = fsFailure(FsStep::list, error);
    }
    FindClose(find);
    return listing;
}

// Asks only whether the path can be looked up: a folder passes as well as a file, and the content
// is not opened.
FsStatus fsProbe(std::string_view path) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return fsFailure(FsStep::open, errorInvalidName);
    }
    if (GetFileAttributesW(systemPath(*wide).c_str()) == INVALID_FILE_ATTRIBUTES) {
        return lastFailure(FsStep::open);
    }
    return {};
}

FsContent fsReadFile(std::string_view path) {
    FsContent content;
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        content.status = fsFailure(FsStep::open, errorInvalidName);
        return content;
    }
    // Backup semantics let a folder open, so that reading it fails at "read"
    // as the failure texts expect.
    const HANDLE file = CreateFileW(systemPath(*wide).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        content.status = lastFailure(FsStep::open);
        return content;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // Should this query fail, reading goes ahead and reports its own outcome.
    if (GetFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        content.status = fsFailure(FsStep::read, errorInvalidFunction);
        return content;
    }
    std::vector<char> buffer(readChunk);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), readChunk, &got, nullptr)) {
            content.status = lastFailure(FsStep::read);
            // What was read so far is dropped, so a failed read cannot be mistaken for a shorter
            // file.
            content.bytes.clear();
            break;
        }
        if (got == 0) {
            break;
        }
        content.bytes.append(buffer.data(), got);
    }
    // Nothing was written, so a failing close loses nothing.
    CloseHandle(file);
    return content;
}

// The new text is written and flushed to a temporary file before the swap, so a failure up to then
// leaves the old note untouched.
FsStatus fsReplaceFile(std::string_view path, std::string_view bytes) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return fsFailure(FsStep::open, errorInvalidName);
    }
    const WriteTarget target = findWriteTarget(*wide);
    if (!target.status.ok) {
        return target.status;
    }
    if (target.exists && (target.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return fsFailureText(FsStep::open, "is a directory");
    }
    if (target.exists && (target.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return fsFailure(FsStep::open, errorAccessDenied);
    }
    // The temporary file is made in the note's own folder, so the swap stays
    // on one volume, and with the marks (hidden, ...) the note must keep.
    const DWORD attributes = target.exists && (target.attributes & keptAttributes) != 0
                                 ? target.attributes & keptAttributes
                                 : FILE_ATTRIBUTE_NORMAL;
    const TempFile temp = createTempFile(parentOf(target.path), attributes);
    if (temp.handle == INVALID_HANDLE_VALUE) {
        return fsFailure(FsStep::open, temp.error);
    }
    FsStatus status = writeAll(temp.handle, bytes);
    if (status.ok) {
        status = flushAndClose(temp.handle);
    } else {
        CloseHandle(temp.handle);
    }
    // Both branches above have closed the handle, which must come first: the file was opened
    // without sharing, so it could not be deleted while open.
    if (!status.ok) {
        DeleteFileW(systemPath(temp.path).c_str());
        return status;
    }
    Replacement replacement;
    // ReplaceFileW needs a file to replace, so a new note is moved into place instead.
    if (target.exists) {
        replacement = replaceExisting(temp.path, target);
    } else {
        replacement.status = moveIntoPlace(temp.path, target.path);
    }
    if (!replacement.status.ok && !replacement.tempHoldsOnlyCopy) {
        DeleteFileW(systemPath(temp.path).c_str());
    }
    return replacement.status;
}

// Writes straight to the final name, without a temporary file. CREATE_NEW makes a name already
// taken fail at "open", before the cleanup below could touch the file standing there.
FsStatus fsCreateNewFile(std::string_view path, std::string_view bytes) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return fsFailure(FsStep::open, errorInvalidName);
    }
    const std::wstring target = systemPath(*wide);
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
}

FsStatus fsRemoveFile(std::string_view path) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return fsFailure(FsStep::remove, errorInvalidName);
    }
    if (!DeleteFileW(systemPath(*wide).c_str())) {
        return lastFailure(FsStep::remove);
    }
    return {};
}

// `readOnly` means something only when the status is ok. For a link it is the link's own
// attribute, not that of the file it names.
FsReadOnly fsGetReadOnly(std::string_view path) {
    FsReadOnly result;
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        result.status = fsFailure(FsStep::attributes, errorInvalidName);
        return result;
    }
    const DWORD attributes = GetFileAttributesW(systemPath(*wide).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        result.status = lastFailure(FsStep::attributes);
        return result;
    }
    result.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return result;
}

FsStatus fsSetReadOnly(std::string_view path, bool readOnly) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return fsFailure(FsStep::attributes, errorInvalidName);
    }
    const std::wstring target = systemPath(*wide);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return lastFailure(FsStep::attributes);
    }
    // Drops the bits that can be read but not set, such as the directory or compressed mark.
    DWORD wanted = attributes & settableAttributes;
    wanted = readOnly ? (wanted | FILE_ATTRIBUTE_READONLY) : (wanted & ~FILE_ATTRIBUTE_READONLY);
    // Clearing the only attribute leaves 0, which is replaced by FILE_ATTRIBUTE_NORMAL, the value
    // that stands for no other attributes: 0x1 becomes 0 and is passed as 0x80.
    if (!SetFileAttributesW(target.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted)) {
        return lastFailure(FsStep::attributes);
    }
    return {};
}
