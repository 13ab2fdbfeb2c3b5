// The system's Open and Save As dialogs, started in the notes folder.
#pragma once

#include "shell/winapi.h"

#include <string>
#include <string_view>

// The chosen full path, or the empty text when the user cancelled (or the
// dialog failed).
std::string openFileDialog(HWND owner);

// As openFileDialog; the name box starts with `proposedName` (a bare file
// name, never a folder) and a name typed without an extension gets ".md".
std::string saveFileDialog(HWND owner, std::string_view proposedName);
