/*
 * Keeps the clipboard as one optional UTF-16 text on the desktop, and lets the simulated user read
 * and set that same text as UTF-8.
 */
#include "winsim/clipboard.h"

#include "winsim/desktop.h"
#include "winsim/units.h"

namespace winsim {

bool clipboardHasText() {
    return desktop().clipboard.has_value();
}

std::u16string clipboardText() {
    return desktop().clipboard.value_or(std::u16string());
}

void putOnClipboard(std::u16string text) {
    desktop().clipboard = std::move(text);
}

std::string User::clipboard() const {
    return toUtf8(clipboardText());
}

void User::setClipboard(std::string_view utf8) {
    putOnClipboard(fromUtf8(utf8));
}

} // namespace winsim
