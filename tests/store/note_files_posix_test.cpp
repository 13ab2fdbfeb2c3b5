// What only the POSIX stand-in can set up: a full disk (a small tmpfs mounted
// as root), folder permissions, links and mode bits.
#include "store_fixture.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/notes_folder.h"
#include "text/paths.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace store_test {
namespace {

using PosixNoteFilesTest = NotesTest;

// Gives the permission bits alone: the mask drops the file type, so a regular file's 0100644 comes
// back as 0644 and compares with a plain mode. stat follows links; when it fails, the test is
// marked failed but goes on with 0 from the zeroed struct.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST_F(PosixNoteFilesTest, SaveOnAFullDiskKeepsTheOldNoteWholeAndLeavesNoTempFile) {
    SmallDisk disk(root / "small");
    if (!disk.mounted) {
        GTEST_SKIP() << "mounting a small tmpfs was refused: " << disk.refusal;
    }
    notesDir = pathText(disk.mountPoint);
    const std::string old = "the old note\nwith two lines\n";
    ASSERT_TRUE(writeNote(notePath("note.md"), old).ok);

    // These 256 KiB have to exceed what the small disk has left, while the old note of a few bytes
    // fitted; a roomier disk would let this save succeed.
    const WriteOutcome outcome = writeNote(notePath("note.md"), std::string(256 * 1024, 'n'));

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failureText, "Could not save file:\nwrite " + notePath("note.md") +
                                       ": There is not enough space on the disk.");
    EXPECT_EQ(readBytes(disk.mountPoint / "note.md"), old);
    EXPECT_EQ(namesIn(disk.mountPoint), (std::vector<std::string>{"note.md"}));
}

TEST_F(PosixNoteFilesTest, SeedingOnAFullDiskLeavesNoHalfWrittenNote) {
    SmallDisk disk(root / "small");
    if (!disk.mounted) {
        GTEST_SKIP() << "mounting a small tmpfs was refused: " << disk.refusal;
    }
    fs::create_directories(disk.mountPoint / "notes");
    {
        // The inner block closes the filler before seeding starts. Flushing after each 4096 bytes
        // makes a full disk show in good(), which ends the loop early; 64 blocks, 256 KiB, are the
        // most it writes.
        std::ofstream filler(disk.mountPoint / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 64 && filler.good(); ++i) {
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
            filler.flush();
        }
    }
    notesDir = pathText(disk.mountPoint / "notes");
    createWelcomeNote();
    EXPECT_TRUE(namesIn(disk.mountPoint / "notes").empty());
}

// A file longer than the size it had when opened is read on to its end:
// /proc files report no size at all.
TEST(PosixFileReading, FileLongerThanItsSizeIsReadToItsEnd) {
    std::ifstream in("/proc/version", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // Without this, two empty strings would compare equal and the test would prove nothing.
    ASSERT_FALSE(expected.empty());
    const FsContent content = fsReadFile("/proc/version");
    ASSERT_TRUE(content.status.ok);
    EXPECT_EQ(content.bytes, expected);
}

TEST_F(PosixNoteFilesTest, SaveThroughALinkKeepsTheLinkAndWritesItsTarget) {
    fs::create_directories(root / "elsewhere");
    writeBytes(root / "elsewhere" / "real.md", "before\n");
    fs::create_symlink(root / "elsewhere" / "real.md", notes() / "absolute.md");
    // A relative target counts from the folder holding the link, not from the working directory,
    // so the save has to resolve it from notes().
    fs::create_symlink("../elsewhere/real.md", notes() / "relative.md");

    for (const char* link : {"absolute.md", "relative.md"}) {
        SCOPED_TRACE(link);
        const std::string text = std::string("through ") + link + "\r\n";
        ASSERT_TRUE(writeNote(notePath(link), text).ok);
        EXPECT_TRUE(fs::is_symlink(notes() / link));
        EXPECT_EQ(readBytes(root / "elsewhere" / "real.md"), std::string("through ") + link + "\n");
        // The target's folder is looked at too, since a temporary file could be left beside the
        // target rather than beside the link.
        EXPECT_EQ(namesIn(root / "elsewhere"), (std::vector<std::string>{"real.md"}));
    }
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"absolute.md", "relative.md"}));
}

TEST_F(PosixNoteFilesTest, SaveThroughADanglingLinkFailsAndKeepsTheLink) {
    // A save creates a missing plain note, but a link whose target is missing fails at the open
    // step, and the link is not replaced by a file.
    fs::create_symlink(root / "gone.md", notes() / "dangling.md");
    const WriteOutcome outcome = writeNote(notePath("dangling.md"), "text");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failureText, "Could not save file:\nopen " + notePath("dangling.md") +
                                       ": The system cannot find the file specified.");
    EXPECT_TRUE(fs::is_symlink(notes() / "dangling.md"));
}

TEST_F(PosixNoteFilesTest, SaveKeepsTheModeBitsOfAnExistingNote) {
    // 0644, the mode of a new note, is not among these, so a replacement file left with that mode
    // would be caught. The owner's write bit is in each of them, as a save refuses a read-only
    // note.
    for (const mode_t mode : {0600, 0640, 0604, 0664, 0755, 0200}) {
        SCOPED_TRACE(mode);
        writeBytes(notes() / "note.md", "old");
        ASSERT_EQ(chmod((notes() / "note.md").c_str(), mode), 0);
        ASSERT_TRUE(writeNote(notePath("note.md"), "new").ok);
        EXPECT_EQ(modeOf(notes() / "note.md"), mode);
        EXPECT_EQ(readBytes(notes() / "note.md"), "new");
    }
}

