// The note list follows the notes folder as other programs change it, with
// no key pressed and nothing polled: the message loop waits for the folder's
// watch beside the window's messages (waitInMessageLoop), and news of the
// folder waits for the changes to settle (a tenth of a second of quiet, a
// second at most), so a sync client writing a thousand notes refills the
// list a few times, never once per file. The folder is listed (names only:
// no note is read for it), and the list refilled only when it differs; the
// selection and the first item shown stay by name, and the editor's text,
// caret, scroll and the keyboard focus are never touched. The open note
// then follows its file (open_note_follow.h).
//
// Where the folder cannot be watched (a share that refuses, no handle left)
// or the watch ended, the folder is listed again whenever the window is
// activated, and nothing is said; a folder removed is watched again once it
// is there again. Nothing of this runs inside a flow: while a box or dialog
// shows, news waits for it to close.
#pragma once

#include "shell/winapi.h"

// Once the window shows its notes.
void startFollowingFolder();
// The folder's watch was signalled (WM_WAITABLE_SIGNALLED).
void onFolderSignalled();
// WM_TIMER: false when the timer is not the folder's.
bool onFolderTimer(UINT_PTR id);
// The window became active (WM_ACTIVATE).
void onWindowActivated();
// The window closes: the watch ends.
void stopFollowingFolder();

// Forgets what an earlier run in this process left (tests run the program
// many times), letting go of its watch.
void resetFolderFollowing();
