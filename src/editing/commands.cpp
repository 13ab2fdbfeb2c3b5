/*
 * Routes each WM_COMMAND to one call by its id and keeps no state itself. Menu and shortcut ids
 * act whatever their code, while the list and the edit control act only on the notifications
 * tested here.
 */
#include "editing/commands.h"

#include "editing/document.h"
#include "editing/find_commands.h"
#include "editing/menu_commands.h"
#include "shell/command_table.h"
#include "shell/editor.h"

void handleCommand(HWND owner, WORD id, WORD code) {
    switch (id) {
    case IDM_NEW: doNew(owner); break;
    case IDM_OPEN: doOpen(owner); break;
    case IDM_SAVE: doSave(owner); break;
    case IDM_SAVEAS: doSaveAs(owner); break;
    // Exit goes through WM_CLOSE, so it meets the same handling as closing the window.
    case IDM_EXIT: sendMessage(owner, WM_CLOSE, 0, 0); break;
    case IDM_NEWNOTE: doNewNote(owner); break;
    case IDM_DELETE: doDelete(owner); break;
    case IDM_UNDO: undoInEditor(); break;
    case IDM_CUT: cutFromEditor(); break;
    case IDM_COPY: copyFromEditor(); break;
    case IDM_PASTE: pasteIntoEditor(); break;
    case IDM_SELECTALL: selectAllInEditor(); break;
    case IDM_FIND: doFind(owner); break;
    case IDM_FINDNEXT: doFindNext(owner); break;
    case IDM_FINDPREVIOUS: doFindPrevious(owner); break;
    case IDM_REPLACE: doReplace(owner); break;
    case IDM_GOTO: doGoTo(owner); break;
    case IDM_TIMEDATE: doTimeDate(); break;
    case IDM_ABOUT: doAbout(owner); break;
    case IDC_LIST:
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
            loadSelectedFile(owner);
        }
        break;
    case IDC_EDIT:
        if (code == EN_CHANGE) {
            // No check for the program's own edits is needed: noteChange ignores changes made
            // while a TextReplacedByProgram lives.
            noteChange();
        }
        break;
    default: break; // not a command of ours
    }
}
