// The text another program wrote into a note, kept before the user's text
// replaces it at the user's word, so that it can be had back.
#pragma once

#include "store/fs.h"
#include "store/note_signature.h"

#include <string>
#include <string_view>

// Where the copy is meant to go, to be named to the user before they choose:
// the first free name of "<note>.bak", "<note>.2.bak", ... beside the note.
std::string plannedReplacedTextCopy(std::string_view notePath);

struct KeptText {
    FsStatus status; // not ok when nothing could be kept: the note must not be replaced
    std::string path;
    // The note no longer holds what the user agreed to replace (or nothing
    // at all): nothing was kept, and the user is to be asked again.
    bool changedMeanwhile = false;
};
// Keeps what the note holds, when it is what the user agreed to replace
// (`agreed`), whole in a new file stored on the device with its name, which
// the program never removes: beside the note at
// the first free name from `planned` on, made like the note as a save's
// temporary file must be (owner, access rules and marks read back equal);
// where a new file there cannot be so (a private note under a system that
// maps rules onto coarser ones), in the user's private folder as the save's
// kept copies are.
KeptText keepReplacedText(std::string_view notePath, std::string_view planned,
                          const NoteSignature& agreed);
