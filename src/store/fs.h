// The file-system layer: the program's file edge of the system, and the few
// operations the note store needs. Only the store calls it.
//
// Two backends: on Windows windows/*.cpp calls kernel32 directly (the only
// program code that includes <windows.h>); natively posix/*.cpp works on
// real files. Files never go through the binding layer of shell/winapi.h, and
// winsim simulates none. Paths are Windows paths as UTF-8 text. A failure
// carries the Windows error code and the system's English message for it, so
// the texts a user sees are the same whichever backend runs: the POSIX
// stand-in maps errno to the matching Windows code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Windows error codes the store and its backends name.
constexpr std::uint32_t errorInvalidFunction = 1;
constexpr std::uint32_t errorFileNotFound = 2;
constexpr std::uint32_t errorPathNotFound = 3;
constexpr std::uint32_t errorTooManyOpenFiles = 4;
constexpr std::uint32_t errorAccessDenied = 5;
constexpr std::uint32_t errorNotEnoughMemory = 8;
constexpr std::uint32_t errorNotSameDevice = 17;
constexpr std::uint32_t errorWriteProtect = 19;
constexpr std::uint32_t errorSharingViolation = 32;
constexpr std::uint32_t errorBadNetpath = 53;
constexpr std::uint32_t errorFileExists = 80;
constexpr std::uint32_t errorInvalidParameter = 87;
constexpr std::uint32_t errorDiskFull = 112;
constexpr std::uint32_t errorInvalidName = 123;
constexpr std::uint32_t errorDirNotEmpty = 145;
constexpr std::uint32_t errorAlreadyExists = 183;
constexpr std::uint32_t errorFilenameTooLong = 206;
constexpr std::uint32_t errorFileSystemLimitation = 665;
constexpr std::uint32_t errorIoDevice = 1117;
constexpr std::uint32_t errorUnableToMoveReplacement = 1176;
constexpr std::uint32_t errorCantResolveFilename = 1921;

// Whether a failure's code says nothing stands under the name: neither the
// file nor the folder it would be in.
constexpr bool meansNothingThere(std::uint32_t code) {
    return code == errorFileNotFound || code == errorPathNotFound;
}

// The stage of an operation that failed; it becomes the first word of a
// failure description ("open", "read", ...).
enum class FsStep { none, open, read, write, close, remove, list, create, attributes };

struct FsStatus {
    bool ok = true;
    FsStep step = FsStep::none;
    std::uint32_t code = 0; // Windows error code; 0 when the system named no error
    std::string message;    // the system's message for code, or the program's own text
    // A save that failed after the note began to change and could not put
    // its old text back: where that old text is kept whole.
    std::string keptCopy;
};

// A failure at `step` with the system's message for `code`.
FsStatus fsFailure(FsStep step, std::uint32_t code);
// A failure the system did not name, described by the program's own text.
FsStatus fsFailureText(FsStep step, std::string_view message);
// A write the system took none of the bytes of, naming no error.
FsStatus fsNothingWritten();

// The system's message for a Windows error code: English, no trailing line
// end, and "winapi error #<code>" when the system has none.
std::string systemMessage(std::uint32_t code);

// The value of an environment variable; std::nullopt when it is unset.
std::optional<std::string> fsEnvironmentVariable(std::string_view name);

// The path resolved against the current directory (unchanged when absolute).
std::string fsAbsolutePath(std::string_view path);

// Creates the folder and every missing parent. An existing folder is fine; a
// file standing at the path is a failure.
FsStatus fsCreateFolders(std::string_view path);

// Creates the folder and every missing parent, the folder itself for the
// user alone: on Windows the user and the system may use it and nobody else
// (a protected DACL that its files inherit), natively mode 0700 and the
// user's own. A folder already there with wider access is narrowed when the
// user may do so. Checked by reading it back: code 5 when it is not private.
FsStatus fsCreatePrivateFolder(std::string_view path);

