// The save's steps in the Windows backend (save_steps.h) that describe a note
// and make the files a save needs: the temporary file and the kept copy. A
// file's nature here is its owner and group, its DACL with its protection
// (windows/access.h), and the marks a new file would not have on its own
// (hidden, system, not indexed, encrypted, compressed); its other names are
// its link count, and named streams (the download mark among them) are data
// a new file would lack. Where a save lands is windows/save_target.cpp's,
// the rename windows/rename.cpp's, writing in place windows/in_place.cpp's.
#include "store/save_steps.h"
#include "store/windows/access.h"
#include "text/paths.h"

#include <winioctl.h>

namespace {

// Marks a save keeps and compares; the archive mark is the system's to set on
// every write, and read-only notes are refused before a save begins.
constexpr DWORD comparedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ENCRYPTED |
                                     FILE_ATTRIBUTE_COMPRESSED;
// What CreateFileW takes at creation; compression is set afterwards.
constexpr DWORD creationAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ENCRYPTED;
// A kept copy is hidden where its note is, kept from the indexer where its
// note is, and no more readable on the disk than its note.
constexpr DWORD keptCopyAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ENCRYPTED;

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

void takeMarks(FileNature& nature, const FILE_BASIC_INFO& basic) {
    nature.attributes = basic.FileAttributes & comparedAttributes;
    nature.created = static_cast<std::uint64_t>(basic.CreationTime.QuadPart);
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
    takeMarks(reading.nature, *basic);
    return reading;
}

// Whether the note has named streams beside its text. A volume without them
// answers "no more" (38; Wine does so for every file) or that it cannot list
// them; any other failure tells nothing.
std::optional<bool> namedStreamsOf(const std::wstring& path) {
    WIN32_FIND_STREAM_DATA stream{};
    const HANDLE search = findStreamsForSave(path.c_str(), FindStreamInfoStandard, &stream, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_INVALID_FUNCTION ||
            error == ERROR_NOT_SUPPORTED) {
            return false;
        }
        return std::nullopt;
    }
    bool named = false;
    do {
        named = std::wstring_view(stream.cStreamName) != L"::$DATA";
    } while (!named && FindNextStreamW(search, &stream));
    const bool listedToTheEnd = named || GetLastError() == ERROR_HANDLE_EOF;
    FindClose(search);
    return listedToTheEnd ? std::optional<bool>(named) : std::nullopt;
}

OpenedFile createNew(const std::string& path, DWORD attributes, SECURITY_ATTRIBUTES* security) {
    OpenedFile created;
    const std::optional<std::wstring> wide = systemFormOf(path);
    if (!wide) {
        created.status = fsFailure(FsStep::open, errorInvalidName);
        return created;
    }
    // Read and write for compression, the rules to read back and set, DELETE
    // for the rename through this handle, and no sharing while it is filled.
    const HANDLE file = createFileForSave(
        wide->c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC | DELETE, 0,
        security, CREATE_NEW, attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        created.status = lastFailure(FsStep::open);
        return created;
    }
    created.file.path = path;
    created.file.handle = reinterpret_cast<std::intptr_t>(file);
    return created;
}

bool encryptedAsAsked(HANDLE file, const FileNature& like) {
    const std::optional<FILE_BASIC_INFO> basic = basicInformationOf(file);
    const DWORD encryption = like.attributes & FILE_ATTRIBUTE_ENCRYPTED;
    return basic && (basic->FileAttributes & encryption) == encryption;
}

// Whether the new copy has the note's rules, read back, on a system found to
// keep rules as given: one that maps them onto something coarser would read
// the note's back while the copy is more open (Wine gives a copy of a 0600
// note's rules mode 0770). The witness leaves its own rules on the copy, so
// the note's are given again after it.
bool hasTheNotesRules(HANDLE file, const Dacl& dacl, const std::string& access) {
    const SecurityText made = securityOf(file);
    if (!made.ok || !keepsAccessAsGiven(file, made.owner) || !setDacl(file, dacl)) {
        return false;
    }
    const SecurityText now = securityOf(file);
    return now.ok && now.access == access;
}

} // namespace

