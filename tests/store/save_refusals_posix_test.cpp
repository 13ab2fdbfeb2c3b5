// What the save does where it cannot do as it would (store/save.cpp), through
// the POSIX stand-in: a disk too full or read-only for the new text fails
// before the note changes; a notes folder that takes no new files has the
// kept copy made in the user's private folder, never in $TMPDIR; a name that
// stands beside the note is never taken for the kept copy, nor is one other
// programs could not open, and names that copies left behind never make a
// save fail.
#include "save_observer_posix.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/notes_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace store_test {
namespace {

using store_test::operator<<; // shows a case of a table by its label

// ---- A full disk and a read-only disk -----------------------------------------------

struct FullDiskCase {
    const char* label;
    bool secondName;
    std::size_t oldSize;
    std::size_t newSize;
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

class SaveOnAFullDisk : public SaveRuleTest, public ::testing::WithParamInterface<FullDiskCase> {};

// On 64 KiB: the kept copy of a 40 KiB note does not fit beside it, nor does
// a 100 KiB text in place or in a temporary file.
TEST_P(SaveOnAFullDisk, FailsBeforeTheNoteChangesAndLeavesNothingBehind) {
    const FullDiskCase& c = GetParam();
    SmallDisk disk(root / "small");
    if (!disk.mounted) {
        GTEST_SKIP() << "mounting a small tmpfs was refused: " << disk.refusal;
    }
    const fs::path folder = disk.mountPoint / "notes";
    const fs::path elsewhere = disk.mountPoint / "elsewhere";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    notesDir = pathText(folder);
    const fs::path note = folder / "note.md";
    const std::string old(c.oldSize, 'o');
    writeBytes(note, old);
    if (c.secondName) {
        fs::create_hard_link(note, elsewhere / "other.md");
    }
    ASSERT_TRUE(chowned(note, c.uid, c.gid));
    ASSERT_TRUE(chmodded(note, c.mode));
    const Facts before = factsOf(note);

    const WriteOutcome outcome = writeNote(notePath("note.md"), std::string(c.newSize, 'n'));

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failureText, "Could not save file:\nwrite " + notePath("note.md") +
                                       ": There is not enough space on the disk.");
    const Facts after = factsOf(note);
    EXPECT_EQ(readBytes(note), old);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.links, before.links);
    EXPECT_EQ(after.uid, c.uid);
    EXPECT_EQ(after.gid, c.gid);
    EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
    if (c.secondName) {
        EXPECT_EQ(readBytes(elsewhere / "other.md"), old);
    }
    EXPECT_EQ(namesIn(folder), Names{"note.md"});
    EXPECT_EQ(namesIn(elsewhere), c.secondName ? Names{"other.md"} : Names{});
    EXPECT_EQ(namesIn(disk.mountPoint), (Names{"elsewhere", "notes"}));
    EXPECT_EQ(namesIn(temporary()), Names{});
}

const FullDiskCase fullDiskCases[] = {
    {"KeptCopyDoesNotFit", true, 40 * 1024, 10, 0, 0, 0644},
    {"PrivateKeptCopyDoesNotFit", true, 40 * 1024, 10, someUser, someGroup, 0600},
    {"NewTextDoesNotFitInPlace", true, 100, 100 * 1024, 0, 0, 0644},
    {"TemporaryFileOfAPrivateNoteDoesNotFit", false, 100, 100 * 1024, someUser, someGroup, 0600},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveOnAFullDisk, ::testing::ValuesIn(fullDiskCases), LabelName());

struct ReadOnlyDiskCase {
    const char* label;
    bool secondName;
};

class SaveOnAReadOnlyDisk : public SaveRuleTest,
                            public ::testing::WithParamInterface<ReadOnlyDiskCase> {};

// Neither a temporary file nor the note itself can be opened for writing:
// the save fails at "open" with the system's own code.
TEST_P(SaveOnAReadOnlyDisk, FailsAtOpenWithTheSystemsCode) {
    const ReadOnlyDiskCase& c = GetParam();
    SmallDisk disk(root / "small");
    if (!disk.mounted) {
        GTEST_SKIP() << "mounting a small tmpfs was refused: " << disk.refusal;
    }
    const fs::path folder = disk.mountPoint / "notes";
    fs::create_directories(folder);
    notesDir = pathText(folder);
    writeBytes(folder / "note.md", "old text\n");
    if (c.secondName) {
        fs::create_hard_link(folder / "note.md", disk.mountPoint / "other.md");
    }
    if (mount("tmpfs", disk.mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        GTEST_SKIP() << "making the small tmpfs read-only was refused: " << std::strerror(errno);
    }

    const WriteOutcome outcome = writeNote(notePath("note.md"), "new text\n");

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failureText,
              "Could not save file:\nopen " + notePath("note.md") + ": " +
                  messageFor(errorWriteProtect, "The media is write protected."));
    EXPECT_EQ(readBytes(folder / "note.md"), "old text\n");
    EXPECT_EQ(namesIn(folder), Names{"note.md"});
}