// A file this process holds open for itself alone, created when missing: a
// mark that lasts exactly as long as the process holds it, since the system
// lets go of it however the process ends (a crash, a kill). Meanwhile another
// process's attempt fails, with code 32.
struct FsHeldFile {
    FsStatus status;
    std::string path;
    std::intptr_t handle = -1; // the backend's own; -1 when not held
};
FsHeldFile fsHoldFile(std::string_view path);
// Lets go of the file and removes it.
void fsReleaseHeldFile(FsHeldFile& file);
// Lets go of it as the end of the process would, removing nothing itself:
// for a run that stands in for a process that died.
void fsAbandonHeldFile(FsHeldFile& file);

// A link to a folder (symbolic link or junction) is kept apart from a folder:
// for the store it is not a folder.
enum class FsEntryKind { file, folder, folderLink };

struct FsEntry {
    std::string name;
    FsEntryKind kind = FsEntryKind::file;
};

struct FsListing {
    FsStatus status;              // not ok when the folder could not be opened or read
    std::vector<FsEntry> entries; // every entry but "." and "..", in the system's order;
                                  // those read before a failure midway
};
// How much of a folder to read: all of it, or only up to the first entry
// that is not a folder (enough to know whether the folder holds any file).
enum class FsListExtent { everything, untilFirstFile };
FsListing fsListFolder(std::string_view path, FsListExtent extent = FsListExtent::everything);

// Whether anything stands at the path (a link counts itself, not its target).
FsStatus fsProbe(std::string_view path);

// What stands at a path, asked of its folder's entry, never by reading the
// file: its size, when it was last written and whether it is encrypted (a
// link answers for itself).
struct FsFileFacts {
    FsStatus status; // not ok when nothing could be asked (nothing there: code 2 or 3)
    std::uint64_t size = 0;
    std::int64_t lastWritten = 0; // seconds since 1970-01-01 UTC
    bool encrypted = false;
};
FsFileFacts fsFileFacts(std::string_view path);

// Whether two paths reach one file, told by the file's identity (its volume
// and its index there), links followed; std::nullopt when either cannot be
// opened.
std::optional<bool> fsSameFile(std::string_view a, std::string_view b);

struct FsContent {
    FsStatus status;
    std::string bytes;
    bool encrypted = false; // the file is (Windows' EFS; the stand-in has no encryption)
};
// The whole file. A folder opens but cannot be read: step read, code 1.
FsContent fsReadFile(std::string_view path);
// The file's first `mostBytes` bytes, or all of it when it is shorter.
FsContent fsReadFileStart(std::string_view path, std::size_t mostBytes);

// Reads the whole file a piece at a time, each handed to `take` as it is
// read: for looking at a large file without holding it whole. A piece is at
// most fsPieceSize bytes (a read may give less). Fails as fsReadFile does.
constexpr std::size_t fsPieceSize = 64 * 1024;
using FsTakePiece = std::function<void(std::string_view piece)>;
FsStatus fsReadPieces(std::string_view path, const FsTakePiece& take);

