// Dialogs: windows of the system's dialog class with their controls, the
// keyboard handling IsDialogMessageW gives them (Enter, Escape, Tab), a
// modal dialog built from a template in memory (DialogBoxIndirectParamW),
// and the messages programs register by name.
#include "winsim/procedures.h"
#include "winsim/report.h"
#include "winsim/system_constants.h"
#include "winsim/units.h"
#include "winsim/window.h"

#include <cstring>

namespace winsim {

namespace {

bool takesTab(const Window* control) {
    return !control->destroyed && control->visible && !control->disabled &&
           (control->style & WS_TABSTOP) != 0;
}

bool isEdit(const Window* control) {
    return control != nullptr && control->edit != nullptr;
}

// Tab and Shift+Tab move the focus through the controls that take it; an
// edit field entered so has its text selected.
void moveFocus(Window* dialog, bool backwards) {
    std::vector<Window*> stops;
    for (Window* child : dialog->children) {
        if (takesTab(child)) {
            stops.push_back(child);
        }
    }
    if (stops.empty()) {
        return;
    }
    std::size_t at = stops.size() - 1;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (stops[i] == desktop().focus) {
            at = i;
        }
    }
    Window* next =
        stops[backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size()];
    setFocus(next);
    if (isEdit(next)) {
        send(next, EM_SETSEL, 0, -1);
    }
}

Window* defaultButton(const Window* dialog) {
    for (Window* child : dialog->children) {
        if (child->button && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            return child;
        }
    }
    return childWithId(dialog, IDOK);
}

void pressButtonById(Window* dialog, Window* button, WORD id) {
    if (button != nullptr && button->disabled) {
        return;
    }
    send(dialog, WM_COMMAND, makeWParam(id, BN_CLICKED),
         reinterpret_cast<LPARAM>(handleOf(button)));
}

// ---- Templates in memory ----

// Reads a template's texts and ordinals, two bytes at a time.
struct TemplateReader {
    const unsigned char* start;
    std::size_t offset;

    WORD word() {
        WORD value;
        std::memcpy(&value, start + offset, sizeof value);
        offset += sizeof value;
        return value;
    }
    // A zero-terminated text, or 0xFFFF and an ordinal (given as "#<n>").
    std::u16string textOrOrdinal() {
        WORD first = word();
        if (first == 0xFFFF) {
            return u"#" + fromUtf8(std::to_string(word()));
        }
        std::u16string text;
        for (; first != 0; first = word()) {
            text.push_back(static_cast<char16_t>(first));
        }
        return text;
    }
    void alignToDword() { offset = (offset + 3) & ~std::size_t(3); }
};

std::u16string classNameOf(const std::u16string& given) {
    if (given == u"#128") {
        return u"BUTTON";
    }
    if (given == u"#129") {
        return u"EDIT";
    }
    if (given == u"#130") {
        return u"STATIC";
    }
    return given;
}

// The owner of a modal dialog takes no clicks until the dialog ends, however
// its loop is left (a kill comes through it as an exception).
struct DisabledOwner {
    Window* owner;
    explicit DisabledOwner(Window* window) : owner(window) {
        if (owner != nullptr) {
            owner->disabled = true;
        }
    }
    ~DisabledOwner() {
        if (owner != nullptr) {
            owner->disabled = false;
        }
    }
    DisabledOwner(const DisabledOwner&) = delete;
    DisabledOwner& operator=(const DisabledOwner&) = delete;
};

} // namespace

std::u16string labelOf(std::u16string_view text) {
    std::u16string label;
    for (std::size_t i = 0; i < text.size() && text[i] != u'\t'; ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i; // "&&" stands for one "&"; any other "&" only marks the access key
        }
        label.push_back(text[i]);
    }
    return label;
}

Window* createDialogWindow(Window* owner, std::u16string_view caption, DWORD style,
                           DLGPROC procedure) {
    Window* dialog = createSystemWindow(owner);
    dialog->style = style;
    dialog->text = caption;
    dialog->dialog = std::make_unique<DialogState>();
    dialog->dialog->procedure = procedure;
    return dialog;
}

