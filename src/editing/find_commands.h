// The Edit menu's Find, Find Next, Find Previous, Replace, Go To and
// Time/Date, and what the Find and Replace dialogs ask for. Each changes the
// text, when it does, as typing does: the editor tells the window, and the
// document, the caption and the record of unsaved text follow.
#pragma once

#include "shell/winapi.h"

void doFind(HWND owner);
// Repeat the last search down or up; with nothing searched yet, Find.
void doFindNext(HWND owner);
void doFindPrevious(HWND owner);
void doReplace(HWND owner);
void doGoTo(HWND owner);
void doTimeDate();

// The Find or Replace dialog told the main window what the user pressed.
void onFindDialogRequest(HWND owner);

// Nothing searched yet, for a new run of the program.
void resetFindCommands();
