// What the editor's text is: the file it belongs to and whether it holds
// changes not yet written. The caption shows both.
#pragma once

#include <string>

// Full path of the file the editor text belongs to; empty for an untitled text.
extern std::string currentFile;

// True while the editor holds changes not written to currentFile.
extern bool modified;

// The caption for a document state: "● " while modified, then the file's
// base name and " — " when there is a file, then the program's name.
std::string captionFor(const std::string& file, bool isModified);

// Sets the main window's caption from currentFile and modified.
void updateTitle();
