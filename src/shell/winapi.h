// The binding layer: the program's window-side edge of the system, and the
// only code that binds system procedures by name.
//
// It declares the platform records with their 64-bit Windows layouts, the
// messages, styles and flags the program passes or handles (and no others), a
// table of the procedures taken from user32, gdi32, comdlg32 and kernel32
// (each bound by exported name at its first call; natively, from winsim), and
// the small wrappers that turn the program's UTF-8 texts into zero-terminated
// UTF-16 and back. Only the shell calls it. Files are the other edge: they go
// through store/fs.h, never through this table (see docs/architecture.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// ---- Scalar and handle types (64-bit Windows) -------------------------------

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using ATOM = WORD;
using WCHAR = char16_t;
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LRESULT = std::int64_t;
using UINT_PTR = std::uint64_t;
using INT_PTR = std::int64_t;
using LCID = DWORD;

struct HWND__;
struct HMENU__;
struct HFONT__;
struct HACCEL__;
struct HCURSOR__;
struct HICON__;
struct HBRUSH__;
struct HINSTANCE__;
struct HLOCAL__;
// A kernel object a thread may wait for. Natively the simulated platform has
// none: a waitable thing of the file edge (store/fs.h) is the stand-in's
// file descriptor, carried in the handle's value.
using HANDLE = void*;
using HWND = HWND__*;
using HMENU = HMENU__*;
using HFONT = HFONT__*;
using HACCEL = HACCEL__*;
using HCURSOR = HCURSOR__*;
using HICON = HICON__*;
using HBRUSH = HBRUSH__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HLOCAL = HLOCAL__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// ---- Records ----------------------------------------------------------------

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// The platform reads an accelerator array as six-byte entries back to back.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate;
};

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const WCHAR* lpszMenuName;
    const WCHAR* lpszClassName;
    HICON hIconSm;
};

constexpr std::size_t LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const WCHAR* lpstrFilter;
    WCHAR* lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    WCHAR* lpstrFile;
    DWORD nMaxFile;
    WCHAR* lpstrFileTitle;
    DWORD nMaxFileTitle;
    const WCHAR* lpstrInitialDir;
    const WCHAR* lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    const WCHAR* lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    const WCHAR* lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};

// The Find and Replace dialogs' record: the program's own, read and written
// by the dialog for as long as it is open.
struct FINDREPLACEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    DWORD Flags;
    WCHAR* lpstrFindWhat;
    WCHAR* lpstrReplaceWith;
    WORD wFindWhatLen;
    WORD wReplaceWithLen;
    LPARAM lCustData;
    void* lpfnHook;
    const WCHAR* lpTemplateName;
};

