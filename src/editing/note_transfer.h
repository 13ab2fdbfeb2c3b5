// Moving a note between disk, the editor and the list: filling the note
// list, reading a note into the editor, writing the editor's text out.
#pragma once

#include <string>
#include <vector>

// How an attempt to write the editor text ended.
enum class SaveOutcome {
    saved,       // the text is on disk and the editor is clean
    failed,      // the write failed; the user has been told
    cancelled,   // the user cancelled the Save As dialog, or declined to
                 // replace bytes that are not UTF-8 or another program's text
    anotherName, // the file holds another program's text, and the user chose
                 // to save under another name instead (Save As is next)
};

// Fills the note list with the notes folder's notes; nothing is selected.
void refreshFileList();

// The names the list shows, as it was last filled.
const std::vector<std::string>& listedNotes();

// Refills the list with `names` (the folder as it is now) while the user
// looks at it: the item named `selected` stays selected, the first item
// shown stays first where it can, the focus stays.
void refillFileList(std::vector<std::string> names, const std::string& selected);

// Reads the note into the editor and makes it the document, clean; a
// failure is shown and leaves everything as it was, except that an editor
// which refused the text is left empty and untitled.
void loadFile(const std::string& path);

// Whether a save to `path` may go on: over a note that held bytes that are not
// UTF-8 the user is asked first (and, once agreed, not again).
bool mayReplaceInvalidUtf8(const std::string& path);

// Writes the editor's text to `path`. A note that held bytes that are not
// UTF-8 is asked about first, and so is a file that no longer holds what the
// text was read from or last written as (confirmReplacing). A failure is
// shown; the text keeps its mark.
SaveOutcome saveFile(const std::string& path);
