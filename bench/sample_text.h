// Generated sample texts for the benchmarks, the same on every run.
#pragma once

#include <cstddef>
#include <string>

// Plain ASCII prose with line breaks.
std::string asciiText(std::size_t bytes);

// About a third of the characters non-ASCII: accented letters, CJK, and some
// four-byte characters (emoji).
std::string mixedText(std::size_t bytes);

// Mostly ASCII with invalid bytes sprinkled in (stray continuation bytes,
// truncated sequences, overlong forms).
std::string invalidText(std::size_t bytes);
