#include "editing/document.h"

#include "editing/recovery.h"
#include "shell/editor.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "store/note_files.h"
#include "text/paths.h"

#include <utility>

std::string currentFile;
bool modified = false;
NoteSignature fileSignature;
bool fileEncrypted = false;
NoteIdentity fileIdentity;
PendingKeptCopy pendingKeptCopy;
bool toldChangedElsewhere = false;

namespace {

// The file the editor's text was loaded from, when it held bytes that are not
// UTF-8; empty otherwise. It names the file, not the document, so a Save As
// elsewhere writes without asking while the original keeps its bytes.
std::string fileWithInvalidUtf8;

// The text is unsaved only because its file was removed behind the program.
bool unsavedForRemoval = false;

// The program is putting a file's new text into the editor.
bool programReplacingText = false;

// What the document's file is now, known once it was read or written.
void rememberIdentity() {
    fileIdentity = currentFile.empty() ? NoteIdentity{} : noteIdentityOf(currentFile);
}

// Nothing unsaved is left: nothing to keep for after a crash either.
void clearModified() {
    clearEditorModifyFlag();
    modified = false;
    unsavedForRemoval = false;
    toldChangedElsewhere = false;
    pendingKeptCopy = {}; // saved whole, or let go of at the prompt
    noteTextSaved();
}

// Unsaved changes go with the file; the editor's own modify flag is left
// alone, as nothing reads it. Never throws: the caption is made already.
void forgetFileWithCaption(const PreparedCaption& untitled) {
    currentFile.clear();
    fileSignature = {};
    fileEncrypted = false;
    fileIdentity.reset();
    fileWithInvalidUtf8.clear();
    clearEditorText();
    modified = false;
    unsavedForRemoval = false;
    toldChangedElsewhere = false;
    pendingKeptCopy = {};
    noteTextSaved();
    setMainWindowCaption(untitled);
}

} // namespace

std::string captionFor(const std::string& file, bool isModified) {
    std::string title;
    if (isModified) {
        title = "\u25CF ";
    }
    if (!file.empty()) {
        title.append(baseName(file));
        title.append(" \u2014 ");
    }
    title.append(appName);
    return title;
}

void updateTitle() {
    setMainWindowCaption(captionFor(currentFile, modified));
}

void resetDocument() {
    currentFile.clear();
    modified = false;
    fileSignature = {};
    fileEncrypted = false;
    fileIdentity.reset();
    unsavedForRemoval = false;
    toldChangedElsewhere = false;
    programReplacingText = false;
    pendingKeptCopy = {};
    fileWithInvalidUtf8.clear();
}

FileToShow prepareFileToShow(const std::string& path, bool heldInvalidUtf8,
                             const NoteSignature& onDisk) {
    return FileToShow{path,
                      onDisk,
                      false,
                      heldInvalidUtf8 ? path : std::string(),
                      prepareMainWindowCaption(captionFor(path, false)),
                      prepareMainWindowCaption(captionFor(path, true)),
                      prepareMainWindowCaption(captionFor("", false))};
}

void showFileClean(FileToShow&& file) {
    currentFile = std::move(file.path);
    fileSignature = file.onDisk;
    fileEncrypted = file.encrypted;
    fileWithInvalidUtf8 = std::move(file.pathWithInvalidUtf8);
    clearModified();
    setMainWindowCaption(file.cleanCaption);
    rememberIdentity();
}

void showRecoveredText(FileToShow&& file, bool heldInvalidUtf8, PendingKeptCopy keptCopy) {
    currentFile = std::move(file.path);
    fileSignature = file.onDisk;
    fileEncrypted = file.encrypted;
    fileWithInvalidUtf8 = heldInvalidUtf8 ? currentFile : std::string();
    pendingKeptCopy = std::move(keptCopy);
    clearEditorModifyFlag();
    modified = true;
    unsavedForRemoval = false;
    toldChangedElsewhere = false;
    setMainWindowCaption(file.unsavedCaption);
    rememberIdentity();
}

void forgetRefusedFile(const FileToShow& file) {
    forgetFileWithCaption(file.untitledCaption);
}

void startEmptyDocument(const std::string& file, const NoteSignature& onDisk) {
    currentFile = file;
    fileSignature = onDisk;
    fileEncrypted = !file.empty() && isOrWouldBeEncrypted(file);
    fileWithInvalidUtf8.clear();
    clearEditorText();
    clearModified();
    updateTitle();
    rememberIdentity();
}

