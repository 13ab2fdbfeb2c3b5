// Unsaved text kept for after a crash, a kill or a power cut, and given back
// by the next start.
//
// While the editor holds changes that are not saved, its text is written to
// this window's record in the private recovery folder (store/recovery/files.h)
// about a second after typing pauses, and at least every two seconds while
// it goes on, on a thread of its own so that typing never waits. The record
// is removed as soon as nothing is left to recover: the text was saved, the
// user dropped it (No at the save prompt, a deleted note, another note), or
// the window closed. The next start after a window died puts the newest
// record it left back into the editor, unsaved, and says so once.
#pragma once

#include "shell/winapi.h"

#include <string>
#include <string_view>

// ---- The program's main body ----

// At start, before the window: whatever an earlier run in this process held
// is let go of as the end of its process would (a run that stands in for one
// that died leaves its record for this one to find).
void resetRecovery();

// Once the window shows its notes: puts back the newest record a window that
// died left, and tells the user what came back and what was set aside.
void restoreUnsavedText();

// WM_TIMER: false when the timer is not recovery's.
bool onRecoveryTimer(UINT_PTR id);

// The window closes normally, or the session ends with nothing unsaved
// that the user did not let go of: nothing is left to recover, so the record
// goes and the window's mark is let go of.
void endRecovery();

// The session ends with unsaved text the user did not let go of: its record
// is written now, before Windows ends the process, and stays for the next
// start (the mark goes with the process).
void keepUnsavedTextForNextStart();

// ---- The document's transitions ----

// The editor's text changed, or now belongs to another file: it is written
// to the record soon.
void noteTextChanged();
// Nothing is left unsaved: the record goes.
void noteTextSaved();

// ---- The save ----

// A save is about to take the editor's text: the room made ready for the
// next record goes first, so that a large note's save has that memory.
void noteSaveStarts();

// A save is about to write `note` in place, its old text kept whole in
// `keptCopy`: the record says so, with the text being saved, before the
// note's first byte changes.
void noteSaveInPlace(const std::string& note, std::string_view fileText,
                     const std::string& keptCopy);
// A save that failed has returned: the record no longer says a save is under
// way, unless the save's copy stays (pendingKeptCopy).
void noteSaveInPlaceEnded();

// ---- A note a save left torn (recovery_torn_notes.cpp) ----

// The user let go of the text a save was writing over `note`, which the save,
// cut short or failing midway, left torn with its whole old text in `copy`:
// the old text is put back into the note. When that cannot be done the copy
// stays, a record names it, the user is told where it is, and every start
// says so until the copy is gone or the note is saved whole.
void putBackTornNote(const std::string& note, const std::string& copy);
// `note` was written whole, or the user deleted it: a copy of its old text
// that this window holds a record of is no longer needed, and goes with it.
void noteNoLongerTorn(const std::string& note);

// ---- Tests and the bench ----

// True unless the bench turns keeping off, to measure what keeping costs
// typing: while false, changes start no timer and nothing is written.
extern bool keepsUnsavedText;

// Returns once every record handed to the writer is on disk.
void waitForRecoveryWrites();
