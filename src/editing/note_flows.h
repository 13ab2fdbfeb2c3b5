// The flows that move a note between disk, the editor and the list, and the
// save prompt that guards every flow that would replace the editor's text.
#pragma once

#include "shell/winapi.h"

#include <string>

// How an attempt to write the editor text ended.
enum class SaveOutcome {
    saved,     // the text is on disk and the editor is clean
    failed,    // the write failed; the user has been told
    cancelled, // the user cancelled the Save As dialog, or declined to
               // replace bytes that are not UTF-8
};

void refreshFileList();
void loadFile(const std::string& path);
SaveOutcome saveFile(const std::string& path);

// Asks about unsaved changes. True when the caller may replace the editor's
// text: nothing was unsaved, the user said No, or the user said Yes and the
// text was really written. A failed or cancelled save keeps the text.
bool confirmSave(HWND owner);

SaveOutcome doSave(HWND owner);
SaveOutcome doSaveAs(HWND owner);
void doOpen(HWND owner);
void loadSelectedFile(HWND owner);
