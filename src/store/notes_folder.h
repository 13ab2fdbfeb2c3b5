// Where the notes live, and the two sample notes an empty folder gets.
#pragma once

#include <string>

// Full path of the notes folder: <profile>\Documents\Vintrel Notes, made
// absolute once at start so a later change of the current directory cannot
// move it. Set by prepareNotesFolder and never changed afterwards.
extern std::string notesDir;

// Start-up preparation: fixes notesDir from USERPROFILE, creates the folder
// with its parents and seeds it. Every failure is silent.
void prepareNotesFolder();

// Writes "Welcome.md" and "Ideas.md" when the folder holds no file (only
// folders, nothing, or cannot be listed). Never replaces an existing file.
void createWelcomeNote();
