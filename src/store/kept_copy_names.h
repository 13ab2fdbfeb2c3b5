// The names of kept copies of a note's old text: "Welcome.md.bak", then
// "Welcome.md.2.bak", ...: a person who finds one knows whose text it holds.
#pragma once

#include <string>
#include <string_view>

// The name to try at `attempt` (0, 1, 2, ...). A name that other programs
// could not open (a device's) or that might not fit gets a short random one,
// and so does a copy whose numbered names copies left behind have all taken,
// so that leftovers never make a save fail.
std::string keptCopyName(std::string_view noteName, int attempt);