// A dialog built in memory: this header, then its menu, class and title
// (each a zero-terminated text or an ordinal), its font when DS_SETFONT, and
// its items, each on a four-byte boundary. The records are packed to two
// bytes, as the system reads them.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
// An item: this header, then its class (0xFFFF and an atom, or a name), its
// text, and the size of its creation data (0).
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// The layouts must match what 64-bit Windows reads, byte for byte.
static_assert(sizeof(void*) == 8, "the program is 64-bit only");
static_assert(sizeof(POINT) == 8);
static_assert(sizeof(RECT) == 16);
static_assert(sizeof(ACCEL) == 6);
static_assert(offsetof(ACCEL, key) == 2 && offsetof(ACCEL, cmd) == 4);
static_assert(sizeof(MSG) == 48);
static_assert(offsetof(MSG, message) == 8 && offsetof(MSG, wParam) == 16);
static_assert(offsetof(MSG, lParam) == 24 && offsetof(MSG, time) == 32);
static_assert(offsetof(MSG, pt) == 36 && offsetof(MSG, lPrivate) == 44);
static_assert(sizeof(WNDCLASSEXW) == 80);
static_assert(offsetof(WNDCLASSEXW, lpfnWndProc) == 8);
static_assert(offsetof(WNDCLASSEXW, hInstance) == 24);
static_assert(offsetof(WNDCLASSEXW, lpszClassName) == 64);
static_assert(offsetof(WNDCLASSEXW, hIconSm) == 72);
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfItalic) == 20 && offsetof(LOGFONTW, lfFaceName) == 28);
static_assert(sizeof(OPENFILENAMEW) == 152);
static_assert(offsetof(OPENFILENAMEW, hwndOwner) == 8);
static_assert(offsetof(OPENFILENAMEW, lpstrFilter) == 24);
static_assert(offsetof(OPENFILENAMEW, nFilterIndex) == 44);
static_assert(offsetof(OPENFILENAMEW, lpstrFile) == 48);
static_assert(offsetof(OPENFILENAMEW, nMaxFile) == 56);
static_assert(offsetof(OPENFILENAMEW, lpstrInitialDir) == 80);
static_assert(offsetof(OPENFILENAMEW, Flags) == 96);
static_assert(offsetof(OPENFILENAMEW, nFileOffset) == 100);
static_assert(offsetof(OPENFILENAMEW, lpstrDefExt) == 104);
static_assert(offsetof(OPENFILENAMEW, lCustData) == 112);
static_assert(offsetof(OPENFILENAMEW, pvReserved) == 136);
static_assert(offsetof(OPENFILENAMEW, FlagsEx) == 148);
static_assert(sizeof(FINDREPLACEW) == 80);
static_assert(offsetof(FINDREPLACEW, hwndOwner) == 8 && offsetof(FINDREPLACEW, Flags) == 24);
static_assert(offsetof(FINDREPLACEW, lpstrFindWhat) == 32);
static_assert(offsetof(FINDREPLACEW, lpstrReplaceWith) == 40);
static_assert(offsetof(FINDREPLACEW, wFindWhatLen) == 48);
static_assert(offsetof(FINDREPLACEW, wReplaceWithLen) == 50);
static_assert(offsetof(FINDREPLACEW, lCustData) == 56 && offsetof(FINDREPLACEW, lpfnHook) == 64);
static_assert(offsetof(FINDREPLACEW, lpTemplateName) == 72);
static_assert(sizeof(DLGTEMPLATE) == 18 && offsetof(DLGTEMPLATE, cdit) == 8);
static_assert(offsetof(DLGTEMPLATE, x) == 10 && offsetof(DLGTEMPLATE, cy) == 16);
static_assert(sizeof(DLGITEMTEMPLATE) == 18 && offsetof(DLGITEMTEMPLATE, x) == 8);
static_assert(offsetof(DLGITEMTEMPLATE, id) == 16);
static_assert(sizeof(SYSTEMTIME) == 16 && offsetof(SYSTEMTIME, wHour) == 8);

// ---- Messages, notifications, styles and flags --------------------------------

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr LPARAM ENDSESSION_CRITICAL = 0x40000000; // the program is made to end
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
// The first message number a program may give a meaning of its own.
constexpr UINT WM_APP = 0x8000;

constexpr WPARAM WA_INACTIVE = 0;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_GETHANDLE = 0x00BD;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_SETLIMITTEXT = 0x00C5;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;

constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD BN_CLICKED = 0;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_INITSTORAGE = 0x01A8;
constexpr LRESULT LB_ERR = -1;

constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;

constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD SS_LEFT = 0x0000;
// The ordinals of the system's control classes in a dialog template.
constexpr WORD dialogButtonClass = 0x0080;
constexpr WORD dialogEditClass = 0x0081;
constexpr WORD dialogStaticClass = 0x0082;
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
constexpr int SW_SHOW = 5;
constexpr int COLOR_WINDOW = 5;
constexpr std::uintptr_t IDC_ARROW = 32512;
constexpr std::uintptr_t IDC_WAIT = 32514;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

// What wakes a thread that waits for its queue and kernel objects.
constexpr DWORD QS_ALLINPUT = 0x04FF;
constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
// F1, and F2 to F24 after it.
constexpr WORD VK_F1 = 0x70;

constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr LONG FW_NORMAL = 400;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE CLEARTYPE_QUALITY = 5;

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
// The file-name buffer was too small for the chosen path.
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The Find and Replace dialogs: the options in Flags, and which button the
// user pressed (or that the dialog is closing) when it sends FINDMSGSTRING.
constexpr DWORD FR_DOWN = 0x00000001;
constexpr DWORD FR_WHOLEWORD = 0x00000002;
constexpr DWORD FR_MATCHCASE = 0x00000004;
constexpr DWORD FR_FINDNEXT = 0x00000008;
constexpr DWORD FR_REPLACE = 0x00000010;
constexpr DWORD FR_REPLACEALL = 0x00000020;
constexpr DWORD FR_DIALOGTERM = 0x00000040;
// The name of the message the dialogs send their owner, registered with
// RegisterWindowMessageW.
constexpr std::u16string_view FINDMSGSTRING = u"commdlg_FindReplace";

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD TIME_NOSECONDS = 0x00000002;
constexpr DWORD DATE_SHORTDATE = 0x00000001;

