// What the user is told after a start put back unsaved text, or set some
// aside: one box, once, in the program's words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the note on disk says about the text put back.
enum class NoteNow {
    notAsked,  // an untitled text, or a note whose earlier bytes are not known
    unchanged, // it still holds what it held when the text last matched it
    changed,   // someone wrote to it since
    // It was written after the time the text was kept, and holds something
    // else: a save after that time (whose record could not be removed), so
    // what the note holds is newer than this text.
    newer,
    gone,        // nothing stands there any more
    unreachable, // it cannot be asked now (its share or drive does not answer)
};

// A record that will not be put back by itself, and why.
struct SetAside {
    std::string path;
    bool endedProgram = false; // putting it back ended the program; else it cannot be read
};

// A record that could not be read now (another program holds it, the device
// failed): left as it is, for a later start.
struct NotReadNow {
    std::string path;
    std::string why; // the system's message
};

// A torn note whose old text a kept copy holds, said at every start until
// the copy is gone or the note is saved whole.
struct TornNoteTold {
    std::string noteName;
    std::string copy;
};

struct RestoreNotice {
    bool restored = false;
    std::string noteName;       // the note's file name; empty for an untitled text
    std::int64_t writtenAt = 0; // when the text was last kept
    NoteNow noteNow = NoteNow::notAsked;
    std::int64_t noteWrittenAt = 0; // when the note was last written, for NoteNow::newer
    std::string noteWhyUnreachable; // for NoteNow::unreachable
    std::string keptCopy;           // a save cut short left the note's old text here
    int waiting = 0;                // more records that come back at the next starts
    std::vector<SetAside> setAside;
    std::vector<NotReadNow> notReadNow;
    std::vector<TornNoteTold> tornNotes;
    // Putting unsaved text back failed on the way (memory ran short): the
    // records in this folder stay as they were, for the next start.
    std::string notPutBack;
    std::string notPutBackWhy; // the system's message, when there is one
};

// Nothing to say: nothing came back and nothing was set aside.
bool isEmpty(const RestoreNotice& notice);
std::string restoreNoticeText(const RestoreNotice& notice);
// Whether the box warns (something needs the user's eye) rather than informs.
bool restoreNoticeWarns(const RestoreNotice& notice);

// Putting a torn note's old text back failed (`failure` says how): where the
// old text is, and that every start will say so.
std::string tornNoteKeptText(const std::string& noteName, const std::string& failure,
                             const std::string& copy);

// "14 December 2026, 23:58" in the local time.
std::string localTimeText(std::int64_t secondsSince1970);