void noteChange() {
    if (programReplacingText) {
        return; // the file's new text, not the user's change
    }
    unsavedForRemoval = false; // whatever the file did, the text is the user's now
    if (!modified) {
        modified = true;
        updateTitle();
    }
    noteTextChanged();
}

void markSaved(const NoteSignature& written, bool encrypted) {
    fileSignature = written;
    fileEncrypted = encrypted;
    if (const std::string copy = tornSaveCopyOf(currentFile); !copy.empty()) {
        removeLeftKeptCopy(copy);
        pendingKeptCopy = {};
    }
    noteNoLongerTorn(currentFile);
    clearModified();
    updateTitle();
    rememberIdentity();
}

std::string tornSaveCopyOf(const std::string& path) {
    return !pendingKeptCopy.copy.empty() && sameFilePath(pendingKeptCopy.note, path)
               ? pendingKeptCopy.copy
               : std::string();
}

void keepCopyOfFailedSave(const std::string& copy) {
    if (!tornSaveCopyOf(currentFile).empty()) {
        // The note was torn already, so the new copy holds that torn text;
        // the first copy holds the note's whole old text and stays.
        removeLeftKeptCopy(copy);
    } else {
        letGoOfUnsavedText();
        pendingKeptCopy = PendingKeptCopy{currentFile, copy};
    }
    // The note may hold part of the text: it is not saved, whatever it was.
    if (!modified) {
        modified = true;
        updateTitle();
    }
    noteTextChanged();
}

void letGoOfUnsavedText() {
    if (pendingKeptCopy.copy.empty()) {
        return;
    }
    const PendingKeptCopy kept = std::exchange(pendingKeptCopy, {});
    putBackTornNote(kept.note, kept.copy);
}

void adoptFile(const std::string& path, const NoteSignature& replacing) {
    // The text goes to another file: the note it was being saved over gets
    // its old text back.
    if (!pendingKeptCopy.copy.empty() && !sameFilePath(pendingKeptCopy.note, path)) {
        letGoOfUnsavedText();
    }
    currentFile = path;
    fileSignature = replacing;
    fileEncrypted = isOrWouldBeEncrypted(path);
    fileIdentity.reset();
    unsavedForRemoval = false;
}

void agreeToReplace(const NoteSignature& replacing) {
    fileSignature = replacing;
}

void markUnwritten() {
    modified = true;
    updateTitle();
    noteTextChanged();
}

void forgetFile() {
    PreparedCaption untitled = prepareMainWindowCaption(captionFor("", false));
    // The user deleted the note: a copy of its old text goes with it.
    if (!pendingKeptCopy.copy.empty()) {
        removeLeftKeptCopy(std::exchange(pendingKeptCopy, {}).copy);
    }
    noteNoLongerTorn(currentFile);
    forgetFileWithCaption(untitled);
}

void markRemovedOnDisk() {
    if (!modified) {
        unsavedForRemoval = true;
        modified = true;
        updateTitle();
    }
    noteTextChanged(); // kept for after a crash: it is now in no file
}

bool unsavedOnlyBecauseRemoved() {
    return unsavedForRemoval;
}

void markBackOnDisk() {
    clearModified();
    updateTitle();
    rememberIdentity();
}

void followRenamedFile(const std::string& path) {
    if (!fileWithInvalidUtf8.empty() && fileWithInvalidUtf8 == currentFile) {
        fileWithInvalidUtf8 = path;
    }
    if (pendingKeptCopy.note == currentFile) {
        pendingKeptCopy.note = path;
    }
    currentFile = path;
    updateTitle();
    noteTextChanged(); // a record of unsaved text names the note it belongs to
}

void noteToldChangedElsewhere() {
    toldChangedElsewhere = true;
}

TextReplacedByProgram::TextReplacedByProgram() {
    programReplacingText = true;
}

TextReplacedByProgram::~TextReplacedByProgram() {
    programReplacingText = false;
}

bool wouldReplaceInvalidUtf8(std::string_view path) {
    return !fileWithInvalidUtf8.empty() && sameFilePath(path, fileWithInvalidUtf8);
}

bool documentHoldsInvalidUtf8() {
    return !fileWithInvalidUtf8.empty() && fileWithInvalidUtf8 == currentFile;
}

void acceptInvalidUtf8Replacement() {
    fileWithInvalidUtf8.clear();
}