constexpr WORD loWord(WPARAM value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD hiWord(WPARAM value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}

// ---- The procedure table ------------------------------------------------------
//
// One list names every procedure the program takes from the system, with the
// library it comes from and its signature; the callable slots below are made
// from it, so a slot's type cannot drift from its declaration.
// A slot binds at its first call, and loading a library may change the thread's last
// error (Wine's first load of comdlg32 sets 0): bindProcedure keeps it, for every slot.

#define VN_WIN32_PROCEDURES(X)                                                                     \
    X(user32, RegisterClassExW, ATOM(const WNDCLASSEXW*))                                          \
    X(user32, CreateWindowExW,                                                                     \
      HWND(DWORD, const WCHAR*, const WCHAR*, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,   \
           void*))                                                                                 \
    X(user32, DefWindowProcW, LRESULT(HWND, UINT, WPARAM, LPARAM))                                 \
    X(user32, GetMessageW, BOOL(MSG*, HWND, UINT, UINT))                                           \
    X(user32, PeekMessageW, BOOL(MSG*, HWND, UINT, UINT, UINT))                                    \
    X(user32, MsgWaitForMultipleObjectsEx, DWORD(DWORD, const HANDLE*, DWORD, DWORD, DWORD))       \
    X(user32, TranslateMessage, BOOL(const MSG*))                                                  \
    X(user32, DispatchMessageW, LRESULT(const MSG*))                                               \
    X(user32, PostQuitMessage, void(int))                                                          \
    X(user32, ShowWindow, BOOL(HWND, int))                                                         \
    X(user32, UpdateWindow, BOOL(HWND))                                                            \
    X(user32, InvalidateRect, BOOL(HWND, const RECT*, BOOL))                                       \
    X(user32, SendMessageW, LRESULT(HWND, UINT, WPARAM, LPARAM))                                   \
    X(user32, GetWindowTextLengthW, int(HWND))                                                     \
    X(user32, GetWindowTextW, int(HWND, WCHAR*, int))                                              \
    X(user32, SetWindowTextW, BOOL(HWND, const WCHAR*))                                            \
    X(user32, DestroyWindow, BOOL(HWND))                                                           \
    X(user32, MoveWindow, BOOL(HWND, int, int, int, int, BOOL))                                    \
    X(user32, GetClientRect, BOOL(HWND, RECT*))                                                    \
    X(user32, SetFocus, HWND(HWND))                                                                \
    X(user32, GetFocus, HWND())                                                                    \
    X(user32, MessageBoxW, int(HWND, const WCHAR*, const WCHAR*, UINT))                            \
    X(user32, LoadCursorW, HCURSOR(HINSTANCE, const WCHAR*))                                       \
    X(user32, SetCursor, HCURSOR(HCURSOR))                                                         \
    X(user32, CreateMenu, HMENU())                                                                 \
    X(user32, CreatePopupMenu, HMENU())                                                            \
    X(user32, AppendMenuW, BOOL(HMENU, UINT, UINT_PTR, const WCHAR*))                              \
    X(user32, SetMenu, BOOL(HWND, HMENU))                                                          \
    X(user32, TranslateAcceleratorW, int(HWND, HACCEL, MSG*))                                      \
    X(user32, SetTimer, UINT_PTR(HWND, UINT_PTR, UINT, TIMERPROC))                                 \
    X(user32, KillTimer, BOOL(HWND, UINT_PTR))                                                     \
    X(user32, CreateAcceleratorTableW, HACCEL(ACCEL*, int))                                        \
    X(user32, RegisterWindowMessageW, UINT(const WCHAR*))                                          \
    X(user32, IsDialogMessageW, BOOL(HWND, MSG*))                                                  \
    X(user32, DialogBoxIndirectParamW,                                                             \
      INT_PTR(HINSTANCE, const DLGTEMPLATE*, HWND, DLGPROC, LPARAM))                               \
    X(user32, EndDialog, BOOL(HWND, INT_PTR))                                                      \
    X(user32, GetDlgItem, HWND(HWND, int))                                                         \
    X(user32, SetActiveWindow, HWND(HWND))                                                         \
    X(kernel32, GetModuleHandleW, HMODULE(const WCHAR*))                                           \
    X(kernel32, GetLocalTime, void(SYSTEMTIME*))                                                   \
    X(kernel32, LocalLock, void*(HLOCAL))                                                          \
    X(kernel32, LocalUnlock, BOOL(HLOCAL))                                                         \
    X(kernel32, GetTimeFormatW, int(LCID, DWORD, const SYSTEMTIME*, const WCHAR*, WCHAR*, int))    \
    X(kernel32, GetDateFormatW, int(LCID, DWORD, const SYSTEMTIME*, const WCHAR*, WCHAR*, int))    \
    X(gdi32, CreateFontIndirectW, HFONT(const LOGFONTW*))                                          \
    X(comdlg32, GetOpenFileNameW, BOOL(OPENFILENAMEW*))                                            \
    X(comdlg32, GetSaveFileNameW, BOOL(OPENFILENAMEW*))                                            \
    X(comdlg32, FindTextW, HWND(FINDREPLACEW*))                                                    \
    X(comdlg32, ReplaceTextW, HWND(FINDREPLACEW*))                                                 \
    X(comdlg32, CommDlgExtendedError, DWORD())

namespace win {

// Finds a procedure by library and exported name ("user32.dll", "SendMessageW").
// On Windows this loads the system library; elsewhere it asks the simulated
// platform. A missing procedure is a broken installation: it ends the program.
void* resolveProcedure(const char* library, const char* procedure);

// The thread's last error, read and set without binding anything.
DWORD threadLastError();
void setThreadLastError(DWORD error);

// resolveProcedure with the thread's last error left as it was; the slots bind only so.
void* bindProcedure(const char* library, const char* procedure);

template <class Signature> class Procedure;

template <class Result, class... Args> class Procedure<Result(Args...)> {
public:
    constexpr Procedure(const char* library, const char* name) : library_(library), name_(name) {}

    Result operator()(Args... args) {
        if (address_ == nullptr) {
            address_ = reinterpret_cast<Result (*)(Args...)>(bindProcedure(library_, name_));
        }
        return address_(args...);
    }

private:
    const char* library_;
    const char* name_;
    Result (*address_)(Args...) = nullptr;
};

#define VN_DECLARE_PROCEDURE(library, name, signature) extern Procedure<signature> name;
VN_WIN32_PROCEDURES(VN_DECLARE_PROCEDURE)
#undef VN_DECLARE_PROCEDURE

} // namespace win

// ---- Wrappers -------------------------------------------------------------------
//
// Texts are UTF-8 inside the program and cross into the system as converted,
// zero-terminated UTF-16 copies (see text/utf.h for the rules).

// A converted text that lives as long as this object. It converts to the
// address of its first unit, or to null when the text held a zero byte.
class Utf16Text {
public:
    explicit Utf16Text(std::string_view text);
    operator const WCHAR*() const { return valid_ ? units_.c_str() : nullptr; }

private:
    std::u16string units_;
    bool valid_;
};

// Converts the text; the result can be passed where a call expects a pointer,
// and lives until the end of the full expression that holds the call.
Utf16Text utf16ptr(std::string_view text);

// The whole zero-terminated array of units; empty when the conversion fails.
std::u16string utf16str(std::string_view text);

HINSTANCE getModuleHandle();
int messageBox(HWND owner, std::string_view text, std::string_view caption, UINT flags);
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void setWindowText(HWND window, std::string_view text);

// How handing a whole text to a window ended.
enum class TextPlacement {
    placed,
    notConverted, // memory ran out before the window was touched
    refused,      // the window refused the text and may hold none of it now
};
// As setWindowText, but the text's memory is released once converted, before
// the window takes its own copy: a large note is then held twice, not three
// times. Never throws.
TextPlacement setWindowTextAndRelease(HWND window, std::string&& text);

// The window's whole text as the window holds it, its UTF-16 units written
// into `units` two bytes each (utf16ToUtf8InPlace turns them into UTF-8
// where they stand); the string's room is reused, so a text taken again and
// again costs no new memory. False when it cannot be had whole (`units` then
// holds nothing). Never throws.
bool getWindowTextInto(HWND window, std::string& units);

// The window's whole text; std::nullopt when it cannot be had whole (the
// window handed back nothing for a text it says it holds, or memory ran out).
// Never throws.
std::optional<std::string> getWindowText(HWND window);
RECT getClientRect(HWND window);
// Whether the window is redrawn at its new place at once.
enum class Repaint { no, yes };
void moveWindow(HWND window, int x, int y, int width, int height, Repaint repaint);