// Makes the file's whole content `bytes` without ever losing the old content
// (the way is chosen in save.cpp, once for both backends):
// - A note that a new file can be in everything but its text is saved by
//   renaming a fully written temporary file (".~vn<hex>.tmp" beside it) over
//   it: its name holds the whole old or the whole new text at every instant.
//   The new file is given, and read back with, the note's owner and group,
//   its access rules (DACL and its protection, a NULL DACL told apart from an
//   empty one; natively the mode and the extended attributes, a POSIX ACL
//   among them), its hidden, system, not-indexed, encrypted and compressed
//   marks and its creation time. The rename goes through the handle that
//   wrote the file, and is stored on the device before success is told (on
//   Windows by flushing that handle, natively by an fsync of the folder).
// - Any other note is written in place, which keeps all it is: a note with
//   a second name (hard link) or named streams, one whose owner or rules a
//   new file cannot be given exactly (under Wine, where access rules are the
//   Unix mode, that is every note a new file would not get the mode of), one
//   that cannot be renamed over (another program holds it, the folder takes
//   no new files), and one that does not tell its links, streams or rules
//   (it refuses READ_CONTROL; a volume that cannot list them). Its old text
//   is first stored whole in a kept copy with the note's hidden, not-indexed
//   and encrypted marks: "<name>.bak" beside it with the note's access rules,
//   where the system is found to keep rules as given and they are known;
//   else in the user's private folder (recovery/files.h), never a shared
//   one. Its name is on the device before the note's first byte changes. The
//   copy stays until the note is whole again (the new text stored, or the
//   old one put back), then is removed, waiting a little for a program that
//   holds it; a copy that cannot be made (a full disk) fails the save before
//   the note changes, and names left by earlier copies never do.
// A save that fails with the note's old text in the kept copy names it in
// the status's keptCopy; should an exception leave while the note may hold
// part of the new text, the copy stays where `beforeInPlace` was told.
// What a rename does not carry: the note's object id and 8.3 short name.
// A new file gets normal attributes (0644); a link keeps pointing at its
// target, which gets the new content. A read-only file fails at "open" (code
// 5); a folder at the path fails at "open" with "is a directory"; a new file
// under a name Windows reserves for a device, or ending in a dot or a blank
// (device_names.h), fails at "open" with code 123, while an existing file of
// such a name is written like any other.
//
// `beforeInPlace`, when given, is told where the old text is kept once the
// kept copy and its name are stored and before the note's first byte
// changes, so that the program can note that a save is under way; it is not
// told of a rename.
using BeforeInPlaceWrite = std::function<void(const std::string& keptCopy)>;
FsStatus fsReplaceFile(std::string_view path, std::string_view bytes,
                       const BeforeInPlaceWrite& beforeInPlace = {});

// Creates the file with `bytes` only when nothing stands at the path (code 80
// when something does; code 123 for a device's name). A failure partway
// removes the half-written file.
FsStatus fsCreateNewFile(std::string_view path, std::string_view bytes);

FsStatus fsRemoveFile(std::string_view path);

struct FsReadOnly {
    FsStatus status;
    bool readOnly = false;
};
FsReadOnly fsGetReadOnly(std::string_view path);
FsStatus fsSetReadOnly(std::string_view path, bool readOnly);

// ---- Watching a folder ------------------------------------------------------

// What the system told of one entry of a watched folder.
enum class FsChangeKind { added, removed, written, renamedFrom, renamedTo };
struct FsChange {
    FsChangeKind kind = FsChangeKind::written;
    // As the system named it: on Windows a file's 8.3 short name may stand
    // for its long one.
    std::string name;
};

// A watch on the entries of one folder (not of its subfolders), kept open
// so that nothing changed between two looks is missed. `waitable` is what a
// thread waits on to learn that changes are in, without polling: on Windows
// an event HANDLE, natively a file descriptor that becomes readable. The
// watch follows the folder it was set on, also when that folder is moved.
struct FsWatchState; // the backend's own
struct FsFolderWatch {
    FsStatus status; // not ok when the folder cannot be watched
    std::intptr_t waitable = -1;
    FsWatchState* state = nullptr;
};
FsFolderWatch fsWatchFolder(std::string_view path);

struct FsFolderChanges {
    // What the system told, in order; empty when nothing changed.
    std::vector<FsChange> changes;
    // The system lost count (its record of changes overflowed) or told
    // nothing particular: only listing the folder again tells what it holds.
    bool listAgain = false;
    // Not ok when the watch tells nothing more (the folder was removed, the
    // system refused to go on); listAgain is then set too.
    FsStatus status;
};
// What changed since the last call, without waiting; the watch goes on.
FsFolderChanges fsTakeFolderChanges(FsFolderWatch& watch);
void fsEndFolderWatch(FsFolderWatch& watch);

// What a file or folder is, whatever its name: its volume and its index
// there, links followed. A rename keeps it; another file never has it (a
// file written anew and renamed over the old one has the new file's).
struct FsIdentity {
    std::uint64_t volume = 0;
    std::array<std::uint8_t, 16> index{};
    bool operator==(const FsIdentity&) const = default;
};
// std::nullopt when nothing can be asked at the path.
std::optional<FsIdentity> fsIdentityOf(std::string_view path);
