// Watching the notes folder, on both backends: natively over inotify, and
// cross-built under Wine over ReadDirectoryChangesW (which Wine serves from
// inotify in its server). What the system tells, and what the store makes of
// it for the list and the open note.
#include "store_fixture.h"

#include "store/fs.h"
#include "store/notes_folder.h"
#include "store/notes_folder_watch.h"

#include <chrono>
#include <functional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#endif

namespace store_test {
namespace {

using namespace std::chrono_literals;

// Whether the watch's waitable thing says news is in, within `within`.
bool signalled(std::intptr_t waitable, std::chrono::milliseconds within) {
#ifdef _WIN32
    return WaitForSingleObject(reinterpret_cast<HANDLE>(waitable),
                               static_cast<DWORD>(within.count())) == WAIT_OBJECT_0;
#else
    pollfd watched{static_cast<int>(waitable), POLLIN, 0};
    return poll(&watched, 1, static_cast<int>(within.count())) == 1;
#endif
}

// Everything the system tells until it has been quiet a while: Wine's
// server hands its events over in more than one go.
FsFolderChanges takeUntilQuiet(FsFolderWatch& watch) {
    FsFolderChanges all;
    while (signalled(watch.waitable, all.changes.empty() && !all.listAgain ? 2000ms : 200ms)) {
        FsFolderChanges more = fsTakeFolderChanges(watch);
        all.listAgain = all.listAgain || more.listAgain;
        if (!more.status.ok) {
            all.status = more.status;
        }
        for (FsChange& change : more.changes) {
            all.changes.push_back(std::move(change));
        }
        if (!all.status.ok) {
            break;
        }
    }
    return all;
}

bool told(const FsFolderChanges& changes, FsChangeKind kind, std::string_view name) {
    for (const FsChange& change : changes.changes) {
        if (change.kind == kind && change.name == name) {
            return true;
        }
    }
    return false;
}

class FolderWatchTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        writeBytes(notes() / "a.md", "A");
        watch = fsWatchFolder(notesDir);
        ASSERT_TRUE(watch.status.ok) << watch.status.message;
    }
    void TearDown() override {
        fsEndFolderWatch(watch);
        NotesTest::TearDown();
    }
    FsFolderWatch watch;
};

// ---- What the system tells -----------------------------------------------------

struct Told {
    FsChangeKind kind;
    const char* name;
};

struct WatchCase {
    const char* label;
    std::function<void(const fs::path& notes)> change;
    std::vector<Told> told; // among what the watch tells
};

class WatchTells : public FolderWatchTest, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(WatchTells, WhatTheSystemReported) {
    GetParam().change(notes());
    const FsFolderChanges changes = takeUntilQuiet(watch);
    EXPECT_TRUE(changes.status.ok) << changes.status.message;
    EXPECT_FALSE(changes.listAgain);
    for (const Told& expected : GetParam().told) {
        EXPECT_TRUE(told(changes, expected.kind, expected.name))
            << "not told of " << expected.name << " (" << static_cast<int>(expected.kind) << ")";
    }
}

const WatchCase watchCases[] = {
    {"ANewNote",
     [](const fs::path& n) { writeBytes(n / "b.md", "B"); },
     {{FsChangeKind::added, "b.md"}}},
    {"ANoteWritten",
     [](const fs::path& n) { writeBytes(n / "a.md", "changed"); },
     {{FsChangeKind::written, "a.md"}}},
    // A sync client writing the same bytes again is told as a write: only
    // the note's bytes tell whether anything changed.
    {"TheSameBytesAgain",
     [](const fs::path& n) { writeBytes(n / "a.md", "A"); },
     {{FsChangeKind::written, "a.md"}}},
#ifndef _WIN32
    // So is a time changed alone, as Windows tells a last-write change (Wine
    // tells none for a time its own calls set).
    {"OnlyItsTime",
     [](const fs::path& n) {
         fs::last_write_time(n / "a.md", fs::last_write_time(n / "a.md") - 1h);
     },
     {{FsChangeKind::written, "a.md"}}},
#endif
    {"ANoteRemoved",
     [](const fs::path& n) { fs::remove(n / "a.md"); },
     {{FsChangeKind::removed, "a.md"}}},
    {"ANoteRenamed",
     [](const fs::path& n) { fs::rename(n / "a.md", n / "renamed.md"); },
     {{FsChangeKind::renamedFrom, "a.md"}, {FsChangeKind::renamedTo, "renamed.md"}}},
    // How a sync client brings a note from another computer.
    {"ATemporaryFileRenamedOverANote",
     [](const fs::path& n) {
         writeBytes(n / ".syncthing.a.md.tmp", "theirs");
         fs::rename(n / ".syncthing.a.md.tmp", n / "a.md");
     },
     {{FsChangeKind::added, ".syncthing.a.md.tmp"},
      {FsChangeKind::renamedFrom, ".syncthing.a.md.tmp"},
      {FsChangeKind::renamedTo, "a.md"}}},
    {"ANonAsciiName",
     [](const fs::path& n) { writeBytes(n / utf8Path("caf\xC3\xA9.md"), "C"); },
     {{FsChangeKind::added, "caf\xC3\xA9.md"}}},
};

