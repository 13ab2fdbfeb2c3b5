// How the simulated user writes values into step descriptions and failure messages.
#pragma once

#include "winsim/user.h"

#include <string>
#include <string_view>

namespace winsim {

// The text in double quotes, with line breaks, tabs and backspaces shown as escapes.
std::string quoted(std::string_view text);
std::string buttonText(int button);  // "IDYES"
std::string keyText(const Key& key); // "Ctrl+S"

} // namespace winsim
