// The save's steps in the Windows backend (save_steps.h). A file's nature
// here is its owner and group, its DACL with its protection, and the marks a
// new file would not have on its own (hidden, system, not indexed, encrypted,
// compressed); its other names are its link count, and named streams (the
// download mark among them) are data a new file would lack.
#include "store/fs_windows_support.h"
#include "store/save_steps.h"
#include "text/paths.h"

#include <winioctl.h>

#include <algorithm>
#include <vector>

namespace {

// Marks a save keeps and compares; the archive mark is the system's to set on
// every write, and read-only notes are refused before a save begins.
constexpr DWORD comparedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ENCRYPTED |
                                     FILE_ATTRIBUTE_COMPRESSED;
// What CreateFileW takes at creation; compression is set afterwards.
constexpr DWORD creationAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ENCRYPTED;
constexpr SECURITY_INFORMATION ownerAndGroup =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
// The access text's first byte: whether there is a DACL and whether it is protected.
constexpr char daclPresent = 1;
constexpr char daclProtected = 2;

HANDLE handleOf(const SaveFile& file) {
    return reinterpret_cast<HANDLE>(file.handle);
}

std::optional<std::wstring> systemFormOf(const std::string& path) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return std::nullopt;
    }
    return systemPath(*wide);
}

std::string sidBytes(PSID sid) {
    if (sid == nullptr || !IsValidSid(sid)) {
        return {};
    }
    return std::string(static_cast<const char*>(sid), GetLengthSid(sid));
}

// The ACEs of a DACL as bytes: what the rules say, whatever room the list
// was given.
std::string aceBytes(const ACL* acl) {
    std::string aces;
    const auto* ace = reinterpret_cast<const BYTE*>(acl + 1);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        const WORD size = reinterpret_cast<const ACE_HEADER*>(ace)->AceSize;
        aces.append(reinterpret_cast<const char*>(ace), size);
        ace += size;
    }
    return aces;
}

struct SecurityText {
    bool ok = false;
    std::string owner;
    std::string access;
};

SecurityText securityOf(HANDLE file) {
    SecurityText text;
    constexpr SECURITY_INFORMATION wanted = ownerAndGroup | DACL_SECURITY_INFORMATION;
    // Most records fit the first buffer: one call, where asking the size
    // first would always make two.
    std::vector<BYTE> record(1024);
    DWORD needed = 0;
    if (!GetKernelObjectSecurity(file, wanted, record.data(), static_cast<DWORD>(record.size()),
                                 &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= record.size()) {
            return text;
        }
        record.resize(needed);
        if (!GetKernelObjectSecurity(file, wanted, record.data(), needed, &needed)) {
            return text;
        }
    }
    const PSECURITY_DESCRIPTOR descriptor = record.data();
    PSID owner = nullptr;
    PSID group = nullptr;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !GetSecurityDescriptorGroup(descriptor, &group, &defaulted) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) ||
        !GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        return text;
    }
    text.owner = sidBytes(owner) + sidBytes(group);
    char flags = 0;
    if (present) {
        flags |= daclPresent;
    }
    if ((control & SE_DACL_PROTECTED) != 0) {
        flags |= daclProtected;
    }
    text.access.push_back(flags);
    if (present && dacl != nullptr) {
        text.access += aceBytes(dacl);
    }
    text.ok = true;
    return text;
}

// A DACL rebuilt from an access text, with room for its ACEs.
struct Dacl {
    bool present = false;
    bool isProtected = false;
    std::vector<BYTE> list; // empty for a null DACL
};

Dacl daclOf(const std::string& access) {
    Dacl dacl;
    if (access.empty()) {
        return dacl;
    }
    dacl.present = (access[0] & daclPresent) != 0;
    dacl.isProtected = (access[0] & daclProtected) != 0;
    const std::string_view aces = std::string_view(access).substr(1);
    if (!dacl.present) {
        return dacl;
    }
    dacl.list.resize(sizeof(ACL) + aces.size());
    auto* acl = reinterpret_cast<ACL*>(dacl.list.data());
    if (!InitializeAcl(acl, static_cast<DWORD>(dacl.list.size()), ACL_REVISION_DS)) {
        dacl.list.clear();
        return dacl;
    }
    std::copy(aces.begin(), aces.end(), dacl.list.begin() + sizeof(ACL));
    WORD count = 0;
    for (std::size_t at = 0; at + sizeof(ACE_HEADER) <= aces.size(); ++count) {
        at += reinterpret_cast<const ACE_HEADER*>(aces.data() + at)->AceSize;
    }
    acl->AceCount = count;
    return dacl;
}

