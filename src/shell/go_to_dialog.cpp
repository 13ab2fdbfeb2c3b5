/*
 * Builds a dialog template in memory, runs it modally and returns the accepted text.
 * askForLineNumber keeps the request on its own stack and publishes its address through `asking`,
 * the only way goToProcedure gets at it. OK passes the field's text to the refusal function, and
 * only an accepted text is stored and ends the dialog. The pointer must therefore be set before
 * the dialog starts, and request and template must both outlive the call.
 */
#include "shell/go_to_dialog.h"

#include "shell/globals.h"
#include "text/utf.h"

#include <cstring>
#include <vector>

namespace {

constexpr WORD lineFieldId = 100;
// DS_SETFONT makes the system expect a font size and face name after the title, so this flag and
// those two writes in goToTemplate must stay together.
constexpr DWORD dialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
constexpr DWORD itemStyle = WS_CHILD | WS_VISIBLE;

// A dialog template written as the system reads it: records packed to two
// bytes, texts zero-terminated, each item on a four-byte boundary.
struct TemplateWriter {
    std::vector<WORD> words;

    template <class Record> void record(const Record& header) {
        // A record with an odd byte count would lose its last byte in the division below.
        static_assert(sizeof(Record) % sizeof(WORD) == 0);
        const std::size_t at = words.size();
        words.resize(at + sizeof(Record) / sizeof(WORD));
        // The address is taken after the resize, which may move the storage.
        std::memcpy(words.data() + at, &header, sizeof(Record));
    }
    void text(std::u16string_view units) {
        words.insert(words.end(), units.begin(), units.end());
        words.push_back(0);
    }
    void ordinal(WORD value) {
        // 0xFFFF tells the system that a predefined class number follows instead of a class name.
        words.push_back(0xFFFF);
        words.push_back(value);
    }
    void alignToDword() {
        // An odd count of words is two bytes off a four-byte boundary. The edit field's item ends
        // at 71 words, so one zero makes the OK button start at word 72, byte 288.
        if (words.size() % 2 != 0) {
            words.push_back(0);
        }
    }
    void item(WORD classOrdinal, std::u16string_view caption, DWORD style, short x, short y,
              short width, short height, WORD id) {
        alignToDword();
        record(DLGITEMTEMPLATE{itemStyle | style, 0, x, y, width, height, id});
        ordinal(classOrdinal);
        text(caption);
        words.push_back(0); // no creation data
    }
};

// In dialog units: about a quarter of a character across, an eighth down.
std::vector<WORD> goToTemplate() {
    TemplateWriter writer;
    // The 4 is the number of items and must equal the count of item calls below.
    writer.record(DLGTEMPLATE{dialogStyle, 0, 4, 0, 0, 180, 56});
    writer.words.push_back(0); // no menu
    writer.words.push_back(0); // the system's dialog class
    writer.text(u"Go To Line");
    writer.words.push_back(9);
    writer.text(u"Segoe UI");
    // The label stands directly before the edit field because its Alt+L mnemonic moves the focus
    // to the next control that can take it.
    writer.item(dialogStaticClass, u"&Line number:", SS_LEFT, 7, 7, 166, 9, 0xFFFF);
    writer.item(dialogEditClass, u"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 18, 166, 13,
                lineFieldId);
    writer.item(dialogButtonClass, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 69, 37, 50, 14, IDOK);
    writer.item(dialogButtonClass, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 123, 37, 50, 14,
                IDCANCEL);
    return writer.words;
}

// The one dialog that is open: it is modal, so there is never a second.
struct GoToRequest {
    std::string initial;
    const LineRefusal* refusal;
    std::string taken;
};
// Null except while askForLineNumber runs the dialog; goToProcedure follows it without a check.
GoToRequest* asking = nullptr;

std::string fieldText(HWND dialog) {
    return getWindowText(win::GetDlgItem(dialog, lineFieldId)).value_or(std::string());
}

void selectField(HWND dialog) {
    HWND field = win::GetDlgItem(dialog, lineFieldId);
    win::SetFocus(field);
    sendMessage(field, EM_SETSEL, 0, -1);
}

INT_PTR goToProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        // The text goes in before selectField, since a selection covers only what is already
        // there.
        setWindowText(win::GetDlgItem(dialog, lineFieldId), asking->initial);
        selectField(dialog);
        return 0; // the focus is set already
    case WM_COMMAND:
        if (loWord(wParam) == IDOK) {
            const std::string typed = fieldText(dialog);
            // A returned text means refusal: the dialog stays open with the field selected, ready
            // to be typed over.
            if (const auto refused = (*asking->refusal)(typed)) {
                messageBox(dialog, *refused, appName, MB_ICONINFORMATION);
                selectField(dialog);
            } else {
                asking->taken = typed;
                win::EndDialog(dialog, IDOK);
            }
            return 1;
        }
        // Escape and the caption's close button arrive as IDCANCEL too.
        if (loWord(wParam) == IDCANCEL) {
            win::EndDialog(dialog, IDCANCEL);
            return 1;
        }
        return 0;
    default: return 0;
    }
}

} // namespace

std::optional<std::string> askForLineNumber(HWND owner, std::string_view initial,
                                            const LineRefusal& refusal) {
    const std::vector<WORD> words = goToTemplate();
    GoToRequest request{std::string(initial), &refusal, {}};
    asking = &request;
    const INT_PTR result = win::DialogBoxIndirectParamW(
        hInstance, reinterpret_cast<const DLGTEMPLATE*>(words.data()), owner, goToProcedure, 0);
    asking = nullptr;
    // A dialog that could not be created also lands here and looks like Cancel to the caller.
    if (result != IDOK) {
        return std::nullopt;
    }
    return request.taken;
}
