// A save never replaces text it did not read: before a save writes over a
// file, the file must still hold what the editor's text was loaded from or
// last saved as. When another program (another window, a sync client) wrote
// it since, nothing is written before the user chooses: replace it (what the
// other program wrote is kept in a copy beside it, named in the question),
// save under another name, or cancel.
#pragma once

#include "store/note_signature.h"

#include <string>

enum class ReplaceChoice {
    write,       // the file holds what was read, or nothing: the save goes on
    anotherName, // the user chose to save under another name: Save As
    cancelled,   // the user chose to save nothing
    failed,      // the file could not be read, or its text not kept: the user was told
};

// Checks `path` against `expected`, what the editor's text was read from or
// last written as (not known: nothing should stand there), and asks the user
// when it holds something else. After Yes, the file's text is kept whole in
// its copy, and the document agrees to replace it. `ourKeptCopy`, when not
// empty, is the copy a save of this text into `path` left when it was cut
// short: while it holds `expected` whole, what the file holds is that save's
// part-written text, no other program's.
ReplaceChoice confirmReplacing(const std::string& path, const NoteSignature& expected,
                               const std::string& ourKeptCopy);