// A descriptor that names `dacl` and its protection alone; it points into
// `dacl`, which must outlive it.
bool describeDacl(SECURITY_DESCRIPTOR& descriptor, const Dacl& dacl) {
    PACL list =
        dacl.list.empty() ? nullptr : reinterpret_cast<PACL>(const_cast<BYTE*>(dacl.list.data()));
    return InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor, dacl.present, list, FALSE) &&
           (!dacl.isProtected ||
            SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
}

bool setDacl(HANDLE file, const Dacl& dacl) {
    SECURITY_DESCRIPTOR descriptor{};
    if (!describeDacl(descriptor, dacl)) {
        return false;
    }
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION | (dacl.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return setSecurityForSave(file, what, &descriptor) != 0;
}

// Whether the system keeps access rules as they are given. One that maps them
// onto something coarser (Wine maps them onto the Unix mode, where a group's
// bits follow the owner's and FILE_EXECUTE is one bit) would read a carried
// DACL back unchanged while the file is not the note: a rule it cannot hold
// exactly (the owner may read and write, but not run or delete) tells it.
bool keepsAccessAsGiven(HANDLE file, const std::string& owner) {
    if (owner.size() < sizeof(SID) - sizeof(DWORD)) {
        return false;
    }
    const PSID ownerSid = const_cast<char*>(owner.data());
    if (!IsValidSid(ownerSid)) {
        return false;
    }
    const DWORD aceSize = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(ownerSid);
    std::vector<BYTE> list(sizeof(ACL) + aceSize);
    auto* acl = reinterpret_cast<ACL*>(list.data());
    if (!InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ | FILE_GENERIC_WRITE, ownerSid)) {
        return false;
    }
    Dacl witness;
    witness.present = true;
    witness.isProtected = true;
    witness.list = list;
    if (!setDacl(file, witness)) {
        return false;
    }
    const SecurityText readBack = securityOf(file);
    return readBack.ok &&
           readBack.access == std::string(1, daclPresent | daclProtected) + aceBytes(acl);
}

// The marks and the creation time by FileBasicInfo: GetFileInformationByHandle
// would also ask for the volume's serial number, which Wine takes most of a
// millisecond to find.
std::optional<FILE_BASIC_INFO> basicInformationOf(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (!fileInformationForSave(file, FileBasicInfo, &basic, sizeof basic)) {
        return std::nullopt;
    }
    return basic;
}

NatureReading natureOfHandle(HANDLE file) {
    NatureReading reading;
    const std::optional<FILE_BASIC_INFO> basic = basicInformationOf(file);
    if (!basic) {
        reading.status = lastFailure(FsStep::open);
        return reading;
    }
    const SecurityText security = securityOf(file);
    if (!security.ok) {
        reading.status = lastFailure(FsStep::open);
        return reading;
    }
    reading.nature.owner = security.owner;
    reading.nature.access = security.access;
    reading.nature.attributes = basic->FileAttributes & comparedAttributes;
    reading.nature.created = static_cast<std::uint64_t>(basic->CreationTime.QuadPart);
    return reading;
}

// Named streams beside the text. A file system without them answers
// FindFirstStreamW with "no more" (38) or "not supported"; Wine says 38 even
// though its volume claims no named streams.
bool hasNamedStreams(const std::wstring& path) {
    WIN32_FIND_STREAM_DATA stream{};
    const HANDLE search = FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &stream, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool named = false;
    do {
        named = std::wstring_view(stream.cStreamName) != L"::$DATA";
    } while (!named && FindNextStreamW(search, &stream));
    FindClose(search);
    return named;
}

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

// A rename by handle that replaces the note even while other programs hold
// it open with delete sharing, their handles staying valid (Windows 10 1709
// and later, on NTFS). The class and flags are spelled out: the toolchain's
// headers offer them only to newer targets.
constexpr auto fileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD renameReplaceIfExists = 0x1;
constexpr DWORD renamePosixSemantics = 0x2;

