// The open note follows its file when another program changes it. What the
// file holds is told by its size and content hash (the document's
// fileSignature), never by its time alone, so a sync client that writes the
// same bytes again, or only touches the time, changes nothing, and neither
// does the program's own save.
//
// - Changed, and the editor holds no unsaved changes: the new text is put
//   in, read as opening a note reads it, as one step the editor's Undo takes
//   back (the text before comes back, marked unsaved); the caret stays as
//   near its place as the new text allows. A file emptied is looked at once
//   more before it counts, as some programs empty a file before they write
//   it.
// - Changed while the editor holds unsaved changes: the text stays as typed,
//   the user is told once, and the next save asks (save_check.h). A note
//   this program's own save left torn, its old text whole in the save's
//   kept copy, was changed by no other program: nothing is told.
// - Removed: the text stays, marked unsaved, and the next Save writes it
//   back; should it come back holding the same text before anyone typed,
//   the mark goes again.
// - Renamed: a file of the same identity under a name that arrived meanwhile
//   is the note under its new name, and the document follows it. Without one
//   (Windows tells a rename by the names alone, and a file written anew is
//   another file) a rename is a removal.
#pragma once

#include "store/notes_folder_watch.h"

#include <string>
#include <vector>

// After news of the folder settled: `arrived` are the names that came into
// the folder meanwhile, where a renamed note may be.
void followOpenNote(const NotesFolderNews& news, const std::vector<std::string>& arrived);

// Whether the open file is in the notes folder, where its watch covers it.
bool openFileIsInNotesFolder();

// True once, after a look at the open file could not read it (another
// program held it) or found it emptied: it should be looked at again soon.
bool openNoteWantsAnotherLook();

// Forgets what the last run left (a test runs the program many times).
void resetOpenNoteFollowing();
