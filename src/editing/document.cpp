#include "editing/document.h"

#include "shell/editor.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "store/note_files.h"
#include "text/paths.h"

std::string currentFile;
bool modified = false;

namespace {

// The file the editor's text was loaded from, when it held bytes that are not
// UTF-8; empty otherwise. It names the file, not the document, so a Save As
// elsewhere writes without asking while the original keeps its bytes.
std::string fileWithInvalidUtf8;

void clearModified() {
    clearEditorModifyFlag();
    modified = false;
}

// Unsaved changes go with the file; the editor's own modify flag is left
// alone, as nothing reads it. Never throws: the caption is made already.
void forgetFileWithCaption(const PreparedCaption& untitled) {
    currentFile.clear();
    fileWithInvalidUtf8.clear();
    clearEditorText();
    modified = false;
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
    fileWithInvalidUtf8.clear();
}

FileToShow prepareFileToShow(const std::string& path, bool heldInvalidUtf8) {
    return FileToShow{path, heldInvalidUtf8 ? path : std::string(),
                      prepareMainWindowCaption(captionFor(path, false)),
                      prepareMainWindowCaption(captionFor("", false))};
}

void showFileClean(FileToShow&& file) {
    currentFile = std::move(file.path);
    fileWithInvalidUtf8 = std::move(file.pathWithInvalidUtf8);
    clearModified();
    setMainWindowCaption(file.cleanCaption);
}

void forgetRefusedFile(const FileToShow& file) {
    forgetFileWithCaption(file.untitledCaption);
}

void startEmptyDocument(const std::string& file) {
    currentFile = file;
    fileWithInvalidUtf8.clear();
    clearEditorText();
    clearModified();
    updateTitle();
}

void noteChange() {
    if (!modified) {
        modified = true;
        updateTitle();
    }
}

void markSaved() {
    clearModified();
    updateTitle();
}

void adoptFile(const std::string& path) {
    currentFile = path;
}

void markUnwritten() {
    modified = true;
    updateTitle();
}

void forgetFile() {
    forgetFileWithCaption(prepareMainWindowCaption(captionFor("", false)));
}

bool wouldReplaceInvalidUtf8(std::string_view path) {
    return !fileWithInvalidUtf8.empty() && sameFilePath(path, fileWithInvalidUtf8);
}

void acceptInvalidUtf8Replacement() {
    fileWithInvalidUtf8.clear();
}