// The answers of a system or volume that has no such rename.
bool lacksPosixRename(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// The NT form the rename takes: "\??\C:\..." for "\\?\C:\...".
std::wstring ntPath(const std::wstring& extended) {
    return L"\\??\\" + extended.substr(4);
}

// A system that does not know the class (Windows before 1709, Wine) answers
// ERROR_INVALID_PARAMETER for every file, so once it has, it is not asked
// again. A call a test stages is always asked.
bool systemLacksPosixRename = false;

bool renamesBySystem() {
    return renameByHandleForSwap == SetFileInformationByHandle;
}

std::optional<BOOL> renameWithPosixSemantics(const std::wstring& from, const std::wstring& to) {
    if (systemLacksPosixRename && renamesBySystem()) {
        return std::nullopt;
    }
    const HANDLE file = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    const std::wstring target = ntPath(to);
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<BYTE> record(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
    const DWORD flags = renameReplaceIfExists | renamePosixSemantics;
    std::copy_n(reinterpret_cast<const BYTE*>(&flags), sizeof flags, record.data());
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(target.begin(), target.end(), rename->FileName);
    const BOOL renamed = renameByHandleForSwap(file, fileRenameInfoEx, record.data(),
                                               static_cast<DWORD>(record.size()));
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    if (!renamed && lacksPosixRename(error)) {
        systemLacksPosixRename = error == ERROR_INVALID_PARAMETER && renamesBySystem();
        return std::nullopt;
    }
    return renamed;
}

// A rename that reported a failure yet took the file away from its name did
// take place.
bool wasMoved(const std::wstring& from) {
    return GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool setLength(HANDLE file, std::size_t length) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool rewind(HANDLE file) {
    return SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0;
}

// Whether the volume lacks room for `growth` more bytes; a volume that
// cannot tell is left to the growing of the file itself to refuse.
bool volumeLacksRoom(const std::wstring& path, std::size_t growth) {
    ULARGE_INTEGER available{};
    std::wstring folder = systemPath(parentOf(path));
    if (folder.back() != L'\\') {
        folder.push_back(L'\\');
    }
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) {
        return false;
    }
    return available.QuadPart < growth;
}

OpenedFile createNew(const std::string& path, DWORD attributes, SECURITY_ATTRIBUTES* security) {
    OpenedFile created;
    const std::optional<std::wstring> wide = systemFormOf(path);
    if (!wide) {
        created.status = fsFailure(FsStep::open, errorInvalidName);
        return created;
    }
    // Read and write for compression, the rules to read back and set, and
    // no sharing while it is being filled.
    const HANDLE file = createFileForSave(
        wide->c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC, 0, security,
        CREATE_NEW, attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        created.status = lastFailure(FsStep::open);
        return created;
    }
    created.file.path = path;
    created.file.handle = reinterpret_cast<std::intptr_t>(file);
    return created;
}

} // namespace

BOOL(WINAPI* moveFileForSwap)(LPCWSTR, LPCWSTR, DWORD) = MoveFileExW;
BOOL(WINAPI* renameByHandleForSwap)
(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) = SetFileInformationByHandle;
BOOL(WINAPI* setSecurityForSave)
(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR) = SetKernelObjectSecurity;
HANDLE(WINAPI* createFileForSave)
(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) = CreateFileW;
BOOL(WINAPI* fileInformationForSave)
(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) = GetFileInformationByHandleEx;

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

NoteDescription describeNote(const std::string& path) {
    NoteDescription note;
    const std::optional<std::wstring> wide = systemFormOf(path);
    if (!wide) {
        note.status = fsFailure(FsStep::open, errorInvalidName);
        return note;
    }
    const HANDLE file = CreateFileW(wide->c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        note.status = lastFailure(FsStep::open);
        return note;
    }
    NatureReading reading = natureOfHandle(file);
    FILE_STANDARD_INFO standard{};
    if (reading.status.ok &&
        GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
        note.names = standard.NumberOfLinks;
    }
    CloseHandle(file);
    note.status = reading.status;
    note.nature = std::move(reading.nature);
    note.namedStreams = hasNamedStreams(*wide);
    return note;
}

OpenedFile createSaveFile(const std::string& path, const FileNature* like) {
    return createNew(path, like != nullptr ? like->attributes & creationAttributes : 0, nullptr);
}

OpenedFile createKeptCopy(const std::string& path, const FileNature& like) {
    const Dacl dacl = daclOf(like.access);
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES security{sizeof security, &descriptor, FALSE};
    if (!describeDacl(descriptor, dacl)) {
        OpenedFile refused;
        refused.status = lastFailure(FsStep::open);
        return refused;
    }
    // An encrypted note's old text is no more readable on the disk in its
    // copy than in the note.
    OpenedFile created = createNew(path, like.attributes & FILE_ATTRIBUTE_ENCRYPTED, &security);
    if (!created.status.ok) {
        return created;
    }
    // A system that adds inherited rules to the ones given at creation gets
    // the note's own rules set again; a copy that still reads back otherwise,
    // or unencrypted, is not kept.
    const HANDLE handle = handleOf(created.file);
    SecurityText now = securityOf(handle);
    if (now.access != like.access) {
        (void)setDacl(handle, dacl);
        now = securityOf(handle);
    }
    const std::optional<FILE_BASIC_INFO> basic = basicInformationOf(handle);
    const DWORD encryption = like.attributes & FILE_ATTRIBUTE_ENCRYPTED;
    const bool asPrivate =
        now.access == like.access && basic && (basic->FileAttributes & encryption) == encryption;
    if (!asPrivate) {
        CloseHandle(handle);
        removeSaveFile(path);
        OpenedFile refused;
        refused.status = fsFailure(FsStep::write, errorAccessDenied);
        return refused;
    }
    return created;
}

namespace {

// Another owner can be given only with the right privilege, and the
// comparison afterwards tells whether it was. The new file's handle has no
// WRITE_OWNER, so the path is used: rights to the rules are not shared
// access, so that handle does not stand in the way.
void carryOwner(const std::string& path, std::string owner) { // the calls take the SIDs as writable
    const PSID ownerSid = owner.data();
    if (owner.empty() || !IsValidSid(ownerSid) || GetLengthSid(ownerSid) >= owner.size()) {
        return;
    }
    SECURITY_DESCRIPTOR descriptor{};
    const std::optional<std::wstring> wide = systemFormOf(path);
    if (wide && InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorOwner(&descriptor, ownerSid, FALSE) &&
        SetSecurityDescriptorGroup(&descriptor, owner.data() + GetLengthSid(ownerSid), FALSE)) {
        (void)SetFileSecurityW(wide->c_str(), ownerAndGroup, &descriptor); // compared
    }
}

} // namespace

bool carryNature(const SaveFile& file, const FileNature& like) {
    const HANDLE handle = handleOf(file);
    const SecurityText now = securityOf(handle);
    if (now.ok && now.owner != like.owner) {
        carryOwner(file.path, like.owner);
    }
    bool keptAsGiven = true;
    if (now.ok && now.access != like.access) {
        keptAsGiven = keepsAccessAsGiven(handle, now.owner);
        if (keptAsGiven) {
            (void)setDacl(handle, daclOf(like.access)); // compared afterwards
        }
    }
    const std::optional<FILE_BASIC_INFO> basic = basicInformationOf(handle);
    if (basic && ((basic->FileAttributes ^ like.attributes) & FILE_ATTRIBUTE_COMPRESSED) != 0) {
        USHORT format = (like.attributes & FILE_ATTRIBUTE_COMPRESSED) != 0
                            ? COMPRESSION_FORMAT_DEFAULT
                            : COMPRESSION_FORMAT_NONE;
        DWORD returned = 0;
        (void)DeviceIoControl(handle, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0,
                              &returned, nullptr); // compared afterwards
    }
    if (like.created != 0) {
        // Where the file system cannot set a creation time (Wine on most Linux
        // file systems), the new file's own stays, which loses no text.
        FILETIME created{static_cast<DWORD>(like.created), static_cast<DWORD>(like.created >> 32)};
        (void)SetFileTime(handle, &created, nullptr, nullptr);
    }
    return keptAsGiven;
}

NatureReading natureOf(const SaveFile& file) {
    return natureOfHandle(handleOf(file));
}

FsStatus writeSaveFile(const SaveFile& file, std::string_view bytes) {
    return writeAll(handleOf(file), bytes);
}

FsStatus storeAndClose(SaveFile& file) {
    const HANDLE handle = handleOf(file);
    file.handle = closedFile;
    return flushAndClose(handle);
}

void closeSaveFile(SaveFile& file) {
    if (file.handle != closedFile) {
        CloseHandle(handleOf(file));
        file.handle = closedFile;
    }
}

// Windows offers no call that stores a folder's entries alone: flushing the
// file when it was stored (which on NTFS also commits the file system's log
// of its creation) is what a program can do.
void storeNameOf(const std::string& /*path*/) {}

void removeSaveFile(const std::string& path) {
    if (const std::optional<std::wstring> wide = systemFormOf(path)) {
        (void)DeleteFileW(wide->c_str()); // a leftover loses no text
    }
}

// Opening the note for deletion is what a rename over it needs; a program
// that holds it without sharing that refuses here, before anything is made.
FsStatus mayRenameOver(const std::string& target) {
    const std::optional<std::wstring> wide = systemFormOf(target);
    if (!wide) {
        return fsFailure(FsStep::open, errorInvalidName);
    }
    const HANDLE file =
        CreateFileW(wide->c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return lastFailure(FsStep::open);
    }
    CloseHandle(file);
    return {};
}

RenameResult renameOver(const std::string& from, const std::string& to) {
    RenameResult result;
    const std::optional<std::wstring> wideFrom = systemFormOf(from);
    const std::optional<std::wstring> wideTo = systemFormOf(to);
    if (!wideFrom || !wideTo) {
        result.status = fsFailure(FsStep::write, errorInvalidName);
        return result;
    }
    std::optional<BOOL> renamed = renameWithPosixSemantics(*wideFrom, *wideTo);
    if (!renamed) {
        // MoveFileExW is one rename on NTFS and one rename(2) under Wine, but
        // cannot replace a note another program holds open.
        renamed = moveFileForSwap(wideFrom->c_str(), wideTo->c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!*renamed) {
        const DWORD error = GetLastError();
        result.moved = wasMoved(*wideFrom);
        result.status = fsFailure(FsStep::write, error);
    }
    return result;
}

OpenedFile openNoteInPlace(const std::string& path) {
    OpenedFile opened;
    const std::optional<std::wstring> wide = systemFormOf(path);
    if (!wide) {
        opened.status = fsFailure(FsStep::open, errorInvalidName);
        return opened;
    }
    // Sharing read and write lets this work beside a program that shares them.
    const HANDLE file =
        CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        opened.status = lastFailure(FsStep::open);
        return opened;
    }
    opened.file.path = path;
    opened.file.handle = reinterpret_cast<std::intptr_t>(file);
    return opened;
}

FsContent readSaveFile(const SaveFile& file) {
    FsContent content;
    const HANDLE handle = handleOf(file);
    LARGE_INTEGER size{};
    if (!rewind(handle) || !GetFileSizeEx(handle, &size)) {
        content.status = lastFailure(FsStep::read);
        return content;
    }
    FsStatus failure;
    const bool whole =
        readHandleToEnd(handle, static_cast<std::size_t>(size.QuadPart), content.bytes, failure);
    if (!whole) {
        content.status = failure;
    }
    return content;
}

FsStatus rewriteInPlace(const SaveFile& file, std::string_view bytes) {
    const HANDLE handle = handleOf(file);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        return lastFailure(FsStep::write);
    }
    const auto oldLength = static_cast<std::size_t>(size.QuadPart);
    if (bytes.size() > oldLength) {
        const std::optional<std::wstring> wide = toWide(file.path);
        if (wide && volumeLacksRoom(*wide, bytes.size() - oldLength)) {
            return fsFailure(FsStep::write, ERROR_DISK_FULL);
        }
        if (!setLength(handle, bytes.size())) {
            return lastFailure(FsStep::write);
        }
    }
    if (!rewind(handle)) {
        return lastFailure(FsStep::write);
    }
    const FsStatus written = writeAll(handle, bytes);
    if (!written.ok) {
        return written;
    }
    if (bytes.size() < oldLength && !setLength(handle, bytes.size())) {
        return lastFailure(FsStep::write);
    }
    if (!FlushFileBuffers(handle)) {
        return lastFailure(FsStep::write);
    }
    return {};
}

std::string temporaryFolder() {
    std::wstring folder(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length >= folder.size()) {
        return {};
    }
    folder.resize(length);
    return fromWide(folder.data(), folder.size());
}

std::string joinSavePath(const std::string& folder, std::string_view name) {
    return joinPath({folder, name});
}

std::string folderOfSavePath(const std::string& path) {
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        return {};
    }
    const std::wstring folder = parentOf(*wide);
    return fromWide(folder.data(), folder.size());
}
