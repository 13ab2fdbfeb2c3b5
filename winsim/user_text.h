// Texts and helpers the simulated user's files share.
#pragma once

#include "winsim/desktop.h"

#include <functional>
#include <string>
#include <string_view>

namespace winsim {

// The text in double quotes, with line breaks, tabs and backspaces shown as escapes.
std::string quoted(std::string_view text);
std::string buttonText(int button);  // "IDYES"
std::string keyText(const Key& key); // "Ctrl+S"

Step userAction(std::string description, std::function<void()> run);
void queueStep(Step step);

} // namespace winsim