INSTANTIATE_TEST_SUITE_P(Changes, WatchTells, ::testing::ValuesIn(watchCases), LabelName());

TEST_F(FolderWatchTest, NothingChangedTellsNothingAndDoesNotWake) {
    EXPECT_FALSE(signalled(watch.waitable, 300ms));
    const FsFolderChanges changes = fsTakeFolderChanges(watch);
    EXPECT_TRUE(changes.status.ok);
    EXPECT_FALSE(changes.listAgain);
    EXPECT_TRUE(changes.changes.empty());
}

TEST_F(FolderWatchTest, ChangesBetweenTwoLooksAreKeptForTheNext) {
    writeBytes(notes() / "first.md", "1");
    ASSERT_TRUE(signalled(watch.waitable, 2000ms));
    (void)takeUntilQuiet(watch);
    writeBytes(notes() / "second.md", "2");
    std::this_thread::sleep_for(200ms); // nobody looks meanwhile
    fs::remove(notes() / "first.md");
    const FsFolderChanges changes = takeUntilQuiet(watch);
    EXPECT_TRUE(told(changes, FsChangeKind::added, "second.md"));
    EXPECT_TRUE(told(changes, FsChangeKind::removed, "first.md"));
}

// More than the system keeps between two looks (the kernel's queue, or the
// 64 KB buffer under Wine): it says so, and the folder is listed again.
TEST_F(FolderWatchTest, AnOverflowAsksForTheFolderToBeListedAgain) {
#ifdef _WIN32
    const int files = 4000; // about 2,300 records of these names fill 64 KB
#else
    const int files = 17000; // the kernel queues 16,384 events by default
#endif
    for (int i = 0; i < files; ++i) {
        writeBytes(notes() / ("n" + std::to_string(i) + ".md"), "");
    }
    const FsFolderChanges changes = takeUntilQuiet(watch);
    EXPECT_TRUE(changes.listAgain);
}

TEST_F(StoreTest, AFolderThatIsNotThereCannotBeWatched) {
    FsFolderWatch watch = fsWatchFolder(storePath("missing"));
    EXPECT_FALSE(watch.status.ok);
    EXPECT_TRUE(watch.status.code == errorFileNotFound || watch.status.code == errorPathNotFound)
        << watch.status.code;
    EXPECT_EQ(watch.state, nullptr);
    fsEndFolderWatch(watch); // ending a watch that never started is harmless
}

TEST_F(FolderWatchTest, AnEndedWatchTellsThatTheFolderMustBeListed) {
    fsEndFolderWatch(watch);
    const FsFolderChanges changes = fsTakeFolderChanges(watch);
    EXPECT_FALSE(changes.status.ok);
    EXPECT_TRUE(changes.listAgain);
}

// The stand-in's inotify tells that the folder itself went. Wine's server
// tells the removal of its notes and then nothing at all (probed with Wine
// 8.0), so there the program learns it by listing (notesFolderWatchStillHolds).
#ifndef _WIN32
TEST_F(FolderWatchTest, AFolderRemovedEndsItsWatch) {
    fs::remove_all(notes());
    const FsFolderChanges changes = takeUntilQuiet(watch);
    EXPECT_TRUE(told(changes, FsChangeKind::removed, "a.md"));
    EXPECT_FALSE(changes.status.ok);
    EXPECT_TRUE(changes.listAgain);
}
#endif

