// Watching the notes folder: what other programs (a sync client, another
// window, an editor) add, remove, rename or write there is told as it
// happens, with nothing polled. The backends tell what the system told
// (fs.h); what it means for the note list and the open note is decided here,
// once for both.
#pragma once

#include "store/fs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NotesFolderNews {
    // Only listing the folder whole tells what it holds now: the system lost
    // count, told nothing particular, or the watch ended.
    bool listAgain = false;
    // The watch tells nothing more; it has been ended (see watchNotesFolder).
    bool watchEnded = false;
    // An entry that may be a note was added, removed or renamed: the list may
    // be other than it was. A write alone changes no name.
    bool namesChanged = false;
    // Every name the system told (written, added, removed, renamed from or
    // to), and those told as added or renamed to.
    std::vector<std::string> touched;
    std::vector<std::string> arrived;
};

// Starts watching notesDir, ending a watch already running; false when the
// folder cannot be watched (it is missing, a share that refuses, no handle
// left). Never fails anything else.
bool watchNotesFolder();
bool watchingNotesFolder();
// What a thread waits on to learn that news is in (fsWatchFolder's
// `waitable`); -1 when nothing is watched.
std::intptr_t notesFolderWaitable();

// The news since the last call, without waiting. A watch that tells nothing
// more is ended here.
NotesFolderNews takeNotesFolderNews();
// Whether the watched folder is still the one at notesDir's path: one moved
// away, or removed and made again, is another folder, which is not watched.
bool notesFolderWatchStillHolds();
void endNotesFolderWatch();

// Sets the watch: fsWatchFolder, unless a test stands in a folder that
// cannot be watched (a share that refuses, no handle left).
extern FsFolderWatch (*startFolderWatch)(std::string_view path);

// `later` added to `news`. Past a bound on the names kept, the news is only
// "list again".
void addNews(NotesFolderNews& news, NotesFolderNews&& later);
bool isEmpty(const NotesFolderNews& news);

// Whether the news may concern the entry named `name`: a name told that
// Windows would match to it (ASCII letters in any case), one that may be
// its 8.3 short name, or news that names nothing particular.
bool mayConcern(const NotesFolderNews& news, std::string_view name);
