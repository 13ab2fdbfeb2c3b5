// The note list's contents: which entries of the notes folder are notes, in
// what order.
#pragma once

#include <string>
#include <vector>

// The names of the notes in notesDir (bare file names), in byte order of
// their UTF-8 names. A folder that cannot be read gives an empty list.
std::vector<std::string> listNotes();
