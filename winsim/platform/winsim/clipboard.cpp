/*
 * Reads and replaces the desktop's optional text; an empty text put there still counts as having
 * text.
 */
#include "winsim/clipboard.h"

#include "winsim/desktop.h"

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

} // namespace winsim
