// Choosing notes in the list, and the save prompt that guards unsaved text.
#include "scenario.h"

namespace scenario {
namespace {

using ChoosingNotes = Scenario;

// The user's actions are lined up before runProgram, and what must be seen while the program runs
// is checked inside user.step. The stored file has LF ends, the editor holds CR LF, and the file
// read at the end shows that loading alone changed nothing on disk.
TEST_F(ChoosingNotes, ClickLoadsTheNoteWithCrLfAndTypingMarksTheCaption) {
    useFolderWith({{"a.md", "one\ntwo\n"}});
    user.clickListItem("a.md");
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("a.md"));
        EXPECT_EQ(user.editorText(), "one\r\ntwo\r\n");
        EXPECT_EQ(user.listSelection(), 0);
    });
    user.clickEditor();
    user.type("x");
    user.step([&] { EXPECT_EQ(user.caption(), captionOf("a.md", Mark::unsaved)); });
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "one\ntwo\n"); // No writes nothing
}

TEST_F(ChoosingNotes, CtrlSWithTheListFocusedSavesWithLfLineEnds) {
    user.clickListItem("Welcome.md");
    user.clickEditor();
    user.type("Hello\n");
    user.step([&] { EXPECT_EQ(user.caption(), captionOf("Welcome.md", Mark::unsaved)); });
    user.clickList();
    user.press(ctrl('S'));
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("Welcome.md"));
        EXPECT_EQ(user.listSelection(), -1); // the refill drops the selection
        EXPECT_TRUE(user.listRedraws());     // and leaves the list drawing again
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    const std::string saved = readNoteBytes("Welcome.md");
    EXPECT_EQ(saved.substr(0, 34), "Hello\n# Welcome to Vintrel Notes\n\n");
    EXPECT_EQ(saved.find('\r'), std::string::npos);
}

