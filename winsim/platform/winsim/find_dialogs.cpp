// FindTextW and ReplaceTextW: the system's modeless Find and Replace dialogs.
// They search nothing themselves: each button the user presses is told to
// the owner as the registered FINDMSGSTRING message, with the program's own
// FINDREPLACEW record (its Flags naming the button and the options, its
// buffers holding what the user typed); Cancel tells FR_DIALOGTERM and
// closes the dialog. The record must stay valid while the dialog is open.
#include "winsim/procedures.h"
#include "winsim/system_constants.h"
#include "winsim/units.h"
#include "winsim/window.h"

namespace winsim {

namespace {

// The controls' ids, as the system's dialogs number them.
constexpr WORD findWhatId = 0x0480;
constexpr WORD replaceWithId = 0x0481;
constexpr WORD wholeWordId = 0x0410;
constexpr WORD matchCaseId = 0x0411;
constexpr WORD upId = 0x0420;
constexpr WORD downId = 0x0421;
constexpr WORD replaceId = 0x0400;
constexpr WORD replaceAllId = 0x0401;

constexpr DWORD fieldStyle = ES_AUTOHSCROLL | WS_BORDER;

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FRERR_BUFFERLENGTHZERO = 0x4001;

// Bits that name the button pressed. tellOwner clears them all and sets one, so a notification
// never carries the button of an earlier press.
constexpr DWORD actionFlags = FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM;
// Bits the controls or the record's earlier value decide. They are rebuilt for each notification,
// so that clearing a check box also clears its flag.
constexpr DWORD optionFlags = FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE;

enum class Kind { find, replace };

// A control the dialog lacks, or one that is not a button, counts as unchecked.
bool checked(Window* dialog, WORD id) {
    const Window* control = childWithId(dialog, id);
    return control != nullptr && control->button && control->button->checked;
}

std::u16string fieldText(Window* dialog, WORD id) {
    const Window* field = childWithId(dialog, id);
    return field != nullptr && field->edit ? field->edit->text : std::u16string();
}

// The text as far as the program's buffer holds it, with its zero.
void deliver(std::u16string_view text, WCHAR* buffer, WORD capacity) {
    if (buffer != nullptr && capacity > 0) {
        copyOut(text, buffer, capacity);
    }
}

// Brings the program's record up to date from the controls, then sends it to the owner. The flags
// and buffers are written before the message goes out, because the owner reads them while handling
// it.
void tellOwner(Window* dialog, DWORD action) {
    FINDREPLACEW* record = dialog->dialog->findRecord;
    DWORD options = record->Flags & FR_DOWN; // the Replace dialog has no direction to choose
    // Only the Find dialog creates the Down button, so its presence tells the two dialogs apart.
    // Up needs no look of its own: Down unchecked means upwards.
    if (childWithId(dialog, downId) != nullptr) {
        options = checked(dialog, downId) ? FR_DOWN : 0;
    }
    if (checked(dialog, wholeWordId)) {
        options |= FR_WHOLEWORD;
    }
    if (checked(dialog, matchCaseId)) {
        options |= FR_MATCHCASE;
    }
    // Bits outside the two masks stay as the program set them. For example, Flags 0x09 (FR_DOWN,
    // FR_FINDNEXT) followed by Replace with Match case checked loses both bits, then gains options
    // 0x05 and action 0x10, giving 0x15.
    record->Flags = (record->Flags & ~(actionFlags | optionFlags)) | options | action;
    deliver(fieldText(dialog, findWhatId), record->lpstrFindWhat, record->wFindWhatLen);
    // Without a replacement field the program's replacement buffer is left untouched.
    if (childWithId(dialog, replaceWithId) != nullptr) {
        deliver(fieldText(dialog, replaceWithId), record->lpstrReplaceWith,
                record->wReplaceWithLen);
    }
    // The owner gets the address of its own record, not a copy, and may read the results straight
    // from it.
    send(dialog->owner, RegisterWindowMessageW(FINDMSGSTRING.data()), 0,
         reinterpret_cast<LPARAM>(record));
}

// Answers 1 for a press it has dealt with and 0 for everything else, which is then left to the
// dialog's default handling.
INT_PTR findDialogProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM) {
    Window* dialog = findWindow(handle);
    if (dialog == nullptr || message != WM_COMMAND || hiWord(wParam) != BN_CLICKED) {
        return 0;
    }
    const WORD id = loWord(wParam);
    if (id == IDCANCEL) {
        // The owner is told first, since tellOwner still reads the options and texts from the
        // child controls that go away with the dialog.
        tellOwner(dialog, FR_DIALOGTERM);
        destroyWindow(dialog);
        return 1;
    }
    // The buttons that search are greyed while there is nothing to find.
    const DWORD action = id == IDOK           ? FR_FINDNEXT
                         : id == replaceId    ? FR_REPLACE
                         : id == replaceAllId ? FR_REPLACEALL
                                              : 0;
    // With an empty search text the press still counts as handled, but the owner hears nothing and
    // the record keeps its former contents.
    if (action != 0 && !fieldText(dialog, findWhatId).empty()) {
        tellOwner(dialog, action);
    }
    return action != 0 ? 1 : 0;
}

// Stops at the first zero or at the capacity, whichever comes first, so a buffer filled to its end
// without a zero is not read beyond it. A null buffer gives an empty text.
std::u16string initialText(const WCHAR* buffer, WORD capacity) {
    std::u16string text;
    for (WORD i = 0; buffer != nullptr && i < capacity && buffer[i] != 0; ++i) {
        text.push_back(buffer[i]);
    }
    return text;
}

void addCheckBox(Window* dialog, std::u16string_view text, WORD id, bool on) {
    createControl(dialog, u"BUTTON", text, BS_AUTOCHECKBOX | WS_TABSTOP, id)->button->checked = on;
}

// Builds either dialog. Every check on the record comes before the first window is made, so a
// refusal leaves only dialogError behind and nothing to tear down; success resets that value to 0.
HWND showDialog(FINDREPLACEW* record, Kind kind) {
    auto& d = desktop();
    if (record == nullptr || record->lStructSize != sizeof(FINDREPLACEW)) {
        d.dialogError = CDERR_STRUCTSIZE;
        return nullptr;
    }
    Window* owner = findWindow(record->hwndOwner);
    if (owner == nullptr) {
        d.dialogError = CDERR_DIALOGFAILURE;
        return nullptr;
    }
    // The replacement buffer matters only to the Replace dialog; Find accepts a record that leaves
    // it null. Refusing zero lengths here also keeps the limits computed below from wrapping
    // around.
    if (record->lpstrFindWhat == nullptr || record->wFindWhatLen == 0 ||
        (kind == Kind::replace &&
         (record->lpstrReplaceWith == nullptr || record->wReplaceWithLen == 0))) {
        d.dialogError = FRERR_BUFFERLENGTHZERO;
        return nullptr;
    }
    d.dialogError = 0;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    Window* dialog = createDialogWindow(owner, kind == Kind::find ? u"Find" : u"Replace", style,
                                        &findDialogProcedure);
    // The dialog keeps the program's pointer, and tellOwner follows it on every press, so it is
    // set before any control exists that could be pressed.
    dialog->dialog->findRecord = record;
    createControl(dialog, u"STATIC", u"Fi&nd what:", SS_LEFT, 0xFFFF);
    Window* findWhat =
        createControl(dialog, u"EDIT", initialText(record->lpstrFindWhat, record->wFindWhatLen),
                      fieldStyle | WS_TABSTOP, findWhatId);
    // One unit is held back for the terminating zero: a buffer of 80 lets the user type 79, and
    // deliver can then hand the whole text over.
    findWhat->edit->limit = record->wFindWhatLen - 1u;
    if (kind == Kind::replace) {
        createControl(dialog, u"STATIC", u"Re&place with:", SS_LEFT, 0xFFFF);
        Window* replaceWith = createControl(
            dialog, u"EDIT", initialText(record->lpstrReplaceWith, record->wReplaceWithLen),
            fieldStyle | WS_TABSTOP, replaceWithId);
        replaceWith->edit->limit = record->wReplaceWithLen - 1u;
    }
    addCheckBox(dialog, u"Match &whole word only", wholeWordId,
                (record->Flags & FR_WHOLEWORD) != 0);
    addCheckBox(dialog, u"Match &case", matchCaseId, (record->Flags & FR_MATCHCASE) != 0);
    if (kind == Kind::find) {
        createControl(dialog, u"BUTTON", u"Direction", BS_GROUPBOX, 0xFFFF);
        const bool down = (record->Flags & FR_DOWN) != 0;
        // Up and Down start as opposites, so exactly one of them is checked whatever the record
        // says.
        createControl(dialog, u"BUTTON", u"&Up", BS_AUTORADIOBUTTON | WS_TABSTOP, upId)
            ->button->checked = !down;
        createControl(dialog, u"BUTTON", u"&Down", BS_AUTORADIOBUTTON, downId)->button->checked =
            down;
    }
    // Find Next uses IDOK in both dialogs, which findDialogProcedure maps to FR_FINDNEXT.
    createControl(dialog, u"BUTTON", u"&Find Next", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
    if (kind == Kind::replace) {
        createControl(dialog, u"BUTTON", u"&Replace", BS_PUSHBUTTON | WS_TABSTOP, replaceId);
        createControl(dialog, u"BUTTON", u"Replace &All", BS_PUSHBUTTON | WS_TABSTOP, replaceAllId);
    }
    createControl(dialog, u"BUTTON", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
    for (Window* child : dialog->children) {
        child->visible = true;
    }
    // Shown and active, the text to find selected, so that typing replaces it.
    activate(dialog, WA_ACTIVE);
    // Activation comes first because its default handling may place the focus itself; this call
    // then moves it to the search field.
    setFocus(findWhat);
    send(findWhat, EM_SETSEL, 0, -1);
    return handleOf(dialog);
}

} // namespace

HWND FindTextW(FINDREPLACEW* record) {
    return showDialog(record, Kind::find);
}

HWND ReplaceTextW(FINDREPLACEW* record) {
    return showDialog(record, Kind::replace);
}

} // namespace winsim
