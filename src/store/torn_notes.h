// A note that a save wrote in place and left torn: cut short (a kill, a power
// cut) or failing midway, it may hold part of a new text, while its whole old
// text is in the kept copy the save made first (save.cpp).
#pragma once

#include "store/fs.h"

#include <string_view>

// Puts the copy's whole old text back into the note where it stands (so the
// note keeps its name, links, owner and rules), stores it on the device, then
// removes the copy. A failure leaves the copy whole and names the step; a
// note that is gone is not made again (code 2).
FsStatus putBackKeptCopy(std::string_view note, std::string_view copy);
