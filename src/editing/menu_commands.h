// The handlers of the menu commands and of a choice in the note list, with
// the save prompt that guards every one that would replace the editor's text.
#pragma once

#include "editing/note_transfer.h"
#include "shell/winapi.h"

// Asks about unsaved changes. True when the caller may replace the editor's
// text: nothing was unsaved, the user said No, or the user said Yes and the
// text was really written. A failed or cancelled save keeps the text.
bool confirmSave(HWND owner);

void doNew(HWND owner);
void doNewNote(HWND owner);
void doOpen(HWND owner);
SaveOutcome doSave(HWND owner);
SaveOutcome doSaveAs(HWND owner);
void doDelete(HWND owner);
void doAbout(HWND owner);

// The note chosen in the list (a click or a double click).
void loadSelectedFile(HWND owner);
