// What a note is now against what it held when a text last matched it,
// asked the way a start can afford for a note it has not shown yet: by its
// folder's entry, reading it only when its size says it may be unchanged.
#pragma once

#include "store/fs.h"
#include "store/note_signature.h"

#include <cstdint>
#include <string_view>

enum class NoteAnswer {
    unchanged,   // it holds what it held
    changed,     // it holds something else
    gone,        // nothing stands there, on a volume that answers
    unreachable, // it cannot be asked now: its share or drive does not answer, or refuses
};

struct NoteNowAnswer {
    NoteAnswer answer = NoteAnswer::unreachable;
    FsStatus why;                 // the system's answer, when unreachable
    std::int64_t lastWritten = 0; // when changed: seconds since 1970-01-01 UTC
    bool encrypted = false;
};
// `loaded` must be known.
NoteNowAnswer askNoteNow(std::string_view path, const NoteSignature& loaded);

// Whether something stands at the path, as its folder's entry tells; a
// volume that does not answer counts as standing (nothing is known gone).
bool standsThere(std::string_view path);
