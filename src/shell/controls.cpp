#include "shell/controls.h"

#include "shell/command_table.h"
#include "shell/find_dialog.h"
#include "shell/globals.h"
#include "shell/menus.h"

#include <algorithm>

namespace {

constexpr DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
// ES_NOHIDESEL: a match Find selects stays shown while the Find dialog has
// the focus, as in Windows' own editor.
constexpr DWORD editStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                            ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL | ES_WANTRETURN;
static_assert(listStyle == 0x50200101 && editStyle == 0x503011C4);

// A negative height asks for the size of the characters themselves, a positive one for the whole
// cell including internal leading.
HFONT createFont(LONG height, std::string_view faceName) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    const std::u16string face = utf16str(faceName);
    // The zeroed structure supplies the closing zero, which holds for names shorter than
    // LF_FACESIZE, as both names used here are.
    std::copy_n(face.begin(), std::min(face.size(), LF_FACESIZE), font.lfFaceName);
    return win::CreateFontIndirectW(&font);
}

// Controls start at a provisional size; the WM_SIZE that follows creation fits them.
HWND createControl(HWND parent, std::string_view className, DWORD style, int x, int width,
                   WORD id) {
    // For a child window the menu parameter carries the control's id, hence the cast.
    return win::CreateWindowExW(WS_EX_CLIENTEDGE, utf16ptr(className), nullptr, style, x, 0, width,
                                400, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                hInstance, nullptr);
}

void setFont(HWND control, HFONT font) {
    // The control uses the font without owning it, so the font must outlive that use.
    sendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
}

} // namespace

void createControls(HWND hwnd) {
    createMenuBar(hwnd);
    registerFindDialogMessage();
    hFontEdit = createFont(-16, "Consolas");
    hwndList = createControl(hwnd, "LISTBOX", listStyle, 0, listWidth, IDC_LIST);
    setFont(hwndList, createFont(-14, "Segoe UI"));
    hwndEdit = createControl(hwnd, "EDIT", editStyle, listWidth, 600, IDC_EDIT);
    setFont(hwndEdit, hFontEdit);
    // Without this the editor would refuse typing and pasting past 32,767
    // characters, silently cutting what the user put in.
    sendMessage(hwndEdit, EM_SETLIMITTEXT, 0, 0);
    win::SetFocus(hwndEdit);
}

void layoutControls(HWND hwnd) {
    // A client rectangle starts at 0,0, so right and bottom are its width and height: 900 wide
    // leaves the editor 700.
    const RECT client = getClientRect(hwnd);
    moveWindow(hwndList, 0, 0, listWidth, client.bottom, Repaint::yes);
    moveWindow(hwndEdit, listWidth, 0, client.right - listWidth, client.bottom, Repaint::yes);
}