TEST_F(PosixNoteFilesTest, NewNotesAreWritableByTheirOwner) {
    // Under this mask a file created with 0644 would end up as 0600, so the 0644 expected below
    // cannot come from the creation mode alone. The mask belongs to the whole process, so it is
    // put back before the modes are checked.
    const mode_t previous = umask(077);
    ASSERT_TRUE(writeNote(notePath("saved.md"), "text").ok);
    const std::optional<std::string> untitled = createUntitledNote("Untitled.md");
    umask(previous);
    EXPECT_EQ(modeOf(notes() / "saved.md"), 0644u);
    ASSERT_EQ(untitled, std::optional<std::string>("Untitled.md"));
    EXPECT_EQ(modeOf(notes() / "Untitled.md"), 0644u);
}

// Deleting clears the read-only mark first; when the removal is then refused
// (the folder forbids it), the note keeps its mark.
TEST_F(PosixNoteFilesTest, RefusedDeleteLeavesTheNoteReadOnlyAndSaysWhy) {
    writeBytes(notes() / "locked.md", "stays");
    ASSERT_TRUE(fsSetReadOnly(notePath("locked.md"), true).ok);
    // Removing a file needs write permission on its folder, not on the file, so this is what makes
    // the deletion fail even with the mark cleared.
    fs::permissions(notes(), fs::perms::owner_write, fs::perm_options::remove);

    const DeleteOutcome deleted = deleteNote(notePath("locked.md"));

    fs::permissions(notes(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(deleted.ok);
    EXPECT_EQ(deleted.failureText,
              "Could not delete file:\nremove " + notePath("locked.md") + ": Access is denied.");
    EXPECT_EQ(readBytes(notes() / "locked.md"), "stays");
    EXPECT_TRUE(fsGetReadOnly(notePath("locked.md")).readOnly);
    EXPECT_EQ(modeOf(notes() / "locked.md") & S_IWUSR, 0u);
}

// A folder that refuses new files refuses the temporary file; a note the
// user may write is then written where it stands, longer or shorter than
// before, keeping its mode. A new note there, or a read-only one, still fails.
struct InPlaceCase {
    const char* label;
    const char* before; // nullptr: no note yet
    // Set on the file only when before is given; the 0 of the NewNote row is never used.
    mode_t mode;
    const char* text;
    const char* failure; // nullptr when the save succeeds
};

class SaveInAFolderThatForbidsNewFiles : public PosixNoteFilesTest,
                                         public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(SaveInAFolderThatForbidsNewFiles, WritesAWritableNoteInPlaceAndRefusesTheRest) {
    const InPlaceCase& c = GetParam();
    if (c.before != nullptr) {
        writeBytes(notes() / "note.md", c.before);
        ASSERT_EQ(chmod((notes() / "note.md").c_str(), c.mode), 0);
    }
    fs::permissions(notes(), fs::perms::owner_write, fs::perm_options::remove);
    const WriteOutcome outcome = writeNote(notePath("note.md"), c.text);
    fs::permissions(notes(), fs::perms::owner_write, fs::perm_options::add);
    if (c.failure == nullptr) {
        EXPECT_TRUE(outcome.ok) << outcome.failureText;
        EXPECT_EQ(readBytes(notes() / "note.md"), c.text);
        EXPECT_EQ(modeOf(notes() / "note.md"), c.mode);
    } else {
        EXPECT_EQ(outcome.failureText,
                  "Could not save file:\nopen " + notePath("note.md") + ": " + c.failure);
        if (c.before != nullptr) {
            EXPECT_EQ(readBytes(notes() / "note.md"), c.before);
        }
    }
    // Success and failure alike leave at most the note itself: no temporary file and, for NewNote,
    // no empty note.
    const std::vector<std::string> left =
        c.before != nullptr ? std::vector<std::string>{"note.md"} : std::vector<std::string>{};
    EXPECT_EQ(namesIn(notes()), left);
}

// Shorter goes from 25 bytes to 3, so writing in place without cutting the file would leave 22 old
// bytes behind; Emptied is the same with nothing to write. ReadOnlyNote fails because writing in
// place still obeys the file's own mode.
const InPlaceCase inPlaceCases[] = {
    {"Longer", "old", 0640, "a longer new text", nullptr},
    {"Shorter", "an old text that was long", 0600, "new", nullptr},
    {"Emptied", "old", 0644, "", nullptr},
    {"NewNote", nullptr, 0, "new", "Access is denied."},
    {"ReadOnlyNote", "old", 0444, "new", "Access is denied."},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveInAFolderThatForbidsNewFiles, ::testing::ValuesIn(inPlaceCases),
                         LabelName());

// Probes that fail for another reason than a free name end the search.
TEST_F(PosixNoteFilesTest, UntitledSearchGivesUpWhenTheFolderCannotBeProbed) {
    // A link to itself cannot be resolved, and 300 characters exceed the 255 bytes Linux file
    // systems usually allow for one name. Both probes fail with something other than "not found",
    // so no name is given, whereas a merely missing folder still yields the plain name.
    fs::create_symlink("loop", root / "loop");
    const std::string overlong(300, 'n');
    for (const std::string& folder : {storePath("loop"), storePath(overlong)}) {
        SCOPED_TRACE(folder.substr(0, 80));
        notesDir = folder;
        EXPECT_EQ(nextUntitledName(), std::nullopt);
    }
}

} // namespace
} // namespace store_test