Window* createControl(Window* dialog, std::u16string_view className, std::u16string_view text,
                      DWORD style, WORD id) {
    const std::u16string name(className);
    const std::u16string caption(text);
    HWND control = CreateWindowExW(
        0, name.c_str(), caption.c_str(), style | WS_CHILD, 0, 0, 0, 0, handleOf(dialog),
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    return findWindow(control);
}

// Only what the dialog's own controls are meant for is handled here; the
// message is then done with. Anything else is not the dialog's.
BOOL IsDialogMessageW(HWND dialogHandle, MSG* msg) {
    Window* dialog = findWindow(dialogHandle);
    Window* target = msg != nullptr ? findWindow(msg->hwnd) : nullptr;
    if (dialog == nullptr || target == nullptr || !isSelfOrDescendant(target, dialog)) {
        return 0;
    }
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        case VK_RETURN: {
            Window* button = defaultButton(dialog);
            pressButtonById(dialog, button,
                            button != nullptr ? static_cast<WORD>(button->id) : WORD(IDOK));
            return 1;
        }
        case VK_ESCAPE: pressButtonById(dialog, childWithId(dialog, IDCANCEL), IDCANCEL); return 1;
        case VK_TAB: moveFocus(dialog, keyIsDown(VK_SHIFT)); return 1;
        default: break;
        }
    }
    if (msg->message == WM_CHAR &&
        (msg->wParam == u'\r' || msg->wParam == 0x1B || msg->wParam == u'\t')) {
        return 1; // the key itself was handled as it went down
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return 1;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate,
                                HWND ownerHandle, DLGPROC procedure, LPARAM parameter) {
    Window* owner = findWindow(ownerHandle);
    if (dialogTemplate == nullptr || (ownerHandle != nullptr && owner == nullptr)) {
        return -1;
    }
    TemplateReader reader{reinterpret_cast<const unsigned char*>(dialogTemplate), 0};
    DLGTEMPLATE header;
    std::memcpy(&header, dialogTemplate, sizeof header);
    if (header.style == 0xFFFF0001u) {
        reportFailure("DialogBoxIndirectParamW was given an extended template, which winsim does "
                      "not read.");
        return -1;
    }
    reader.offset = sizeof header;
    reader.textOrOrdinal(); // the menu: dialogs of this program have none
    reader.textOrOrdinal(); // the class: the system's
    const std::u16string title = reader.textOrOrdinal();
    if ((header.style & DS_SETFONT) != 0) {
        reader.word(); // the point size
        reader.textOrOrdinal();
    }
    Window* dialog = createDialogWindow(owner, title, header.style, procedure);
    dialog->dialog->modal = true;
    dialog->instance = instance;
    for (WORD item = 0; item < header.cdit; ++item) {
        reader.alignToDword();
        DLGITEMTEMPLATE itemHeader;
        std::memcpy(&itemHeader, reader.start + reader.offset, sizeof itemHeader);
        reader.offset += sizeof itemHeader;
        const std::u16string className = classNameOf(reader.textOrOrdinal());
        const std::u16string text = reader.textOrOrdinal();
        reader.offset += reader.word(); // creation data
        if (createControl(dialog, className, text, itemHeader.style, itemHeader.id) == nullptr) {
            destroyWindow(dialog);
            return -1;
        }
    }
    const DisabledOwner disabled(owner);
    Window* firstStop = nullptr;
    for (Window* child : dialog->children) {
        if (firstStop == nullptr && takesTab(child)) {
            firstStop = child;
        }
    }
    const INT_PTR focusFirst = procedure(handleOf(dialog), WM_INITDIALOG,
                                         reinterpret_cast<WPARAM>(handleOf(firstStop)), parameter);
    activate(dialog, WA_ACTIVE);
    if (focusFirst != 0 && firstStop != nullptr && !dialog->dialog->ended) {
        setFocus(firstStop);
    }
    MSG msg{};
    while (!dialog->destroyed && !dialog->dialog->ended) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            if (!desktop().runEnded) {
                PostQuitMessage(static_cast<int>(msg.wParam)); // for the program's own loop
            }
            break;
        }
        if (got > 0 && !IsDialogMessageW(handleOf(dialog), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    const INT_PTR result = dialog->destroyed ? -1 : dialog->dialog->result;
    if (owner != nullptr && !owner->destroyed) {
        owner->disabled = false;
        if (desktop().active == dialog) {
            activate(owner, WA_ACTIVE);
        }
    }
    destroyWindow(dialog);
    return result;
}

BOOL EndDialog(HWND handle, INT_PTR result) {
    Window* dialog = findWindow(handle);
    if (dialog == nullptr || !dialog->dialog || !dialog->dialog->modal) {
        return 0;
    }
    dialog->dialog->ended = true;
    dialog->dialog->result = result;
    return 1;
}

HWND GetDlgItem(HWND dialogHandle, int id) {
    Window* dialog = findWindow(dialogHandle);
    return dialog != nullptr ? handleOf(childWithId(dialog, static_cast<UINT_PTR>(id))) : nullptr;
}

HWND SetActiveWindow(HWND handle) {
    Window* window = findWindow(handle);
    Window* previous = desktop().active;
    if (window == nullptr) {
        return nullptr;
    }
    activate(topLevelOf(window), WA_ACTIVE);
    return handleOf(previous);
}

// Registered messages and class atoms share one table of numbers from 0xC000,
// as in the system's atom table; a name is the same message whatever its case.
UINT RegisterWindowMessageW(const WCHAR* name) {
    if (name == nullptr || name[0] == 0) {
        return 0;
    }
    auto& d = desktop();
    const std::u16string wanted = unitsOf(name);
    for (const auto& [registered, id] : d.registeredMessages) {
        if (equalIgnoringAsciiCase(registered, wanted)) {
            return id;
        }
    }
    const UINT id = d.nextAtom++;
    d.registeredMessages.emplace_back(wanted, id);
    return id;
}

} // namespace winsim
