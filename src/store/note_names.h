// Which file names are notes: those whose extension, lower-cased, is ".md",
// ".txt" or ".markdown".
#pragma once

#include <string>
#include <string_view>

// A-Z lower-cased, every other byte kept: how Windows matches names made of
// ASCII letters whatever their case.
std::string asciiLower(std::string_view text);

// The extension runs from the last dot to the end; a separator met first, or
// no dot at all, means no extension.
bool isNoteName(std::string_view name);
