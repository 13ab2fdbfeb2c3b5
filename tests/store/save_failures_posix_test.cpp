// What the save stores before it goes on, and what it leaves when writing
// fails, through the POSIX stand-in: a rewrite in place that fails midway (a
// device error, memory that runs out) leaves the old text in the note or
// whole in a kept copy the failure names; the copy and its folder's entry are
// on the device before the note's first byte changes, and a rename is stored
// by an fsync of the folder before the save is done; a copy that cannot be
// removed at once is removed all the same.
#include "rewrite_failures.h"
#include "save_observer_posix.h"

#include "store/note_files.h"
#include "store/notes_folder.h"
#include "store/posix/support.h"

#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace store_test {
namespace {

using store_test::operator<<;

constexpr const char* oldText = "an old text, longer than the new one\n";
constexpr const char* newText = "new text\n";
constexpr std::size_t firstBytes = 4; // the new text's bytes the note takes before a failure
constexpr const char* keptCopyWords =
    "\n\nThe note may hold only part of the new text. Its old text is kept in:\n";

// The write(2) the stand-in calls, for the length of a test: writes to the
// file of inode `staged` go through `stagedAnswer`.
ino_t staged = 0;
std::function<ssize_t(int fd, const void* bytes, std::size_t count)> stagedAnswer;

ssize_t stagedWrite(int fd, const void* bytes, std::size_t count) {
    struct stat info {};
    if (stagedAnswer && fstat(fd, &info) == 0 && info.st_ino == staged) {
        return stagedAnswer(fd, bytes, count);
    }
    return ::write(fd, bytes, count);
}

// A note with a second name, which the save writes in place.
class InPlaceFailureTest : public SaveRuleTest {
protected:
    void SetUp() override {
        SaveRuleTest::SetUp();
        writeBytes(notes() / "note.md", oldText);
        fs::create_hard_link(notes() / "note.md", notes() / "second.md");
        staged = factsOf(notes() / "note.md").inode;
        stagedAnswer = nullptr;
        writeForSave = stagedWrite;
    }
    void TearDown() override {
        writeForSave = ::write;
        stagedAnswer = nullptr;
        SaveRuleTest::TearDown();
    }
};

// The message the failure of `rewrite` carries.
std::string messageOf(Rewrite rewrite) {
    switch (rewrite) {
    case Rewrite::throws:
        return messageFor(errorNotEnoughMemory,
                          "Not enough memory resources are available to process this command.");
    case Rewrite::writesNothing: return "The system wrote none of the bytes and named no error.";
    case Rewrite::failsOnce:
    case Rewrite::failsToTheEnd: break;
    }
    return messageFor(errorIoDevice,
                      "The request could not be performed because of an I/O device error.");
}

class RewriteFailureTest : public InPlaceFailureTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RewriteFailureTest, OldTextIsInTheNoteOrWholeInTheCopyTheFailureNames) {
    const FailureCase& c = GetParam();
    int writes = 0;
    stagedAnswer = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
        ++writes;
        if (writes == 1) {
            return ::write(fd, bytes, std::min(count, firstBytes));
        }
        if (c.rewrite == Rewrite::throws) {
            throw std::bad_alloc();
        }
        if (c.rewrite == Rewrite::writesNothing && writes == 2) {
            return 0;
        }
        if (writes == 2 || c.rewrite == Rewrite::failsToTheEnd) {
            errno = EIO;
            return -1;
        }
        return ::write(fd, bytes, count);
    };
    const std::string path = notePath("note.md");

    const WriteOutcome outcome = writeNote(path, newText);

    EXPECT_FALSE(outcome.ok);
    const std::string failure = "Could not save file:\nwrite " + path + ": " + messageOf(c.rewrite);
    if (c.oldTextBack) {
        EXPECT_EQ(outcome.failureText, failure);
        EXPECT_EQ(outcome.keptCopy, "");
        EXPECT_EQ(readBytes(notes() / "note.md"), oldText);
        EXPECT_EQ(namesIn(notes()), (Names{"note.md", "second.md"}));
        return;
    }
    EXPECT_EQ(outcome.keptCopy, pathText(notes() / "note.md.bak"));
    EXPECT_EQ(outcome.failureText, failure + keptCopyWords + outcome.keptCopy);
    EXPECT_EQ(readBytes(notes() / "note.md.bak"), oldText);
    EXPECT_EQ(readBytes(notes() / "note.md"),
              std::string(newText, firstBytes) + std::string(oldText).substr(firstBytes));
    EXPECT_EQ(namesIn(notes()), (Names{"note.md", "note.md.bak", "second.md"}));
}

