#include "shell/find_dialog.h"

#include "shell/globals.h"
#include "text/utf.h"

#include <algorithm>
#include <array>

namespace {

// Room for what the user types into the two fields. The dialog writes at most
// this many units, the zero included (the size is given in units; a system
// that reads it as bytes takes half as many characters, never more).
constexpr WORD fieldUnits = 1024;

// The record and its buffers are read and written by the dialog for as long
// as it is open, so they live as long as the program.
std::array<WCHAR, fieldUnits> findWhatBuffer{};
std::array<WCHAR, fieldUnits> replaceWithBuffer{};
FINDREPLACEW record{};
HWND openDialog = nullptr;
UINT findDialogMessage = 0;
FindDialogKind openKind = FindDialogKind::find;

void fill(std::array<WCHAR, fieldUnits>& buffer, std::string_view text) {
    const std::u16string units = utf8ToUtf16(text).value_or(std::u16string());
    buffer.fill(0);
    std::copy_n(units.begin(), std::min<std::size_t>(units.size(), fieldUnits - 1), buffer.begin());
}

std::string textOf(const std::array<WCHAR, fieldUnits>& buffer) {
    return utf16ToUtf8(std::u16string_view(buffer.data(), buffer.size()));
}

} // namespace

void openFindDialog(HWND owner, FindDialogKind kind, const FindDialogStart& start) {
    if (openDialog != nullptr && openKind == kind) {
        win::SetActiveWindow(openDialog);
        return;
    }
    if (openDialog != nullptr) {
        win::DestroyWindow(openDialog);
        openDialog = nullptr;
    }
    fill(findWhatBuffer, start.findWhat);
    if (kind == FindDialogKind::replace) {
        replaceWithBuffer.fill(0); // a replacement is typed afresh, as classic editors do
    }
    record = FINDREPLACEW{};
    record.lStructSize = sizeof(FINDREPLACEW);
    record.hwndOwner = owner;
    record.Flags = FR_DOWN | (start.caseRule == SearchCase::match ? FR_MATCHCASE : 0) |
                   (start.wordRule == SearchWords::whole ? FR_WHOLEWORD : 0);
    record.lpstrFindWhat = findWhatBuffer.data();
    record.wFindWhatLen = fieldUnits;
    record.lpstrReplaceWith = replaceWithBuffer.data();
    record.wReplaceWithLen = fieldUnits;
    openDialog =
        kind == FindDialogKind::find ? win::FindTextW(&record) : win::ReplaceTextW(&record);
    openKind = kind;
}

HWND findDialogWindow() {
    return openDialog;
}

bool takeFindDialogMessage(MSG& msg) {
    return openDialog != nullptr && win::IsDialogMessageW(openDialog, &msg) != 0;
}

void registerFindDialogMessage() {
    findDialogMessage = win::RegisterWindowMessageW(std::u16string(FINDMSGSTRING).c_str());
}

bool isFindDialogMessage(UINT message) {
    return findDialogMessage != 0 && message == findDialogMessage;
}

FindDialogRequest readFindDialogRequest() {
    const FINDREPLACEW& told = record;
    FindDialogRequest request{};
    request.action = (told.Flags & FR_DIALOGTERM) != 0   ? FindDialogRequest::Action::closing
                     : (told.Flags & FR_REPLACEALL) != 0 ? FindDialogRequest::Action::replaceAll
                     : (told.Flags & FR_REPLACE) != 0    ? FindDialogRequest::Action::replace
                                                         : FindDialogRequest::Action::findNext;
    request.findWhat = textOf(findWhatBuffer);
    request.replaceWith = textOf(replaceWithBuffer);
    request.caseRule = (told.Flags & FR_MATCHCASE) != 0 ? SearchCase::match : SearchCase::ignore;
    request.wordRule =
        (told.Flags & FR_WHOLEWORD) != 0 ? SearchWords::whole : SearchWords::anywhere;
    // The Replace dialog has no direction: it works down the text.
    request.direction = (told.Flags & FR_DOWN) != 0 || openKind == FindDialogKind::replace
                            ? SearchDirection::down
                            : SearchDirection::up;
    if (request.action == FindDialogRequest::Action::closing) {
        openDialog = nullptr;
    }
    return request;
}

void forgetFindDialog() {
    openDialog = nullptr;
}

void resetFindDialog() {
    openDialog = nullptr;
    findDialogMessage = 0;
}
