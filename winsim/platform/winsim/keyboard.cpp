// The keyboard: key state as the program sees it, and TranslateMessage
// turning key strokes into characters with a US layout.
#include "winsim/procedures.h"
#include "winsim/system_constants.h"
#include "winsim/window.h"

#include <optional>

namespace winsim {

namespace {

struct PunctuationKey {
    WORD vk;
    char16_t plain;
    char16_t shifted;
};

constexpr PunctuationKey punctuationKeys[] = {
    {0xBA, u';', u':'},  {0xBB, u'=', u'+'}, {0xBC, u',', u'<'},  {0xBD, u'-', u'_'},
    {0xBE, u'.', u'>'},  {0xBF, u'/', u'?'}, {0xC0, u'`', u'~'},  {0xDB, u'[', u'{'},
    {0xDC, u'\\', u'|'}, {0xDD, u']', u'}'}, {0xDE, u'\'', u'"'},
};

// The character a key makes, if any. Ctrl with a letter makes the control
// characters 0x01 to 0x1A, as Windows does; Ctrl with Alt makes nothing on a
// US layout. A VK_PACKET stroke carries its UTF-16 unit in the high word.
std::optional<char16_t> characterFor(WPARAM wParam, bool shift, bool ctrl, bool alt) {
    const WORD vk = loWord(wParam);
    if (vk == VK_PACKET) {
        return hiWord(wParam);
    }
    if (ctrl && alt) {
        return std::nullopt;
    }
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) {
            return char16_t(vk - 'A' + 1);
        }
        return shift ? char16_t(vk) : char16_t(vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) {
            return std::nullopt;
        }
        return shift ? u")!@#$%^&*("[vk - '0'] : char16_t(vk);
    }
    switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return ctrl ? u'\n' : u'\r';
    case VK_BACK: return ctrl ? char16_t(0x7F) : u'\b';
    case VK_TAB: return ctrl ? std::nullopt : std::optional<char16_t>(u'\t');
    case VK_ESCAPE: return char16_t(0x1B);
    default: break;
    }
    for (const PunctuationKey& key : punctuationKeys) {
        if (key.vk == vk) {
            if (ctrl) {
                return key.plain == u'['    ? std::optional<char16_t>(0x1B)
                       : key.plain == u'\\' ? std::optional<char16_t>(0x1C)
                       : key.plain == u']'  ? std::optional<char16_t>(0x1D)
                                            : std::nullopt;
            }
            return shift ? key.shifted : key.plain;
        }
    }
    return std::nullopt;
}

} // namespace

bool keyIsDown(WORD vk) {
    return vk < desktop().keyDown.size() && desktop().keyDown[vk];
}

void noteKeyTaken(UINT message, WPARAM wParam) {
    const WORD vk = loWord(wParam);
    if (vk == VK_PACKET || vk >= desktop().keyDown.size()) {
        return;
    }
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        desktop().keyDown[vk] = true;
    } else if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        desktop().keyDown[vk] = false;
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    const bool system = msg->message == WM_SYSKEYDOWN;
    if (msg->message != WM_KEYDOWN && !system) {
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP ? 1 : 0;
    }
    const auto character =
        characterFor(msg->wParam, keyIsDown(VK_SHIFT), keyIsDown(VK_CONTROL), keyIsDown(VK_MENU));
    if (character) {
        postMessage(findWindow(msg->hwnd), system ? WM_SYSCHAR : WM_CHAR, *character, msg->lParam);
    }
    return 1;
}

} // namespace winsim
