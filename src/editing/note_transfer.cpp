#include "editing/note_transfer.h"

#include "editing/document.h"
#include "editing/recovery.h"
#include "editing/save_check.h"
#include "shell/editor.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/note_list.h"
#include "shell/wait_cursor.h"
#include "store/failure_texts.h"
#include "store/note_files.h"
#include "store/note_listing.h"
#include "text/paths.h"

#include <new>

namespace {

std::vector<std::string> shownNotes;

// Puts the note's text into the editor and makes it the document; the failure
// text when it could not.
std::optional<std::string> readIntoEditor(const std::string& path) {
    ReadOutcome read = readNote(path);
    if (!read.ok) {
        return read.failureText;
    }
    // All that takes memory is made before the editor is given the text: once
    // it holds the text, the document follows without a step that can fail.
    std::optional<FileToShow> file;
    try {
        file.emplace(prepareFileToShow(path, read.heldInvalidUtf8, read.onDisk));
        file->encrypted = read.encrypted;
    } catch (const std::bad_alloc&) {
        return outOfMemoryReadText(path); // the editor and the document are untouched
    }
    switch (setEditorText(std::move(read.editorText))) {
    case TextPlacement::placed: showFileClean(std::move(*file)); return std::nullopt;
    case TextPlacement::notConverted: return outOfMemoryReadText(path); // the editor is untouched
    case TextPlacement::refused:
        // Whatever the editor kept is not the note; were the document still
        // the note's, the next save would write that over it.
        forgetRefusedFile(*file);
        return outOfMemoryReadText(path);
    }
    return outOfMemoryReadText(path); // not reached: every placement is handled above
}

std::optional<std::string> readIntoEditorWaiting(const std::string& path) {
    const WaitCursor waiting;
    return readIntoEditor(path);
}

WriteOutcome writeEditorText(const std::string& path, std::string&& text) {
    // Should the program end while the note is written in place, the next
    // start gives back the text being saved and names the old text's copy.
    return writeNote(path, std::move(text),
                     [&](const std::string& keptCopy, std::string_view fileText) {
                         noteSaveInPlace(path, fileText, keptCopy);
                     });
}

} // namespace

bool mayReplaceInvalidUtf8(const std::string& path) {
    // A note loaded with bytes that are not UTF-8 shows them as U+FFFD;
    // writing over it would make that for good, so the user is asked first.
    if (!wouldReplaceInvalidUtf8(path)) {
        return true;
    }
    const std::string question = "\"" + std::string(baseName(path)) +
                                 "\" holds bytes that are not UTF-8 text. They are shown as "
                                 "\uFFFD, and saving writes \uFFFD in their place.\n\nSave anyway?";
    if (messageBox(hwndMain, question, appName, MB_YESNO | MB_ICONWARNING) != IDYES) {
        return false;
    }
    acceptInvalidUtf8Replacement();
    return true;
}

void refreshFileList() {
    shownNotes = listNotes();
    fillNoteList(shownNotes);
}

const std::vector<std::string>& listedNotes() {
    return shownNotes;
}

void refillFileList(std::vector<std::string> names, const std::string& selected) {
    shownNotes = std::move(names);
    refillNoteList(shownNotes, selected);
}

void loadFile(const std::string& path) {
    const std::optional<std::string> failure = readIntoEditorWaiting(path);
    if (failure) {
        showWarning(*failure);
    }
}

SaveOutcome saveFile(const std::string& path) {
    if (!mayReplaceInvalidUtf8(path)) {
        return SaveOutcome::cancelled;
    }
    // What the note holds now is looked at while the editor's text is taken;
    // nothing is written before the two are known.
    std::optional<WaitCursor> waiting(std::in_place);
    LookUnderWay look = startLookingAt(path);
    noteSaveStarts();
    std::optional<std::string> text = editorText();
    const NoteOnDisk now = lookedAt(look);
    if (!mayReplaceUnasked(now, fileSignature, tornSaveCopyOf(path))) {
        waiting.reset(); // no wait cursor over a box
        switch (confirmReplacing(path, fileSignature, now)) {
        case ReplaceChoice::write: break;
        case ReplaceChoice::anotherName: return SaveOutcome::anotherName;
        case ReplaceChoice::cancelled: return SaveOutcome::cancelled;
        case ReplaceChoice::failed: return SaveOutcome::failed;
        }
        waiting.emplace();
    }
    WriteOutcome written;
    if (text) {
        written = writeEditorText(path, std::move(*text));
    } else {
        written.failureText = outOfMemoryWriteText(path);
    }
    waiting.reset();
    if (!written.ok) {
        if (!written.keptCopy.empty()) {
            keepCopyOfFailedSave(written.keptCopy);
        }
        noteSaveInPlaceEnded();
        showWarning(written.failureText);
        return SaveOutcome::failed;
    }
    markSaved(written.onDisk, written.encrypted);
    refreshFileList();
    return SaveOutcome::saved;
}
