// What a note's file holds now, read to tell whether someone else changed it:
// before a save replaces it, and after the folder's watch told of it.
#pragma once

#include "store/fs.h"
#include "store/note_signature.h"

#include <string>
#include <string_view>

struct NoteOnDisk {
    enum class State { holds, missing, unreadable };
    State state = State::unreadable;
    std::string bytes;       // when it holds them
    NoteSignature signature; // of `bytes`
    FsStatus failure;        // why it could not be read, when unreadable
};
// Reads the whole file. One that another program holds without sharing for a
// moment (a scanner, a sync client), or on a share that dropped, is tried
// again a few times over a fraction of a second before it counts as
// unreadable. Never throws: running out of memory makes it unreadable.
NoteOnDisk readNoteOnDisk(std::string_view path);

// Whether a save over the note, as it is `now`, would replace only what the
// editor's text was read from or last written as (`expected`): nothing
// stands there, or it holds just that. A note whose content was never known
// holds someone else's text.
bool replacesOnlyWhatWasRead(const NoteOnDisk& now, const NoteSignature& expected);