const ReadOnlyDiskCase readOnlyDiskCases[] = {
    {"OneName", false},
    {"SecondName", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveOnAReadOnlyDisk, ::testing::ValuesIn(readOnlyDiskCases),
                         LabelName());

// ---- A folder that takes no new files: the kept copy in the private folder ------------

enum class PrivateFolder { made, blocked, unnamed };

struct RefusingFolderCase {
    const char* label;
    mode_t mode;
    PrivateFolder privateFolder;
    const char* failure; // nullptr when the save succeeds
};

class SaveInAFolderThatTakesNoNewFiles : public SaveRuleTest,
                                         public ::testing::WithParamInterface<RefusingFolderCase> {
};

TEST_P(SaveInAFolderThatTakesNoNewFiles, KeepsTheOldTextInThePrivateFolder) {
    const RefusingFolderCase& c = GetParam();
    const fs::path note = notes() / "note.md";
    writeBytes(note, "old text\n");
    ASSERT_TRUE(chmodded(note, c.mode));
    switch (c.privateFolder) {
    case PrivateFolder::made: break;
    case PrivateFolder::blocked:
        writeBytes(root / "local", "a file where a folder would be");
        break;
    case PrivateFolder::unnamed:
        setEnvironment("LOCALAPPDATA", std::nullopt);
        setEnvironment("USERPROFILE", std::nullopt);
        break;
    }
    const Facts before = factsOf(note);
    RemovalRecord removals;
    FolderWatch notesWatch(notes());
    FolderWatch temporaryWatch(temporary());
    fs::permissions(notes(), fs::perms::owner_write, fs::perm_options::remove);

    const WriteOutcome outcome = writeNote(notePath("note.md"), "new text\n");

    fs::permissions(notes(), fs::perms::owner_write, fs::perm_options::add);
    const Facts after = factsOf(note);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
    const std::vector<RemovedFile> removed = removals.removed();
    if (c.failure == nullptr) {
        EXPECT_TRUE(outcome.ok) << outcome.failureText;
        EXPECT_EQ(readBytes(note), "new text\n");
        // The old text was the user's alone while it was kept.
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0].path, privateFolder() / "note.md.bak");
        EXPECT_EQ(removed[0].bytes, "old text\n");
        EXPECT_EQ(removed[0].mode, 0600u) << std::oct << removed[0].mode;
        EXPECT_EQ(factsOf(privateFolder()).mode, 0700u)
            << std::oct << factsOf(privateFolder()).mode;
    } else {
        EXPECT_EQ(outcome.failureText,
                  "Could not save file:\nwrite " + notePath("note.md") + ": " + c.failure);
        EXPECT_EQ(readBytes(note), "old text\n");
        EXPECT_TRUE(removed.empty());
    }
    EXPECT_EQ(namesIn(privateFolder()), Names{});
    EXPECT_EQ(temporaryWatch.made(), Names{});
    EXPECT_EQ(notesWatch.made(), Names{});
    EXPECT_EQ(namesIn(notes()), Names{"note.md"});
}

const RefusingFolderCase refusingFolderCases[] = {
    {"KeptCopyInThePrivateFolder", 0644, PrivateFolder::made, nullptr},
    {"PrivateNotesKeptCopyInThePrivateFolder", 0600, PrivateFolder::made, nullptr},
    // The last refusal is told: where the private folder was to be made, else
    // the notes folder's.
    {"PrivateFolderCannotBeMade", 0644, PrivateFolder::blocked,
     "The system cannot find the path specified."},
    {"NoPrivateFolderNamed", 0644, PrivateFolder::unnamed, "Access is denied."},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveInAFolderThatTakesNoNewFiles,
                         ::testing::ValuesIn(refusingFolderCases), LabelName());

// ---- The kept copy's name --------------------------------------------------------------

enum class Standing { file, danglingLink, linkToAFile, folder };

struct StandingName {
    std::string name;
    Standing what;
};

struct KeptCopyNameCase {
    const char* label;
    std::string noteName;
    std::vector<StandingName> standing; // beside the note before the save
    std::string keptCopy;               // the kept copy's name, shaped by shapeOf
};

class SaveKeptCopyName : public SaveRuleTest,
                         public ::testing::WithParamInterface<KeptCopyNameCase> {};

