// Which file names are notes: those whose extension, lower-cased, is ".md",
// ".txt" or ".markdown".
#pragma once

#include <string_view>

// The extension runs from the last dot to the end; a separator met first, or
// no dot at all, means no extension.
bool isNoteName(std::string_view name);