NoteDescription describeNote(const std::string& path) {
    NoteDescription note;
    const std::optional<std::wstring> wide = systemFormOf(path);
    if (!wide) {
        note.status = fsFailure(FsStep::open, errorInvalidName);
        return note;
    }
    const auto open = [&](DWORD access) {
        return createFileForSave(wide->c_str(), access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    };
    bool mayReadRules = true;
    HANDLE file = open(READ_CONTROL | FILE_READ_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        // Rules that refuse READ_CONTROL still let the note's marks be read:
        // its folder lets them be listed.
        mayReadRules = false;
        file = open(FILE_READ_ATTRIBUTES);
    }
    if (file == INVALID_HANDLE_VALUE) {
        note.status = lastFailure(FsStep::open);
        return note;
    }
    const std::optional<FILE_BASIC_INFO> basic = basicInformationOf(file);
    if (!basic) {
        note.status = lastFailure(FsStep::open);
        CloseHandle(file);
        return note;
    }
    takeMarks(note.nature, *basic);
    const SecurityText security = mayReadRules ? securityOf(file) : SecurityText{};
    if (security.ok) {
        note.nature.owner = security.owner;
        note.nature.access = security.access;
        note.accessKnown = true;
    }
    FILE_STANDARD_INFO standard{};
    if (fileInformationForSave(file, FileStandardInfo, &standard, sizeof standard)) {
        note.names = standard.NumberOfLinks;
    }
    CloseHandle(file);
    note.namedStreams = namedStreamsOf(*wide);
    return note;
}

OpenedFile createSaveFile(const std::string& path, const FileNature* like) {
    return createNew(path, like != nullptr ? like->attributes & creationAttributes : 0, nullptr);
}

// Without FILE_EXECUTE: under Wine, which gives a file's group the owner's
// rights less the umask, the user alone reads and writes it (0640 in the
// user's own group, probed), where the user's full rights come out as 0750.
OpenedFile createPrivateFile(const std::string& path, bool encrypted) {
    UserAloneRules rules;
    if (!describeUserAlone(rules, FILE_ALL_ACCESS & ~FILE_EXECUTE, 0)) {
        OpenedFile refused;
        refused.status = lastFailure(FsStep::open);
        return refused;
    }
    SECURITY_ATTRIBUTES security{sizeof security, &rules.descriptor, FALSE};
    OpenedFile created = createNew(path, encrypted ? FILE_ATTRIBUTE_ENCRYPTED : 0, &security);
    if (created.status.ok && encrypted) {
        FileNature like;
        like.attributes = FILE_ATTRIBUTE_ENCRYPTED;
        if (!encryptedAsAsked(handleOf(created.file), like)) {
            created.status = encryptionRefusal();
        }
    }
    return created;
}

OpenedFile createKeptCopy(const std::string& path, const FileNature& like, KeptCopyRules rules) {
    const DWORD marks = like.attributes & keptCopyAttributes;
    const Dacl dacl = daclOf(like.access);
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES security{sizeof security, &descriptor, FALSE};
    const bool asTheNote = rules == KeptCopyRules::asTheNote;
    if (asTheNote && !describeDacl(descriptor, dacl)) {
        OpenedFile refused;
        refused.status = keptCopyRefusal();
        return refused;
    }
    OpenedFile created = createNew(path, marks, asTheNote ? &security : nullptr);
    if (!created.status.ok) {
        return created;
    }
    const HANDLE handle = handleOf(created.file);
    if ((asTheNote && !hasTheNotesRules(handle, dacl, like.access)) ||
        !encryptedAsAsked(handle, like)) {
        created.status = keptCopyRefusal();
    }
    return created;
}

namespace {

void carryCompression(HANDLE file, const FileNature& like) {
    const std::optional<FILE_BASIC_INFO> basic = basicInformationOf(file);
    if (basic && ((basic->FileAttributes ^ like.attributes) & FILE_ATTRIBUTE_COMPRESSED) != 0) {
        USHORT format = (like.attributes & FILE_ATTRIBUTE_COMPRESSED) != 0
                            ? COMPRESSION_FORMAT_DEFAULT
                            : COMPRESSION_FORMAT_NONE;
        DWORD returned = 0;
        (void)DeviceIoControl(file, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0,
                              &returned, nullptr); // compared afterwards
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
    carryCompression(handle, like);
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

FsStatus storeSaveFile(const SaveFile& file) {
    if (!flushForSave(handleOf(file))) {
        return lastFailure(FsStep::write);
    }
    return {};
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

// No call stores a folder's entries alone; on NTFS the flush that stored the
// file also committed the volume's log of its creation (windows/rename.cpp
// says what the documentation leaves open).
void storeNameOf(const std::string& /*path*/) {}

FsStatus removeMadeFile(SaveFile& file) {
    if (file.handle == closedFile) {
        return removeSaveFile(file.path);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (deleteByHandleForSave(handleOf(file), FileDispositionInfo, &disposition,
                              sizeof disposition)) {
        closeSaveFile(file); // the file goes as its last handle closes
        return {};
    }
    const FsStatus failed = lastFailure(FsStep::remove);
    closeSaveFile(file);
    // A volume that deletes nothing through a handle: by its name, once.
    const FsStatus byName = removeSaveFile(file.path);
    return byName.ok ? byName : failed;
}

FsStatus removeSaveFile(const std::string& path) {
    const std::optional<std::wstring> wide = systemFormOf(path);
    if (!wide) {
        return fsFailure(FsStep::remove, errorInvalidName);
    }
    if (!deleteFileForSave(wide->c_str()) && !isMissing(GetLastError())) {
        return lastFailure(FsStep::remove);
    }
    return {};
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