INSTANTIATE_TEST_SUITE_P(Rewrites, RewriteFailureTest, ::testing::ValuesIn(failureCases),
                         LabelName());

// Memory that runs out before the note's first byte changes leaves the note
// whole, so its copy goes.
TEST_F(InPlaceFailureTest, ExceptionBeforeTheNoteChangesLeavesNoCopy) {
    RemovalRecord removals;
    const WriteOutcome outcome =
        writeNote(notePath("note.md"), newText,
                  [](const std::string&, std::string_view) { throw std::bad_alloc(); });

    EXPECT_EQ(outcome.keptCopy, "");
    EXPECT_EQ(readBytes(notes() / "note.md"), oldText);
    ASSERT_EQ(removals.removed().size(), 1u);
    EXPECT_EQ(removals.removed()[0].path, notes() / "note.md.bak");
    EXPECT_EQ(namesIn(notes()), (Names{"note.md", "second.md"}));
}

// When the note is first written, its old text is whole in a copy that was
// fsynced, and so was the folder, after the copy's name was in it.
TEST_F(InPlaceFailureTest, KeptCopyAndItsNameAreStoredBeforeTheNoteChanges) {
    const fs::path copy = notes() / "note.md.bak";
    bool copyStored = false;
    bool nameStored = false;
    SyncWatch syncs([&](const fs::path& synced, bool folder) {
        if (!folder && synced == copy) {
            copyStored = readBytes(copy) == oldText;
        }
        if (folder && synced == notes()) {
            nameStored = nameStored || fs::exists(copy);
        }
    });
    bool checked = false;
    stagedAnswer = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
        if (!checked) {
            checked = true;
            EXPECT_TRUE(copyStored) << "the kept copy was not fsynced whole";
            EXPECT_TRUE(nameStored) << "the kept copy's folder was not fsynced";
        }
        return ::write(fd, bytes, count);
    };

    const WriteOutcome outcome = writeNote(notePath("note.md"), newText);

    EXPECT_TRUE(outcome.ok) << outcome.failureText;
    EXPECT_TRUE(checked);
    EXPECT_EQ(readBytes(notes() / "second.md"), newText);
    EXPECT_EQ(namesIn(notes()), (Names{"note.md", "second.md"}));
}

// The kept copy goes once the note is whole and stored, and only then:
// removed once, the note's last fsync before it.
TEST_F(InPlaceFailureTest, KeptCopyIsRemovedOnceTheNoteIsStored) {
    RemovalRecord removals;
    std::optional<std::size_t> removedWhenNoteStored;
    const SyncWatch syncs([&](const fs::path& synced, bool folder) {
        if (!folder && synced == notes() / "note.md") {
            removedWhenNoteStored = removals.removed().size();
        }
    });

    const WriteOutcome outcome = writeNote(notePath("note.md"), newText);

    EXPECT_TRUE(outcome.ok) << outcome.failureText;
    EXPECT_EQ(removedWhenNoteStored, std::optional<std::size_t>(0));
    const std::vector<RemovedFile> removed = removals.removed();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].path, notes() / "note.md.bak");
    EXPECT_EQ(removed[0].bytes, oldText);
    EXPECT_EQ(namesIn(notes()), (Names{"note.md", "second.md"}));
}

// A rename is stored before the save is done: the folder is fsynced once the
// note's name holds the new file.
TEST_F(SaveRuleTest, RenameIsStoredByAnFsyncOfTheFolder) {
    const fs::path note = notes() / "note.md";
    writeBytes(note, oldText);
    const ino_t before = factsOf(note).inode;
    bool renameStored = false;
    SyncWatch syncs([&](const fs::path& synced, bool folder) {
        if (folder && synced == notes()) {
            renameStored = renameStored || factsOf(note).inode != before;
        }
    });

    const WriteOutcome outcome = writeNote(notePath("note.md"), newText);

    EXPECT_TRUE(outcome.ok) << outcome.failureText;
    expectWay(Way::renamed, before, note);
    EXPECT_TRUE(renameStored) << "the folder was not fsynced after the rename";
    EXPECT_EQ(namesIn(notes()), Names{"note.md"});
}

} // namespace
} // namespace store_test