// ---- A file's identity -----------------------------------------------------------

TEST_F(NotesTest, AnIdentityFollowsARenameAndIsNotAnotherFilesAfterARenameOver) {
    writeBytes(notes() / "a.md", "A");
    writeBytes(notes() / "b.md", "B");
    const std::optional<FsIdentity> a = fsIdentityOf(notePath("a.md"));
    ASSERT_TRUE(a.has_value());
    EXPECT_NE(fsIdentityOf(notePath("b.md")), a);
    fs::rename(notes() / "a.md", notes() / "moved.md");
    EXPECT_EQ(fsIdentityOf(notePath("moved.md")), a);
    writeBytes(notes() / "new.tmp", "N");
    fs::rename(notes() / "new.tmp", notes() / "moved.md");
    EXPECT_NE(fsIdentityOf(notePath("moved.md")), a);
    EXPECT_EQ(fsIdentityOf(notePath("gone.md")), std::nullopt);
    EXPECT_TRUE(fsIdentityOf(notesDir).has_value()); // a folder has one too
}

// ---- What the store makes of the news --------------------------------------------

class NotesFolderWatchTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        ASSERT_TRUE(watchNotesFolder());
    }
    void TearDown() override {
        endNotesFolderWatch();
        NotesTest::TearDown();
    }
    NotesFolderNews takeUntilQuiet() {
        NotesFolderNews news;
        while (signalled(notesFolderWaitable(), isEmpty(news) ? 2000ms : 200ms)) {
            addNews(news, takeNotesFolderNews());
        }
        return news;
    }
};

TEST_F(NotesFolderWatchTest, OnlyAChangedNameThatMayBeANoteChangesTheList) {
    writeBytes(notes() / "a.md", "A");
    (void)takeUntilQuiet();
    writeBytes(notes() / "a.md", "written again");
    writeBytes(notes() / "other.bak", "not a note");
    NotesFolderNews news = takeUntilQuiet();
    EXPECT_FALSE(news.namesChanged);
    EXPECT_TRUE(mayConcern(news, "a.md"));
    EXPECT_TRUE(mayConcern(news, "A.MD")); // Windows matches names so
    EXPECT_FALSE(mayConcern(news, "b.md"));

    writeBytes(notes() / "b.md", "B");
    news = takeUntilQuiet();
    EXPECT_TRUE(news.namesChanged);
    EXPECT_EQ(news.arrived, (std::vector<std::string>{"b.md"}));
}

TEST_F(NotesTest, NewsOfAShortNameOrNothingParticularMayConcernAnyNote) {
    NotesFolderNews shortName;
    shortName.touched = {"LONGNA~1.MAR"};
    EXPECT_TRUE(mayConcern(shortName, "long name.markdown"));
    NotesFolderNews whole;
    whole.listAgain = true;
    EXPECT_TRUE(mayConcern(whole, "any.md"));
    NotesFolderNews other;
    other.touched = {"tilde~in a long name.md"};
    EXPECT_FALSE(mayConcern(other, "a.md"));
}

TEST_F(NotesTest, NewsPastItsBoundIsOnlyListAgain) {
    NotesFolderNews news;
    for (int i = 0; i < 5000; ++i) {
        NotesFolderNews one;
        one.touched = {"n" + std::to_string(i) + ".md"};
        addNews(news, std::move(one));
    }
    EXPECT_TRUE(news.listAgain);
    EXPECT_TRUE(news.namesChanged);
    EXPECT_TRUE(news.touched.empty());
}

TEST_F(NotesFolderWatchTest, AWatchHoldsOnlyWhileTheFolderAtItsPathIsTheOneWatched) {
    EXPECT_TRUE(notesFolderWatchStillHolds());
    fs::rename(notes(), root / "moved away");
    fs::create_directories(notes());
    EXPECT_FALSE(notesFolderWatchStillHolds()); // the watch followed the old one
    EXPECT_TRUE(watchNotesFolder());
    EXPECT_TRUE(notesFolderWatchStillHolds());
}

} // namespace
} // namespace store_test