TEST_F(ChoosingNotes, ClickingAnUnchangedNoteReadsItAgainFromDisk) {
    useFolderWith({{"a.md", "first"}});
    user.clickListItem("a.md");
    // The file changes while the note is open, so only a second read from disk can bring "second"
    // into the editor.
    user.step([&] { writeNote("a.md", "second"); });
    user.clickListItem("a.md");
    user.step([&] { EXPECT_EQ(user.editorText(), "second"); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    // The text was never edited, so neither the second click nor the close had a reason to ask.
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(ChoosingNotes, DoubleClickLoadsOnTheSelectionChangeAndAgainOnTheDoubleClick) {
    useFolderWith({{"a.md", "first"}});
    user.doubleClickListItem("a.md");
    user.step([&] { EXPECT_EQ(user.editorText(), "first"); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    // Each load sets the editor text and the caption: two loads, four calls.
    EXPECT_EQ(winsim::callCount("SetWindowTextW"), 4);
}

// One answer to the save prompt and what it leaves in the editor, the caption, a.md and the list.
struct PromptCase {
    const char* name;
    int answer;
    const char* expectedEditor;
    std::string expectedCaption;
    const char* expectedA; // a.md on disk afterwards
    int expectedSelection;
};

// Runs the same click on b.md, with unsaved text in a.md, once for each answer.
class SavePromptOnSelection : public Scenario, public testing::WithParamInterface<PromptCase> {};

TEST_P(SavePromptOnSelection, AnswerDecidesWhatTheEditorHolds) {
    const PromptCase& c = GetParam();
    useFolderWith({{"a.md", "A"}, {"b.md", "B"}});
    user.clickListItem("a.md");
    user.clickEditor();
    // End puts the caret behind the A, so the text becomes "A+"; without it the plus would land in
    // front.
    user.press(key(VK_END));
    user.type("+");
    user.clickListItem("b.md");
    answerSavePrompt("a.md", c.answer);
    user.step([&] {
        EXPECT_EQ(user.editorText(), c.expectedEditor);
        EXPECT_EQ(user.caption(), c.expectedCaption);
        EXPECT_EQ(user.listSelection(), c.expectedSelection);
    });
    // The file is read before the close, so that a write made while closing cannot pass for the
    // prompt's own.
    user.step([&] { EXPECT_EQ(readNoteBytes("a.md"), c.expectedA); });
    // After Cancel the text is still unsaved and the close asks again, after No and Yes it does
    // not, so the helper needs the answer.
    closeAfterPrompt("a.md", c.answer);
    EXPECT_EQ(runProgram(), 0);
}

// Each case's name becomes part of its test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, SavePromptOnSelection,
    testing::Values(
        // Cancel keeps the old text and its mark; the clicked item stays selected.
        PromptCase{"Cancel", IDCANCEL, "A+", captionOf("a.md", Mark::unsaved), "A", 1},
        // No drops the change and loads the clicked note.
        PromptCase{"No", IDNO, "B", captionOf("b.md"), "A", 1},
        // Yes writes a.md, refills the list (dropping the selection), then loads b.md.
        PromptCase{"Yes", IDYES, "B", captionOf("b.md"), "A+", -1}),
    [](const testing::TestParamInfo<PromptCase>& testCase) { return testCase.param.name; });

TEST_F(ChoosingNotes, UntitledTextSavedDuringThePromptStillLoadsTheClickedNote) {
    useFolderWith({{"b.md", "B"}, {"c.md", "C"}});
    user.clickEditor();
    user.type("draft");
    user.clickListItem("c.md"); // position 1 before the save
    answerSavePrompt("Untitled", IDYES);
    user.answerSaveDialog("a"); // a.md lands in front of c.md
    user.step([&] {
        EXPECT_EQ(user.editorText(), "C");
        EXPECT_EQ(user.caption(), captionOf("c.md"));
        EXPECT_EQ(user.listItems(), (std::vector<std::string>{"a.md", "b.md", "c.md"}));
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "draft");
}

// Cancelling the dialog cancels the save, and with it the load of b.md. The text keeps its mark,
// so the close asks once more.
TEST_F(ChoosingNotes, CancelledSaveAsDuringThePromptKeepsTheTypedText) {
    useFolderWith({{"b.md", "B"}});
    user.clickEditor();
    user.type("draft");
    user.clickListItem("b.md");
    answerSavePrompt("Untitled", IDYES);
    user.cancelFileDialog();
    expectEditorAndCaption("draft", untitledCaption(Mark::unsaved));
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

// A read-only file can be read but not opened for writing: a.md loads, the Yes fails in the save,
// and b.md is not loaded over the text that could not be stored.
TEST_F(ChoosingNotes, FailedSaveDuringThePromptKeepsTheTextAndItsMark) {
    useFolderWith({{"a.md", "A"}, {"b.md", "B"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("changed ");
    user.step([&] { makeReadOnly("a.md"); });
    user.clickListItem("b.md");
    answerSavePrompt("a.md", IDYES);
    user.expectMessageBox(
        appName, "Could not save file:\nopen " + notesDirText() + "\\a.md: Access is denied.",
        MB_ICONWARNING, IDOK);
    expectEditorAndCaption("changed A", captionOf("a.md", Mark::unsaved));
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "A");
}

TEST_F(ChoosingNotes, ANoteThatCannotBeReadShowsWhyAndChangesNothing) {
    // The explicit length of 4 keeps the zero bytes; a string made from the bare literal would end
    // after the h.
    useFolderWith({{"a.md", "A"}, {"utf16.txt", std::string("h\0i\0", 4)}});
    user.clickListItem("a.md");
    user.clickListItem("utf16.txt");
    user.expectMessageBox(appName,
                          "Could not open file:\nread " + notesDirText() +
                              "\\utf16.txt: The file holds a zero byte and is not UTF-8 text.",
                          MB_ICONWARNING, IDOK);
    expectEditorAndCaption("A", captionOf("a.md"));
    // a.md is chosen once more while its file exists, so that the next click reads an already open
    // note whose file has gone.
    user.clickListItem("a.md");
    user.step([&] { std::filesystem::remove(notes() / "a.md"); });
    user.clickListItem("a.md");
    user.expectMessageBox(appName,
                          "Could not open file:\nopen " + notesDirText() +
                              "\\a.md: The system cannot find the file specified.",
                          MB_ICONWARNING, IDOK);
    user.step([&] { EXPECT_EQ(user.editorText(), "A"); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

} // namespace
} // namespace scenario
