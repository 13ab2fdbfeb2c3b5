/*
 * Turns text, button ids and key presses into strings a person can read. Values with a known name
 * get it, and other buttons and keys fall back to their number, so a caller gets usable text
 * either way. The functions keep no changing state and don't depend on each other.
 */
#include "winsim/user_text.h"

#include "winsim/system_constants.h"

#include <cstdio>

namespace winsim {

std::string quoted(std::string_view text) {
    std::string out = "\"";
    // Going byte by byte is fine for UTF-8, since no byte of a multibyte character equals an
    // escaped one.
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '"': out += "\\\""; break;
        default: out += c; break;
        }
    }
    return out + "\"";
}

std::string buttonText(int button) {
    switch (button) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case IDYES: return "IDYES";
    case IDNO: return "IDNO";
    default: return std::to_string(button);
    }
}

std::string keyText(const Key& key) {
    std::string text = std::string(key.ctrl ? "Ctrl+" : "") + (key.shift ? "Shift+" : "") +
                       (key.alt ? "Alt+" : "");
    // Virtual-key codes for letters and digits equal their ASCII characters, so the code itself is
    // the name.
    if ((key.vk >= 'A' && key.vk <= 'Z') || (key.vk >= '0' && key.vk <= '9')) {
        return text + char(key.vk);
    }
    // Function keys have consecutive codes: VK_F1 + 4 gives "F5".
    if (key.vk >= VK_F1 && key.vk < VK_F1 + 24) {
        return text + "F" + std::to_string(key.vk - VK_F1 + 1);
    }
    struct Named {
        WORD vk;
        const char* name;
    };
    static constexpr Named names[] = {
        {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},      {VK_RETURN, "Enter"},  {VK_ESCAPE, "Esc"},
        {VK_SPACE, "Space"},    {VK_END, "End"},      {VK_HOME, "Home"},     {VK_LEFT, "Left"},
        {VK_UP, "Up"},          {VK_RIGHT, "Right"},  {VK_DOWN, "Down"},     {VK_INSERT, "Insert"},
        {VK_DELETE, "Delete"},  {VK_PRIOR, "PageUp"}, {VK_NEXT, "PageDown"},
    };
    for (const Named& named : names) {
        if (named.vk == key.vk) {
            return text + named.name;
        }
    }
    char code[16];
    // Pads to two hex digits, so code 7 reads "VK 0x07".
    std::snprintf(code, sizeof code, "VK 0x%02X", key.vk);
    return text + code;
}

} // namespace winsim
