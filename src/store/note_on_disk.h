// What a note's file holds now, told by its signature (size and content
// hash), to tell whether someone else changed it: before a save replaces it,
// and after the folder's watch told of it. The file is read a piece at a
// time, never held whole, so a check of a large note costs no memory.
#pragma once

#include "store/fs.h"
#include "store/note_signature.h"

#include <string_view>

struct NoteOnDisk {
    enum class State { holds, missing, unreadable };
    State state = State::unreadable;
    NoteSignature signature; // of what it holds
    FsStatus failure;        // why it could not be read, when unreadable
};

// Whether a file another program holds without sharing for a moment (a
// scanner, a sync client), or one on a share that dropped, is tried again a
// few times over a fraction of a second before it counts as unreadable.
enum class HolderPatience { waitBriefly, lookOnce };
// Never throws: running out of memory makes it unreadable.
NoteOnDisk lookAtNoteOnDisk(std::string_view path,
                            HolderPatience patience = HolderPatience::waitBriefly);

// Whether a save over the note, as it is `now`, would replace only what the
// editor's text was read from or last written as (`expected`): nothing
// stands there, or it holds just that. A note whose content was never known
// holds someone else's text.
bool replacesOnlyWhatWasRead(const NoteOnDisk& now, const NoteSignature& expected);
