// The system's Open and Save As dialogs.
#pragma once

#include "shell/winapi.h"

#include <string>
#include <string_view>

// What the user chose in a file dialog.
struct FileChoice {
    std::string path;         // the chosen full path; empty when none came back
    bool pathTooLong = false; // a path was chosen but is longer than the system allows
};

// Starts in `initialFolder`. A cancelled (or failed) dialog gives an empty path.
FileChoice openFileDialog(HWND owner, std::string_view initialFolder);

// As openFileDialog; the name box starts with `proposedName` (a bare file
// name, never a folder) and a name typed without an extension gets ".md".
FileChoice saveFileDialog(HWND owner, std::string_view initialFolder,
                          std::string_view proposedName);
