// Small helpers for the zero-terminated UTF-16 texts the program hands over.
#pragma once

#include "shell/winapi.h"

#include <string>
#include <string_view>

namespace winsim {

// The units up to the zero; a null text is empty.
std::u16string unitsOf(const WCHAR* text);

// Copies as much of the text as fits into a buffer of `capacity` units,
// always closing it with a zero; answers the number of units copied.
LRESULT copyOut(std::u16string_view text, WCHAR* buffer, std::size_t capacity);

std::string toUtf8(std::u16string_view units);
std::u16string fromUtf8(std::string_view text); // a text with a zero byte comes out empty

// Windows compares class names and library names without regard to case.
bool equalIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

} // namespace winsim
