// The system's Find and Replace dialogs (FindTextW, ReplaceTextW). They are
// modeless: they stay open beside the editor, owned by the main window, and
// tell it what the user pressed with a registered message (FINDMSGSTRING).
// One of them at a time.
#pragma once

#include "shell/winapi.h"
#include "text/text_search.h"

#include <string>
#include <string_view>

enum class FindDialogKind { find, replace };

// What a dialog starts with.
struct FindDialogStart {
    std::string findWhat;
    SearchCase caseRule = SearchCase::ignore;
    SearchWords wordRule = SearchWords::anywhere;
};

// Opens the dialog of that kind over `owner`, or brings it forward when it is
// the one open; the other kind, when open, is closed first.
void openFindDialog(HWND owner, FindDialogKind kind, const FindDialogStart& start);

// The open dialog, or null: boxes about a search belong to it.
HWND findDialogWindow();

// Hands the message to the open dialog when it is meant for it (its keys:
// Enter, Escape, Tab); true when the dialog took it. Messages for any other
// window are left alone, so the editor keeps its Tab.
bool takeFindDialogMessage(MSG& msg);

// Registers the message the dialogs send, once the main window exists.
void registerFindDialogMessage();
// Whether `message` is the one the dialogs send.
bool isFindDialogMessage(UINT message);

// What the user pressed in the dialog, read from the program's own record
// (never through the message's pointer, which another program could send).
struct FindDialogRequest {
    enum class Action { findNext, replace, replaceAll, closing } action;
    std::string findWhat;
    std::string replaceWith;
    SearchCase caseRule;
    SearchWords wordRule;
    SearchDirection direction;
};
// The dialog that closes (Action::closing) is forgotten.
FindDialogRequest readFindDialogRequest();

// Forgets the dialog, as when the window it belonged to is gone; and, for a
// new run of the program, the message too.
void forgetFindDialog();
void resetFindDialog();
