// The Go To dialog: a small modal dialog of the program's own, built in
// memory (the program carries no resources), asking for a line number.
#pragma once

#include "shell/winapi.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What to say about a typed number that cannot be taken; nothing when it can.
using LineRefusal = std::function<std::optional<std::string>(std::string_view typed)>;

// Shows the dialog over `owner` with `initial` in its field, selected. OK
// with a number `refusal` refuses shows its text in a box and keeps the
// dialog; the number taken, or nothing for Cancel.
std::optional<std::string> askForLineNumber(HWND owner, std::string_view initial,
                                            const LineRefusal& refusal);
