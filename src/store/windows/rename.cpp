// The save's rename in the Windows backend (save_steps.h): the temporary file
// renamed over the note through its own handle, which then is flushed.
//
// What Microsoft documents, and what it leaves open:
// - SetFileInformationByHandle renames a file through a handle opened with
//   DELETE. With FileRenameInfoEx and FILE_RENAME_FLAG_POSIX_SEMANTICS
//   (Windows 10 1709 and later, where the volume supports it) it replaces a
//   file even while others hold it open, their handles staying valid. With
//   FileRenameInfo and ReplaceIfExists it is the rename MoveFileExW makes,
//   which fails while another program holds the file it would replace.
// - FlushFileBuffers writes the file's buffered information to the device;
//   the flush beneath it, asked with no flags, writes the file's data and
//   metadata and has the storage flush its own cache (NTFS, ReFS, FAT,
//   exFAT). Whether the file's entry in its folder, where a rename puts its
//   new name, counts as that metadata is not said. NTFS logs a rename in the
//   volume's log, which such a flush commits: that is how the file system
//   works, not a promise of the call, and no call stores a folder's entries
//   alone. Under Wine a flush stores the Linux file; whether its folder's
//   entry goes with it is the Linux file system's affair.
#include "store/save_steps.h"
#include "store/windows/support.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The class and flags are spelled out: the toolchain's headers offer them
// only to newer targets.
constexpr auto fileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD renameReplaceIfExists = 0x1;
constexpr DWORD renamePosixSemantics = 0x2;

// The answers of a system or a volume that has no rename with POSIX
// semantics: Windows before 1709 and Wine (87), FAT, exFAT and network
// volumes (1, 50, 87, 665).
bool volumeCannotRenameSo(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED ||
           error == errorFileSystemLimitation;
}

// What is known of volumes and the rename with POSIX semantics: the volumes,
// by serial number, whose answer was that they cannot, so that they are not
// asked again on every save; and the volume of each folder a file was
// renamed in, since asking a file for its volume is not free (Wine takes a
// millisecond or more). The record writer renames on a thread of its own.
struct VolumeMemory {
    std::mutex lock;
    std::vector<ULONGLONG> withoutPosixRename;
    std::map<std::wstring, ULONGLONG> folders;
};
VolumeMemory volumes;

bool anyVolumeWithoutPosixRename() {
    const std::lock_guard<std::mutex> held(volumes.lock);
    return !volumes.withoutPosixRename.empty();
}

bool lacksPosixRename(ULONGLONG volume) {
    const std::lock_guard<std::mutex> held(volumes.lock);
    const std::vector<ULONGLONG>& lacking = volumes.withoutPosixRename;
    return std::find(lacking.begin(), lacking.end(), volume) != lacking.end();
}

