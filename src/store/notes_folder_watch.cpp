/*
 * Keeps one watch on the notes folder and turns the raw changes it tells into news for the note
 * list and the open note. The watch and the identity of the watched folder are file-wide state:
 * watchNotesFolder sets both, endNotesFolderWatch drops both, and taking news ends the watch
 * itself when the system reports a failure. Callers gather successive news with addNews and ask
 * mayConcern about a single note.
 */
#include "store/notes_folder_watch.h"

#include "store/fs.h"
#include "store/note_names.h"
#include "store/notes_folder.h"

#include <algorithm>
#include <optional>

namespace {

FsFolderWatch notesWatch;
std::optional<FsIdentity> watchedFolder;

// A burst of thousands of files is told name by name; past this many the
// names are dropped and the folder is listed whole.
constexpr std::size_t mostNamesKept = 4096;

// Windows may report a file by its 8.3 short name ("LONGNA~1.MAR"), which
// says nothing about its long one: such a name may stand for any entry.
bool mayBeShortName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::string_view base = name.substr(0, dot);
    const std::size_t extension = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
    // "LONGNA~1.MAR" has a base of 8 and an extension of 3, so it passes. A long name such as
    // "a~b.md" passes too, which costs no more than a needless listing.
    return name.find('~') != std::string_view::npos && base.size() <= 8 && extension <= 3;
}

bool mayBeNote(std::string_view name) {
    return isNoteName(name) || mayBeShortName(name);
}

bool changesName(FsChangeKind kind) {
    return kind != FsChangeKind::written;
}

bool arrives(FsChangeKind kind) {
    return kind == FsChangeKind::added || kind == FsChangeKind::renamedTo;
}

// Names that were lost may have been notes, so namesChanged is set as well. watchEnded is left
// alone: the caller must still learn of that.
void onlyListAgain(NotesFolderNews& news) {
    news.listAgain = true;
    news.namesChanged = true;
    news.touched.clear();
    news.arrived.clear();
}

} // namespace

FsFolderWatch (*startFolderWatch)(std::string_view path) = fsWatchFolder;

bool watchNotesFolder() {
    endNotesFolderWatch();
    notesWatch = startFolderWatch(notesDir);
    if (!notesWatch.status.ok) {
        endNotesFolderWatch();
        return false;
    }
    // Remembered so that another folder later put at the same path can be told apart. Without an
    // identity, notesFolderWatchStillHolds answers false.
    watchedFolder = fsIdentityOf(notesDir);
    return true;
}

bool watchingNotesFolder() {
    return notesWatch.state != nullptr;
}

std::intptr_t notesFolderWaitable() {
    return watchingNotesFolder() ? notesWatch.waitable : -1;
}

NotesFolderNews takeNotesFolderNews() {
    NotesFolderNews news;
    if (!watchingNotesFolder()) {
        return news;
    }
    FsFolderChanges changes = fsTakeFolderChanges(notesWatch);
    if (!changes.status.ok) {
        endNotesFolderWatch();
        news.watchEnded = true;
    }
    // Changes handed over together with a failure are still told below, although the watch has
    // already ended.
    news.listAgain = changes.listAgain;
    for (FsChange& change : changes.changes) {
        if (changesName(change.kind) && mayBeNote(change.name)) {
            news.namesChanged = true;
        }
        if (arrives(change.kind)) {
            news.arrived.push_back(change.name);
        }
        // The name is moved away here, so the copy for `arrived` has to be made first.
        news.touched.push_back(std::move(change.name));
    }
    if (news.listAgain || news.touched.size() > mostNamesKept) {
        onlyListAgain(news);
    }
    return news;
}

bool notesFolderWatchStillHolds() {
    return watchingNotesFolder() && watchedFolder && fsIdentityOf(notesDir) == watchedFolder;
}

void endNotesFolderWatch() {
    fsEndFolderWatch(notesWatch);
    watchedFolder.reset();
}

void addNews(NotesFolderNews& news, NotesFolderNews&& later) {
    news.watchEnded = news.watchEnded || later.watchEnded;
    news.namesChanged = news.namesChanged || later.namesChanged;
    // The bound is on the sum: 4000 names and 96 more are kept, 97 more turn the news into "list
    // again".
    if (news.listAgain || later.listAgain ||
        news.touched.size() + later.touched.size() > mostNamesKept) {
        onlyListAgain(news);
        return;
    }
    for (std::string& name : later.touched) {
        news.touched.push_back(std::move(name));
    }
    for (std::string& name : later.arrived) {
        news.arrived.push_back(std::move(name));
    }
}

// namesChanged needs no test: it is set only along with a touched name or with listAgain.
bool isEmpty(const NotesFolderNews& news) {
    return !news.listAgain && !news.watchEnded && news.touched.empty();
}

bool mayConcern(const NotesFolderNews& news, std::string_view name) {
    if (news.listAgain) {
        return true;
    }
    const std::string wanted = asciiLower(name);
    return std::any_of(news.touched.begin(), news.touched.end(), [&](const std::string& told) {
        return mayBeShortName(told) || asciiLower(told) == wanted;
    });
}
