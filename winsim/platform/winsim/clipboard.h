// The clipboard, holding text only.
#pragma once

#include <string>

namespace winsim {

bool clipboardHasText();
std::u16string clipboardText();
void putOnClipboard(std::u16string text);

} // namespace winsim