// The serial number of the file's volume: FileIdInfo's, else the one
// GetVolumeInformationByHandleW tells.
std::optional<ULONGLONG> askVolume(HANDLE file) {
    FILE_ID_INFO id{};
    if (fileInformationForSave(file, FileIdInfo, &id, sizeof id)) {
        return id.VolumeSerialNumber;
    }
    DWORD serial = 0;
    if (GetVolumeInformationByHandleW(file, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
        return serial;
    }
    return std::nullopt;
}

void rememberFolder(const std::wstring& folder, ULONGLONG volume) {
    const std::lock_guard<std::mutex> held(volumes.lock);
    volumes.folders[folder] = volume;
}

// The volume of `folder`, where the open file is, asked of the file once.
std::optional<ULONGLONG> volumeOf(HANDLE file, const std::wstring& folder) {
    {
        const std::lock_guard<std::mutex> held(volumes.lock);
        const auto known = volumes.folders.find(folder);
        if (known != volumes.folders.end()) {
            return known->second;
        }
    }
    const std::optional<ULONGLONG> volume = askVolume(file);
    if (volume) {
        rememberFolder(folder, *volume);
    }
    return volume;
}

// The answer is the volume's the file is on now, asked afresh.
void rememberLacksPosixRename(HANDLE file, const std::wstring& folder) {
    const std::optional<ULONGLONG> volume = askVolume(file);
    if (!volume) {
        return;
    }
    rememberFolder(folder, *volume);
    const std::lock_guard<std::mutex> held(volumes.lock);
    std::vector<ULONGLONG>& lacking = volumes.withoutPosixRename;
    if (std::find(lacking.begin(), lacking.end(), *volume) == lacking.end()) {
        lacking.push_back(*volume);
    }
}

// One rename by handle of class `kind`; the NT form of the target
// ("\??\C:\..." for "\\?\C:\...").
BOOL renameAs(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags, const std::wstring& to) {
    const std::wstring target = L"\\??\\" + to.substr(4);
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<BYTE> record(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
    // FileRenameInfo reads the first byte as ReplaceIfExists, which the
    // flags' first byte sets.
    std::copy_n(reinterpret_cast<const BYTE*>(&flags), sizeof flags, record.data());
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(target.begin(), target.end(), rename->FileName);
    return renameByHandleForSwap(file, kind, record.data(), static_cast<DWORD>(record.size()));
}

// With POSIX semantics where the volume has them, which replaces a note
// others hold open; else the plain rename by the same handle.
BOOL renameByHandle(HANDLE file, const std::wstring& to) {
    const std::wstring folder = parentOf(to);
    bool askPosix = true;
    if (anyVolumeWithoutPosixRename()) {
        const std::optional<ULONGLONG> volume = volumeOf(file, folder);
        askPosix = !volume || !lacksPosixRename(*volume);
    }
    if (askPosix) {
        if (renameAs(file, fileRenameInfoEx, renameReplaceIfExists | renamePosixSemantics, to)) {
            return TRUE;
        }
        const DWORD error = GetLastError();
        if (!volumeCannotRenameSo(error)) {
            SetLastError(error);
            return FALSE;
        }
        rememberLacksPosixRename(file, folder);
    }
    return renameAs(file, FileRenameInfo, renameReplaceIfExists, to);
}

// A rename that reported a failure yet took the file away from its name did
// take place.
bool wasMoved(const std::string& from) {
    const std::optional<std::wstring> wide = systemFormOf(from);
    return wide && GetFileAttributesW(wide->c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace

void forgetVolumesWithoutPosixRename() {
    const std::lock_guard<std::mutex> held(volumes.lock);
    volumes.withoutPosixRename.clear();
    volumes.folders.clear();
}

// Opening the note for deletion is what a rename over it needs; a program
// that holds it without sharing that refuses here, before anything is made.
FsStatus mayRenameOver(const std::string& target) {
    const std::optional<std::wstring> wide = systemFormOf(target);
    if (!wide) {
        return fsFailure(FsStep::open, errorInvalidName);
    }
    const HANDLE file = createFileForSave(wide->c_str(), DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return lastFailure(FsStep::open);
    }
    CloseHandle(file);
    return {};
}

RenameResult renameOver(const SaveFile& file, const std::string& to) {
    RenameResult result;
    const std::optional<std::wstring> target = systemFormOf(to);
    if (!target) {
        result.status = fsFailure(FsStep::write, errorInvalidName);
        return result;
    }
    const auto handle = reinterpret_cast<HANDLE>(file.handle);
    if (!renameByHandle(handle, *target)) {
        const DWORD error = GetLastError();
        result.moved = wasMoved(file.path);
        result.status = fsFailure(FsStep::write, error);
        return result;
    }
    if (!flushForSave(handle)) {
        result.moved = true;
        result.status = lastFailure(FsStep::write);
    }
    return result;
}

// Asked for writing too, so that the handle can be flushed after the rename.
RenameResult renameOver(const std::string& from, const std::string& to) {
    RenameResult result;
    const std::optional<std::wstring> source = systemFormOf(from);
    if (!source) {
        result.status = fsFailure(FsStep::write, errorInvalidName);
        return result;
    }
    const HANDLE file = CreateFileW(source->c_str(), DELETE | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        result.status = lastFailure(FsStep::write);
        return result;
    }
    result = renameOver(SaveFile{from, reinterpret_cast<std::intptr_t>(file)}, to);
    CloseHandle(file);
    return result;
}
