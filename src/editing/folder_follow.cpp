#include "editing/folder_follow.h"

#include "editing/document.h"
#include "editing/note_transfer.h"
#include "editing/open_note_follow.h"
#include "shell/main_window.h"
#include "shell/modal.h"
#include "shell/note_list.h"
#include "shell/timers.h"
#include "store/note_listing.h"
#include "store/notes_folder_watch.h"
#include "text/paths.h"

#include <algorithm>

namespace {

// News is taken up once the folder has been quiet this long...
constexpr UINT_PTR folderQuietTimer = 0x7611;
constexpr UINT folderQuietMilliseconds = 100;
// ...or this long after the first of it, however busy the folder.
constexpr UINT_PTR folderLatestTimer = 0x7612;
constexpr UINT folderLatestMilliseconds = 1000;
// A folder that could not be watched because it was not there is tried
// again this often, so that one made again is followed.
constexpr UINT_PTR rewatchTimer = 0x7613;
constexpr UINT rewatchMilliseconds = 2000;

NotesFolderNews pending;
bool folderLatestRunning = false;
bool following = false; // from startFollowingFolder to stopFollowingFolder

void watchInLoop() {
    waitInMessageLoop(notesFolderWaitable());
}

// True when the folder is watched now.
bool startWatching() {
    const bool watching = watchNotesFolder();
    watchInLoop();
    if (watching) {
        stopTimer(rewatchTimer);
    }
    return watching;
}

void settleSoon() {
    startTimer(folderQuietTimer, folderQuietMilliseconds);
    if (!folderLatestRunning) {
        startTimer(folderLatestTimer, folderLatestMilliseconds);
        folderLatestRunning = true;
    }
}

void wantWholeListing() {
    NotesFolderNews whole;
    whole.listAgain = true;
    addNews(pending, std::move(whole));
    settleSoon();
}

// Whether the news can matter: a name that may be a note came or went, or
// it may concern the open note.
bool matters(const NotesFolderNews& news) {
    return news.listAgain || news.namesChanged || news.watchEnded ||
           (!currentFile.empty() && mayConcern(news, baseName(currentFile)));
}

// Names of `now` that `before` did not have: where a renamed note may be.
std::vector<std::string> newNames(const std::vector<std::string>& before,
                                  const std::vector<std::string>& now) {
    std::vector<std::string> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    return added;
}

// A watch that ended, or that watches a folder no longer at the notes
// folder's path, is set again; where that fails, the window's activation
// lists the folder, and a missing folder is tried again now and then.
void keepWatching(NotesFolderNews& news) {
    if (!news.watchEnded && (!watchingNotesFolder() || notesFolderWatchStillHolds())) {
        return;
    }
    news.listAgain = true;
    if (!startWatching()) {
        startTimer(rewatchTimer, rewatchMilliseconds);
    }
}

void takeUpNews() {
    stopTimer(folderQuietTimer);
    stopTimer(folderLatestTimer);
    folderLatestRunning = false;
    NotesFolderNews news = std::move(pending);
    pending = {};
    keepWatching(news);
    const bool mayRelist = news.listAgain || news.namesChanged;
    std::vector<std::string> names;
    if (mayRelist) {
        names = listNotes();
    }
    const std::string openBefore = currentFile;
    followOpenNote(news, news.listAgain ? newNames(listedNotes(), names) : news.arrived);
    if (openNoteWantsAnotherLook()) {
        NotesFolderNews again;
        again.touched = {std::string(baseName(currentFile))};
        addNews(pending, std::move(again));
        settleSoon();
    }
    if (!mayRelist || names == listedNotes()) {
        return;
    }
    std::string selected = selectedNoteName().value_or("");
    if (currentFile != openBefore && selected == baseName(openBefore)) {
        selected = baseName(currentFile); // the open note was renamed: it stays selected
    }
    refillFileList(std::move(names), selected);
}

} // namespace

void startFollowingFolder() {
    following = true;
    (void)startWatching(); // unwatched, the window's activation lists the folder
}

void onFolderSignalled() {
    NotesFolderNews news = takeNotesFolderNews();
    if (news.watchEnded) {
        watchInLoop(); // the loop no longer waits for what ended
    }
    if (matters(news)) {
        addNews(pending, std::move(news));
        settleSoon();
    }
}

bool onFolderTimer(UINT_PTR id) {
    switch (id) {
    case folderQuietTimer:
    case folderLatestTimer:
        if (boxOrDialogShowing()) {
            // A flow is waiting for the user's answer: what the folder did
            // is taken up once it has ended, looked for now and then.
            startTimer(folderQuietTimer, folderLatestMilliseconds);
            return true;
        }
        takeUpNews();
        return true;
    case rewatchTimer:
        if (startWatching()) {
            wantWholeListing();
        }
        return true;
    default: return false;
    }
}

void onWindowActivated() {
    if (!following) {
        return; // the window is still being shown: the folder was just listed
    }
    if (!watchingNotesFolder() || !notesFolderWatchStillHolds()) {
        (void)startWatching(); // a share that refused may take a watch now
        wantWholeListing();    // no watch told what changed meanwhile
    } else if (!currentFile.empty() && !openFileIsInNotesFolder()) {
        // A file opened from elsewhere is not watched: it is looked at when
        // the user comes back to the window.
        settleSoon();
    }
}

void stopFollowingFolder() {
    following = false;
    stopTimer(folderQuietTimer);
    stopTimer(folderLatestTimer);
    stopTimer(rewatchTimer);
    endNotesFolderWatch();
    waitInMessageLoop(-1);
}

void resetFolderFollowing() {
    endNotesFolderWatch();
    pending = {};
    folderLatestRunning = false;
    following = false;
    resetOpenNoteFollowing();
}
