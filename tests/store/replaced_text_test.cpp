// Before a save replaces a note another program wrote: what the note holds
// now, told without holding it whole, and the other program's text kept
// whole beside it once the user agrees. On both backends.
#include "store_fixture.h"

#include "store/fs.h"
#include "store/note_on_disk.h"
#include "store/replaced_text.h"

namespace store_test {
namespace {

using ReplacedTextTest = NotesTest;

// The signature of a note on disk must equal the one signatureOf gives for the same bytes held in
// memory, however many pieces the reading takes.
TEST_F(ReplacedTextTest, ANoteIsToldByItsSizeAndContentReadAPieceAtATime) {
    std::string large;
    // The text runs past three whole pieces, so the reading has to carry its result across piece
    // boundaries and stop at the end. Numbered lines keep the pieces from being alike.
    for (int i = 0; large.size() < 3 * fsPieceSize + 17; ++i) {
        large += "line " + std::to_string(i) + "\n";
    }
    writeBytes(notes() / "a.md", large);
    const NoteOnDisk now = lookAtNoteOnDisk(notePath("a.md"));
    ASSERT_EQ(now.state, NoteOnDisk::State::holds) << now.failure.message;
    EXPECT_EQ(now.signature, signatureOf(large));
    EXPECT_EQ(lookAtNoteOnDisk(notePath("gone.md")).state, NoteOnDisk::State::missing);
    // A folder is there but has no bytes to read, so it must be told apart from a missing note,
    // and the failure must name the read as its step.
    const NoteOnDisk folder = lookAtNoteOnDisk(notesDir);
    EXPECT_EQ(folder.state, NoteOnDisk::State::unreadable);
    EXPECT_EQ(folder.failure.step, FsStep::read);
}

TEST_F(ReplacedTextTest, ASaveReplacesOnlyWhatWasReadOrNothing) {
    const NoteSignature read = signatureOf("A");
    NoteOnDisk holds;
    holds.state = NoteOnDisk::State::holds;
    holds.signature = read;
    NoteOnDisk missing;
    missing.state = NoteOnDisk::State::missing;
    // No state is set here: a NoteOnDisk as constructed must already refuse the save.
    NoteOnDisk unreadable;
    NoteOnDisk other = holds;
    other.signature = signatureOf("B");
    EXPECT_TRUE(replacesOnlyWhatWasRead(holds, read));
    EXPECT_TRUE(replacesOnlyWhatWasRead(missing, read)) << "a note removed is written back";
    // An empty signature means the note was never read. With nothing on disk there is no text to
    // lose, so the save may go on; with a note there, as two checks below, it may not.
    EXPECT_TRUE(replacesOnlyWhatWasRead(missing, NoteSignature{}));
    EXPECT_FALSE(replacesOnlyWhatWasRead(other, read));
    EXPECT_FALSE(replacesOnlyWhatWasRead(holds, NoteSignature{})) << "never read: someone's text";
    EXPECT_FALSE(replacesOnlyWhatWasRead(unreadable, read));
}

TEST_F(ReplacedTextTest, TheirTextIsKeptWholeBesideUnderThePlannedName) {
    writeBytes(notes() / "a.md", "theirs");
    // A copy of another note must not affect the name planned for this one.
    writeBytes(notes() / "b.md.bak", "an older copy of another note");
    const std::string planned = plannedReplacedTextCopy(notePath("a.md"));
    EXPECT_EQ(baseName(planned), "a.md.bak");
    const KeptText kept = keepReplacedText(notePath("a.md"), planned, signatureOf("theirs"));
    ASSERT_TRUE(kept.status.ok) << kept.status.message;
    EXPECT_EQ(kept.path, planned);
    EXPECT_EQ(readBytes(notes() / "a.md.bak"), "theirs");
    EXPECT_EQ(readBytes(notes() / "a.md"), "theirs") << "the note itself is the save's";
    // Planning looks at the folder afresh: a.md.bak is taken by now, so the number goes in before
    // the ending.
    EXPECT_EQ(baseName(plannedReplacedTextCopy(notePath("a.md"))), "a.md.2.bak");
}

TEST_F(ReplacedTextTest, ANameTakenMeanwhileGivesTheNextFreeOne) {
    writeBytes(notes() / "a.md", "theirs");
    const std::string planned = plannedReplacedTextCopy(notePath("a.md"));
    // The name is taken after planning, so the plan is only a proposal: the copy must not
    // overwrite this file, and kept.path tells where the text really went.
    writeBytes(notes() / "a.md.bak", "another program's file");
    const KeptText kept = keepReplacedText(notePath("a.md"), planned, signatureOf("theirs"));
    ASSERT_TRUE(kept.status.ok) << kept.status.message;
    EXPECT_EQ(baseName(kept.path), "a.md.2.bak");
    EXPECT_EQ(readBytes(notes() / "a.md.bak"), "another program's file");
    EXPECT_EQ(readBytes(notes() / "a.md.2.bak"), "theirs");
}

TEST_F(ReplacedTextTest, ANoteChangedOrGoneSinceTheUserAgreedKeepsNothing) {
    writeBytes(notes() / "a.md", "changed again");
    const std::string planned = plannedReplacedTextCopy(notePath("a.md"));
    // The signature is that of the text the user agreed to replace. The note holds "changed
    // again", so the two differ and no copy may be left.
    const KeptText changed = keepReplacedText(notePath("a.md"), planned, signatureOf("theirs"));
    EXPECT_TRUE(changed.changedMeanwhile);
    const KeptText gone = keepReplacedText(notePath("gone.md"), planned, signatureOf("theirs"));
    EXPECT_TRUE(gone.changedMeanwhile);
    // The one name left shows that neither call made a copy, not even a partial one.
    EXPECT_EQ(namesIn(notes()), std::vector<std::string>{"a.md"});
}

#ifndef _WIN32
// A private note's text is never more open in its copy than in the note.
TEST_F(ReplacedTextTest, TheCopyHasTheNotesMode) {
    writeBytes(notes() / "a.md", "theirs");
    // Only the owner may read and write, with nothing for group or others.
    fs::permissions(notes() / "a.md", fs::perms::owner_read | fs::perms::owner_write);
    const KeptText kept = keepReplacedText(
        notePath("a.md"), plannedReplacedTextCopy(notePath("a.md")), signatureOf("theirs"));
    ASSERT_TRUE(kept.status.ok) << kept.status.message;
    // The whole set is compared, so one extra bit for group or others fails the test.
    EXPECT_EQ(fs::status(notes() / "a.md.bak").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}
#endif

} // namespace
} // namespace store_test
