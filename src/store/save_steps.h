// The steps a save is made of. Each backend gives every step
// (windows/save_steps.cpp, posix/save_steps.cpp); which steps run, in
// what order, how often a busy file is waited for and what each failure is
// called is decided once, above them, in save.cpp. A step does what it is
// asked and reports the system's answer; it never chooses another way.
//
// Paths are UTF-8 in the backend's own form; a failure carries the Windows
// code, and the step it names is the policy's to change.
#pragma once

#include "store/fs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The file a save lands in: for a link, the file it finally names.
struct SaveTarget {
    FsStatus status;  // not ok when the target cannot be told
    std::string path; // the final path, so a temporary file beside it stays on its volume
    bool exists = false;
    bool folder = false;
    bool readOnly = false;
};
SaveTarget findSaveTarget(std::string_view path);

// What a file is besides its bytes, in forms a backend can carry onto
// another file and compare: two files of equal natures differ only in text.
struct FileNature {
    std::string owner;            // who owns it (and its group), as the system tells it
    std::string access;           // who may do what with it: a DACL and its protection, a mode
    std::string beside;           // data beside the text that is carried: extended attributes
    std::uint32_t attributes = 0; // marks that must survive: hidden, system, encrypted, ...
    std::uint64_t created = 0;    // carried where the system can; never compared
};

// Two files of the same nature differ only in text (the creation time is
// carried where the system can, never compared).
inline bool sameNature(const FileNature& a, const FileNature& b) {
    return a.owner == b.owner && a.access == b.access && a.beside == b.beside &&
           a.attributes == b.attributes;
}

struct NoteDescription {
    FsStatus status; // not ok when the note could not be asked: nothing is then known
    FileNature nature;
    // Its owner and access rules were read (a note that refuses READ_CONTROL,
    // or a volume that answers no security query, does not tell them): only
    // then can another file be made like it.
    bool accessKnown = false;
    // Its names (hard links) and whether it has named streams, data beside
    // the text that a new file would not have; std::nullopt where the system
    // did not tell.
    std::optional<std::uint32_t> names;
    std::optional<bool> namedStreams;
};
NoteDescription describeNote(const std::string& path);

// An open file of a save: the temporary file, the kept copy, or the note
// being written in place. The handle is the backend's own (a HANDLE, a file
// descriptor); closedFile when it is not open.
constexpr std::intptr_t closedFile = -1;
struct SaveFile {
    std::string path;
    std::intptr_t handle = closedFile;
};

struct OpenedFile {
    FsStatus status;
    SaveFile file;
};
// Makes a new file at exactly `path`, never following or replacing anything
// there (code 80 or 183 when the name is taken), open for writing and for
// renaming, asked for at creation with what can only be given then
// (encryption, the hidden and system marks). `like` is nullptr for a new
// note's plain file.
OpenedFile createSaveFile(const std::string& path, const FileNature* like);
// Makes a new file at exactly `path` as createSaveFile does, for the user
// alone whatever its folder gives its files (on Windows the user and the
// system, natively mode 0600), and encrypted when `encrypted` asks, read
// back: a file that cannot be encrypted is refused with encryptionRefusal(),
// still open, so that the caller removes it through its handle. The stand-in
// has no encryption.
OpenedFile createPrivateFile(const std::string& path, bool encrypted);
// The program's own refusal of a record that cannot be kept encrypted.
FsStatus encryptionRefusal();

// Whose access rules a kept copy has from its creation on.
enum class KeptCopyRules {
    // The note's, beside the note: checked, on a system found to keep rules
    // as they are given, so that a private note's old text is never open to
    // anyone the note is not, not even for an instant.
    asTheNote,
    // Those its folder gives its files, in a folder for the user alone.
    asItsFolder,
};
// Makes the new file for a kept copy at exactly `path`, as createSaveFile
// does, with the rules `rules` names and `like`'s hidden, not-indexed and
// encrypted marks. A copy that cannot be made so is refused with
// keptCopyRefusal(), still open in `file`, so that the save removes it
// through its handle.
OpenedFile createKeptCopy(const std::string& path, const FileNature& like, KeptCopyRules rules);
// The program's own refusal of a kept copy (no system code): the old text
// could not be kept as privately as the note.
FsStatus keptCopyRefusal();
// Gives an open new file the rest of `like`: owner and group where the
// system lets them be given, access rules, compression, creation time. What
// the system refuses is left for the comparison to find. False when the
// system is found not to keep access rules as given (one that maps them onto
// something coarser, as Wine maps them onto a Unix mode): its file may then
// read back like the note and still not be it.
bool carryNature(const SaveFile& file, const FileNature& like);
struct NatureReading {
    FsStatus status;
    FileNature nature;
};
// What an open file is now, read back from the system.
NatureReading natureOf(const SaveFile& file);

FsStatus writeSaveFile(const SaveFile& file, std::string_view bytes);
// Stores what was written on the device; the file stays open. A failure is
// the write's: the bytes may not be on the device.
FsStatus storeSaveFile(const SaveFile& file);
// Stores what was written on the device, then closes; closed either way.
FsStatus storeAndClose(SaveFile& file);
void closeSaveFile(SaveFile& file);
// Stores the record of a new file's name on the device, so that the file is
// found under it after a power cut, where the system lets a program tell it
// (the stand-in fsyncs the folder; Windows has no call for a folder's entries
// alone, and the flush that stored the file is what a program can do).
void storeNameOf(const std::string& path);
// Removes a file the save made, once: the system's answer.
FsStatus removeSaveFile(const std::string& path);
// Removes a file the save made through the handle that holds it, then closes
// it (Windows: FileDispositionInfo, which no other program's open can refuse,
// since the handle shares nothing; the stand-in unlinks it while it is still
// held); one no longer open is removed by its name.
FsStatus removeMadeFile(SaveFile& file);

// Whether the note's name may be taken over by a rename, asked before
// anything is made: ok, or the system's refusal (a busy note: 32 or 5).
FsStatus mayRenameOver(const std::string& target);

struct RenameResult {
    FsStatus status;
    bool moved = false; // the rename failed, yet `from` left its name: it did take place
};
// Renames the open file over `to` in one step, replacing it, through the
// file's own handle, then stores the rename on the device as far as the
// system lets a program (on Windows a flush of that handle, natively an fsync
// of the folder; what each promises is written at each). A rename that took
// place but could not be stored so is `moved`, with the failure. The file
// stays open.
RenameResult renameOver(const SaveFile& file, const std::string& to);
// The same for a file that is not open: it is opened for the rename.
RenameResult renameOver(const std::string& from, const std::string& to);

// Opens the note itself for reading and writing, sharing it with programs
// that share it; where its rules refuse READ_CONTROL, for its text alone.
OpenedFile openNoteInPlace(const std::string& path);
FsContent readSaveFile(const SaveFile& file);
// Makes the open note's content `bytes`: the room is taken before a byte
// changes (a full disk refuses here), then the text is written from the
// start, the note cut to its length and stored on the device.
FsStatus rewriteInPlace(const SaveFile& file, std::string_view bytes);

std::string joinSavePath(const std::string& folder, std::string_view name);
std::string folderOfSavePath(const std::string& path);
