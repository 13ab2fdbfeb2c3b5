// What the editor's text is: the file it belongs to and whether it holds
// changes not yet written. The caption shows both.
//
// The transitions below are the only code that writes the document state or
// sets the caption; each does its part of a flow's steps in the order the
// flows need, so the flows read as their lists of steps.
#pragma once

#include "shell/main_window.h"
#include "store/note_identity.h"
#include "store/note_signature.h"

#include <string>
#include <string_view>

// Full path of the file the editor text belongs to; empty for an untitled text.
extern std::string currentFile;

// True while the editor holds changes not written to currentFile.
extern bool modified;

// What currentFile held when the editor's text last matched it (loaded or
// written); not known for an untitled text or a file never read or written.
extern NoteSignature fileSignature;

// Whether currentFile is encrypted (or, not yet written, would be): the
// records of its unsaved text must be, too.
extern bool fileEncrypted;

// What currentFile is whatever its name, as last seen: a file another
// program renames is followed by it.
extern NoteIdentity fileIdentity;

// A save of `note` that wrote it in place failed midway, or was cut short by
// the end of the program, and left the note's old text whole in `copy`: the
// copy is removed once the note is saved whole again.
struct PendingKeptCopy {
    std::string note;
    std::string copy;
};
extern PendingKeptCopy pendingKeptCopy;
// The copy such a save of `path` left, or nothing.
std::string tornSaveCopyOf(const std::string& path);

// The caption for a document state: "● " while modified, then the file's
// base name and " — " when there is a file, then the program's name.
std::string captionFor(const std::string& file, bool isModified);

// Sets the main window's caption from currentFile and modified.
void updateTitle();

// The state at start: untitled and clean (the window's first caption says so).
void resetDocument();

// What a loaded file makes of the document, made before the editor is given
// its text: making it may run out of memory, taking it over cannot, so the
// editor's text, the document's file and the caption change together.
struct FileToShow {
    std::string path;
    NoteSignature onDisk;
    bool encrypted = false;
    std::string pathWithInvalidUtf8; // `path`, or empty
    PreparedCaption cleanCaption;    // the file's, clean
    PreparedCaption unsavedCaption;  // the file's, marked unsaved
    PreparedCaption untitledCaption; // should the editor refuse the text
};
// `heldInvalidUtf8`: the file held bytes that are not UTF-8, which a save
// over it would replace (see wouldReplaceInvalidUtf8). Throws std::bad_alloc.
FileToShow prepareFileToShow(const std::string& path, bool heldInvalidUtf8,
                             const NoteSignature& onDisk);

// The editor has just been given the file's text: the document is that file,
// clean. Never throws.
void showFileClean(FileToShow&& file);

// The editor refused the file's text and may hold part of it: as forgetFile,
// which it cannot be saved over. Never throws.
void forgetRefusedFile(const FileToShow& file);

// An empty, clean editor for `file` (the empty text for an untitled one),
// whose file holds `onDisk`.
void startEmptyDocument(const std::string& file, const NoteSignature& onDisk = {});

// The editor has just been given text recovered after the program ended
// without saving it: the document is `file.path` (or untitled), unsaved,
// and `file.onDisk` is what the note held when the text last matched it.
// `heldInvalidUtf8`: the note still holds bytes a save would replace.
// Never throws.
void showRecoveredText(FileToShow&& file, bool heldInvalidUtf8, PendingKeptCopy keptCopy);

// The editor's text changed: the first change after a clean state marks it.
void noteChange();

// The editor's text is now what currentFile holds: `written` (encrypted or
// not). A copy an interrupted save of the note left is no longer needed.
void markSaved(const NoteSignature& written, bool encrypted);

// A save of currentFile failed midway and left the old text in `copy`: the
// document is unsaved, since the file may hold part of its text.
void keepCopyOfFailedSave(const std::string& copy);

// The user let go of the text where it was to be saved (No at the save
// prompt): a note a save left torn gets its old text back from its copy.
void letGoOfUnsavedText();

// Save As chose `path`, whose content the user agreed to replace
// (`replacing`: what it holds, not known when nothing stands there): the
// document belongs to it from now on, before anything is written, so a
// failed write is retried there by the next Save.
void adoptFile(const std::string& path, const NoteSignature& replacing);

// The user agreed to replace what the file holds now, which another program
// wrote (`replacing`): the next save does not ask about it again.
void agreeToReplace(const NoteSignature& replacing);

// Writing to a newly chosen file failed: that file does not hold the text,
// and the caption names the file the next Save will write.
void markUnwritten();

// Empties the editor and leaves it untitled and clean, pointing at no file:
// after a delete, which takes a copy of the note's old text with it. Memory
// running out (std::bad_alloc) changes nothing.
void forgetFile();

// ---- What others do to the document's file ----

// The file was removed behind the program: the text stays, marked unsaved
// so that closing asks, and the next Save writes it back.
void markRemovedOnDisk();
// Whether the text is marked unsaved only because its file went: nobody
// has typed since.
bool unsavedOnlyBecauseRemoved();
// The file is back, holding the text the editor holds: clean again.
void markBackOnDisk();

// Another program renamed the file to `path`: the document follows it.
void followRenamedFile(const std::string& path);

// Whether the user was told that another program changed the file while
// the editor held unsaved changes; told once, until the text matches a file
// again.
extern bool toldChangedElsewhere;
void noteToldChangedElsewhere();

// While it lives, the editor's changes are the program's putting a file's
// new text in, not the user's: they mark nothing.
struct TextReplacedByProgram {
    TextReplacedByProgram();
    ~TextReplacedByProgram();
    TextReplacedByProgram(const TextReplacedByProgram&) = delete;
    TextReplacedByProgram& operator=(const TextReplacedByProgram&) = delete;
};

// Whether writing to `path` would put U+FFFD for good where the loaded file
// held bytes that are not UTF-8.
bool wouldReplaceInvalidUtf8(std::string_view path);

// Whether the document's file held bytes that are not UTF-8 and the user has
// not yet agreed to their replacement.
bool documentHoldsInvalidUtf8();

// The user agreed to that replacement; it is not asked about again.
void acceptInvalidUtf8Replacement();