// A name that stands is never replaced, followed or removed.
TEST_P(SaveKeptCopyName, IsTheFirstFreeNameThatOtherProgramsCanOpen) {
    const KeptCopyNameCase& c = GetParam();
    const fs::path note = notes() / c.noteName;
    writeBytes(note, "old text\n");
    fs::create_directories(root / "elsewhere");
    fs::create_hard_link(note, root / "elsewhere" / "other.md");
    Names expectedNames{c.noteName};
    for (const StandingName& standing : c.standing) {
        const fs::path path = notes() / standing.name;
        switch (standing.what) {
        case Standing::file: writeBytes(path, "the user's own file\n"); break;
        case Standing::danglingLink: fs::create_symlink(root / "gone", path); break;
        case Standing::linkToAFile:
            writeBytes(root / "target", "the user's own file\n");
            fs::create_symlink(root / "target", path);
            break;
        case Standing::folder: fs::create_directory(path); break;
        }
        expectedNames.push_back(standing.name);
    }
    std::sort(expectedNames.begin(), expectedNames.end());

    RemovalRecord removals;
    FolderWatch watch(notes());
    const WriteOutcome outcome = writeNote(notePath(c.noteName), "new text\n");

    ASSERT_TRUE(outcome.ok) << outcome.failureText;
    EXPECT_EQ(readBytes(note), "new text\n");
    EXPECT_EQ(watch.made(), Names{c.keptCopy});
    const std::vector<RemovedFile> removed = removals.removed();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].path.parent_path(), notes());
    EXPECT_EQ(shapeOf(removed[0].path.filename().string()), c.keptCopy);
    EXPECT_EQ(removed[0].bytes, "old text\n");
    EXPECT_EQ(namesIn(notes()), expectedNames);
    for (const StandingName& standing : c.standing) {
        SCOPED_TRACE(standing.name);
        const fs::path path = notes() / standing.name;
        switch (standing.what) {
        case Standing::file: EXPECT_EQ(readBytes(path), "the user's own file\n"); break;
        case Standing::danglingLink:
            EXPECT_EQ(fs::read_symlink(path), root / "gone");
            EXPECT_FALSE(fs::exists(fs::symlink_status(root / "gone")));
            break;
        case Standing::linkToAFile:
            EXPECT_EQ(fs::read_symlink(path), root / "target");
            EXPECT_EQ(readBytes(root / "target"), "the user's own file\n");
            break;
        case Standing::folder: EXPECT_TRUE(fs::is_empty(path)); break;
        }
    }
}

// "note.md.bak", "note.md.2.bak", ... "note.md.<count>.bak": copies earlier
// saves left behind.
std::vector<StandingName> leftCopies(int count) {
    std::vector<StandingName> left{{"note.md.bak", Standing::file}};
    for (int number = 2; number <= count; ++number) {
        left.push_back({"note.md." + std::to_string(number) + ".bak", Standing::file});
    }
    return left;
}

const std::string name196 = std::string(193, 'n') + ".md"; // "<name>.bak": 200 bytes
const std::string name197 = std::string(194, 'n') + ".md";

const KeptCopyNameCase keptCopyNameCases[] = {
    {"Free", "note.md", {}, "note.md.bak"},
    {"UsersOwnBackupStands", "note.md", {{"note.md.bak", Standing::file}}, "note.md.2.bak"},
    {"TwoStand",
     "note.md",
     {{"note.md.bak", Standing::file}, {"note.md.2.bak", Standing::file}},
     "note.md.3.bak"},
    {"DanglingLinkStands", "note.md", {{"note.md.bak", Standing::danglingLink}}, "note.md.2.bak"},
    {"LinkToAFileStands", "note.md", {{"note.md.bak", Standing::linkToAFile}}, "note.md.2.bak"},
    {"FolderStands", "note.md", {{"note.md.bak", Standing::folder}}, "note.md.2.bak"},
    {"DeviceName", "nul.md", {}, ".~vn<hex>.bak"},
    {"DeviceNameInAnyCase", "Com1.txt", {}, ".~vn<hex>.bak"},
    {"TwoHundredBytes", name196, {}, name196 + ".bak"},
    {"PastTwoHundredBytes", name197, {}, ".~vn<hex>.bak"},
    {"SecondNamePastTwoHundredBytes",
     name196,
     {{name196 + ".bak", Standing::file}},
     ".~vn<hex>.bak"},
    // Leftovers never make a save fail: past the numbered names, a short one.
    {"TwentyLeftCopiesStand", "note.md", leftCopies(20), ".~vn<hex>.bak"},
    {"HundredLeftCopiesStand", "note.md", leftCopies(100), ".~vn<hex>.bak"},
    {"NineteenLeftCopiesStand", "note.md", leftCopies(19), "note.md.20.bak"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeptCopyName, ::testing::ValuesIn(keptCopyNameCases),
                         LabelName());

} // namespace
} // namespace store_test
