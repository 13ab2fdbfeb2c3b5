// Putting a torn note's old text back from its kept copy, on both backends:
// the note gets the copy's bytes where it stands and the copy goes; a note
// that cannot take them, or is gone, leaves the copy whole.
#include "store_fixture.h"

#include "store/torn_notes.h"

namespace store_test::torn_cases {
namespace {

using TornNoteTest = NotesTest;

constexpr const char* oldText = "the whole old text\r\nof two lines\r\n";

TEST_F(TornNoteTest, TheOldTextGoesBackWhereTheNoteStandsAndTheCopyGoes) {
    writeBytes(notes() / "plan.md", "new text, half wri");
    writeBytes(notes() / "plan.md.bak", oldText);
    fs::create_hard_link(notes() / "plan.md", notes() / "second.md");
    EXPECT_TRUE(putBackKeptCopy(notePath("plan.md"), notePath("plan.md.bak")).ok);
    EXPECT_EQ(readBytes(notes() / "plan.md"), oldText);
    EXPECT_EQ(readBytes(notes() / "second.md"), oldText) << "one file with its second name";
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"plan.md", "second.md"}));
}

TEST_F(TornNoteTest, ANoteThatIsGoneOrACopyThatIsGoneChangesNothing) {
    writeBytes(notes() / "plan.md.bak", oldText);
    const FsStatus noNote = putBackKeptCopy(notePath("plan.md"), notePath("plan.md.bak"));
    EXPECT_FALSE(noNote.ok);
    EXPECT_EQ(noNote.code, errorFileNotFound);
    EXPECT_FALSE(fs::exists(notes() / "plan.md")) << "not made again";
    EXPECT_EQ(readBytes(notes() / "plan.md.bak"), oldText);

    writeBytes(notes() / "other.md", "torn");
    const FsStatus noCopy = putBackKeptCopy(notePath("other.md"), notePath("other.md.bak"));
    EXPECT_FALSE(noCopy.ok);
    EXPECT_EQ(readBytes(notes() / "other.md"), "torn");
}

} // namespace
} // namespace store_test::torn_cases
