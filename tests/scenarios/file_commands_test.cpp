// Save As, Open, New, New Note in Folder and Delete.
#include "scenario.h"

#include <fstream>

namespace scenario {
namespace {

using FileCommands = Scenario;

using namespace std::string_literals;

// The whole filter block as the dialog reads it, up to its closing double zero.
const std::u16string saveFilter =
    u"Markdown (*.md)\0*.md\0Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0\0"s;
// The s suffix keeps the literal's full length; a string made from a bare literal would end at the
// first zero, after the first description.
const std::u16string openFilter = u"Text Files (*.md;*.txt)\0*.md;*.txt\0All Files (*.*)\0*.*\0\0"s;

// The dialog's settings are recorded when it is shown and compared after the program has ended.
// The typed "plan" has no extension, so the "md" in defExt makes it plan.md.
TEST_F(FileCommands, SaveAsProposesTheNameAndAddsTheDefaultExtension) {
    user.clickListItem("Welcome.md");
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog("plan");
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("plan.md"));
        // plan.md comes last because small letters sort behind capitals in this list.
        EXPECT_EQ(user.listItems(),
                  (std::vector<std::string>{"Ideas.md", "Welcome.md", "plan.md"}));
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);

    ASSERT_EQ(user.fileDialogs().size(), 1u);
    const winsim::FileDialogRecord& dialog = user.fileDialogs()[0];
    EXPECT_TRUE(dialog.save);
    // The size of OPENFILENAMEW in a 64-bit program.
    EXPECT_EQ(dialog.structSize, 152u);
    EXPECT_EQ(dialog.filter, saveFilter);
    EXPECT_EQ(dialog.filterIndex, 0u);
    EXPECT_EQ(dialog.initialFile, "Welcome.md");
    // Far more room than the usual 260 units, so that paths in deep folders fit.
    EXPECT_EQ(dialog.maxFile, 32768u);
    EXPECT_EQ(dialog.initialDir, notesDirText());
    EXPECT_TRUE(dialog.titleIsNull);
    EXPECT_EQ(dialog.flags, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    EXPECT_EQ(dialog.defExt, "md");
    EXPECT_EQ(dialog.result, notesDirText() + "\\plan.md");
    // LF line ends, the seed's CR LF gone.
    EXPECT_EQ(readNoteBytes("plan.md").substr(0, 28), "# Welcome to Vintrel Notes\n\n");
}

TEST_F(FileCommands, SaveAsOfAnUntitledTextStartsWithAnEmptyName) {
    useFolderWith({});
    // Typed without a click first, so the editor must have the focus when the program starts.
    user.type("new text");
    user.chooseMenu("File", "Save As...");
    user.cancelFileDialog();
    user.step([&] { EXPECT_EQ(user.caption(), untitledCaption(Mark::unsaved)); });
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
    ASSERT_EQ(user.fileDialogs().size(), 1u);
    EXPECT_EQ(user.fileDialogs()[0].initialFile, "");
}

// The list shows the notes folder alone, so a file saved elsewhere becomes the open document
// without appearing there.
TEST_F(FileCommands, SaveAsOutsideTheNotesFolderShowsOnlyTheBaseName) {
    useFolderWith({{"a.md", "A"}});
    const std::string outside = profile().string() + "\\elsewhere.txt";
    user.clickListItem("a.md");
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog(outside);
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("elsewhere.txt"));
        EXPECT_EQ(user.listItems(), (std::vector<std::string>{"a.md"}));
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readBytes(profile() / "elsewhere.txt"), "A");
}

// The caption names the file the next Save writes, with the mark: the file
// does not hold the text.
TEST_F(FileCommands, FailedSaveAsNamesTheNewFileAndCtrlSRetriesIt) {
    useFolderWith({});
    const std::filesystem::path locked = profile() / "locked";
    std::filesystem::create_directories(locked);
    // Without write permission on the folder the dialog can still accept the path, but x.md cannot
    // be created in it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const std::string path = profile().string() + "\\locked\\x.md";
    const std::string failure = "Could not save file:\nopen " + path + ": Access is denied.";
    user.type("words");
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog(path);
    user.expectMessageBox(appName, failure, MB_ICONWARNING, IDOK);
    user.step([&] { EXPECT_EQ(user.caption(), captionOf("x.md", Mark::unsaved)); });
    user.press(ctrl('S')); // no dialog: the chosen path is kept
    user.expectMessageBox(appName, failure, MB_ICONWARNING, IDOK);
    // Once the permission is back, the third try writes to the same path. The single dialog
    // counted at the end shows that neither retry asked for a name.
    user.step([&] {
        std::filesystem::permissions(locked, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    });
    user.press(ctrl('S'));
    user.step([&] { EXPECT_EQ(user.caption(), captionOf("x.md")); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(user.fileDialogs().size(), 1u);
    EXPECT_EQ(readBytes(locked / "x.md"), "words");
}

TEST_F(FileCommands, OpenLoadsAFileFromAnywhereAndCancelKeepsTheText) {
    useFolderWith({{"a.md", "A"}});
    std::ofstream(profile() / "outside.txt", std::ios::binary) << "far\naway";
    user.clickListItem("a.md");
    user.press(ctrl('O'));
    user.cancelFileDialog();
    user.step([&] { EXPECT_EQ(user.editorText(), "A"); });
    user.press(ctrl('O'));
    // The refused name uses up no dialog: the next answer goes to the same one, which is why two
    // presses of Ctrl+O give two records.
    user.answerOpenDialog("missing.md"); // refused: the dialog stays open
    user.answerOpenDialog(profile().string() + "\\outside.txt");
    expectEditorAndCaption("far\r\naway", captionOf("outside.txt"));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    ASSERT_EQ(user.fileDialogs().size(), 2u);
    // Record 0 is the cancelled dialog, record 1 the one that opened outside.txt.
    const winsim::FileDialogRecord& dialog = user.fileDialogs()[1];
    EXPECT_FALSE(dialog.save);
    EXPECT_EQ(dialog.structSize, 152u);
    EXPECT_EQ(dialog.filter, openFilter);
    // Empty although a.md is open: Open proposes no name, while Save As proposes the current one.
    EXPECT_EQ(dialog.initialFile, "");
    EXPECT_EQ(dialog.initialDir, notesDirText());
    EXPECT_EQ(dialog.flags, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    EXPECT_EQ(dialog.defExt, "");
}

// Cancel stops before the dialog appears, so only the second Ctrl+O reaches it. The No there does
// not clear the mark by itself, and the close has to ask again.
TEST_F(FileCommands, OpenWithUnsavedTextAsksFirst) {
    useFolderWith({{"a.md", "A"}});
    user.type("draft");
    user.press(ctrl('O'));
    answerSavePrompt("Untitled", IDCANCEL);
    user.press(ctrl('O'));
    answerSavePrompt("Untitled", IDNO);
    user.cancelFileDialog(); // a cancelled dialog loads nothing, even after No
    expectEditorAndCaption("draft", untitledCaption(Mark::unsaved));
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

// One answer to the prompt and the editor text and caption that Ctrl+N leaves behind.
struct NewCase {
    const char* name;
    int answer;
    const char* expectedEditor;
    std::string expectedCaption;
};

class NewWithUnsavedText : public Scenario, public testing::WithParamInterface<NewCase> {};

TEST_P(NewWithUnsavedText, AnswerDecides) {
    const NewCase& c = GetParam();
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.clickEditor();
    // No End key is pressed before this, so the plus lands in front of the A and Cancel leaves
    // "+A".
    user.type("+");
    user.press(ctrl('N'));
    answerSavePrompt("a.md", c.answer);
    expectEditorAndCaption(c.expectedEditor, c.expectedCaption);
    closeAfterPrompt("a.md", c.answer);
    EXPECT_EQ(runProgram(), 0);
}

// No and Yes both end in an empty untitled text; only Cancel keeps the note and its mark.
INSTANTIATE_TEST_SUITE_P(
    Answers, NewWithUnsavedText,
    testing::Values(NewCase{"Cancel", IDCANCEL, "+A", captionOf("a.md", Mark::unsaved)},
                    NewCase{"No", IDNO, "", untitledCaption()},
                    NewCase{"Yes", IDYES, "", untitledCaption()}),
    [](const testing::TestParamInfo<NewCase>& testCase) { return testCase.param.name; });

TEST_F(FileCommands, NewKeepsTheListSelection) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.press(ctrl('N'));
    user.step([&] {
        // The list still points at a.md while the document is untitled, so the selection does not
        // tell which note is open.
        EXPECT_EQ(user.listSelection(), 0);
        EXPECT_EQ(user.caption(), untitledCaption());
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

// Untitled.md is taken, so the counting starts at 1, and the existing file must keep its "u". The
// new note is in the list at once, before anything is typed or saved.
TEST_F(FileCommands, NewNoteInFolderTakesTheFirstFreeUntitledName) {
    useFolderWith({{"Untitled.md", "u"}});
    user.chooseMenu("File", "New Note in Folder");
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("Untitled 1.md"));
        // A space sorts before a full stop, which puts "Untitled 1.md" first.
        EXPECT_EQ(user.listItems(), (std::vector<std::string>{"Untitled 1.md", "Untitled.md"}));
        EXPECT_EQ(user.listSelection(), -1);
        EXPECT_EQ(user.editorText(), "");
    });
    // No click comes before this, so the command must leave the focus in the editor.
    user.type("first words");
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("Untitled 1.md"), "first words");
    EXPECT_EQ(readNoteBytes("Untitled.md"), "u");
}

TEST_F(FileCommands, DeleteAsksAndNoKeepsEverything) {
    useFolderWith({{"a.md", "A"}});
    user.chooseMenu("File", "Delete Current Note"); // untitled: nothing happens
    user.clickListItem("a.md");
    user.chooseMenu("File", "Delete Current Note");
    user.expectMessageBox("Delete Note", "Delete \"a.md\"?\n\nThis cannot be undone.",
                          MB_YESNO | MB_ICONWARNING, IDNO);
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("a.md"));
        EXPECT_EQ(user.editorText(), "A");
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "A");
    // Delete was chosen twice but asked once, as there was no file to delete while the text was
    // untitled.
    EXPECT_EQ(user.messageBoxes().size(), 1u);
}

TEST_F(FileCommands, DeleteRemovesAReadOnlyNoteWithoutASavePrompt) {
    useFolderWith({{"a.md", "A"}, {"b.md", "B"}});
    // Windows refuses to delete a file with the read-only attribute, so the program has to clear
    // it before the removal can work.
    makeReadOnly("a.md");
    user.clickListItem("a.md");
    user.clickEditor();
    // Leaves unsaved text behind, to show that the delete question is the only one asked: text of
    // a note being deleted needs no saving.
    user.type("unsaved ");
    user.chooseMenu("File", "Delete Current Note");
    user.expectMessageBox("Delete Note", "Delete \"a.md\"?\n\nThis cannot be undone.",
                          MB_YESNO | MB_ICONWARNING, IDYES);
    user.step([&] {
        EXPECT_EQ(user.caption(), untitledCaption());
        EXPECT_EQ(user.editorText(), "");
        EXPECT_EQ(user.listItems(), (std::vector<std::string>{"b.md"}));
    });
    user.close(); // nothing unsaved any more: no prompt
    EXPECT_EQ(runProgram(), 0);
    EXPECT_FALSE(std::filesystem::exists(notes() / "a.md"));
}

TEST_F(FileCommands, AFailedDeleteSaysSoAndKeepsTheNoteOpen) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("unsaved ");
    // Removing a file needs write permission on its folder, so the folder is locked and not the
    // note. It happens after the load and the typing, which leaves the removal as the step that
    // fails.
    user.step([&] {
        std::filesystem::permissions(notes(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    });
    user.chooseMenu("File", "Delete Current Note");
    user.expectMessageBox("Delete Note", "Delete \"a.md\"?\n\nThis cannot be undone.",
                          MB_YESNO | MB_ICONWARNING, IDYES);
    user.expectMessageBox(
        appName, "Could not delete file:\nremove " + notesDirText() + "\\a.md: Access is denied.",
        MB_ICONWARNING, IDOK);
    // Editor and caption may be reset only after the file is really gone; here the unsaved words
    // would otherwise be lost although the note still exists.
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("a.md", Mark::unsaved));
        EXPECT_EQ(user.editorText(), "unsaved A");
        std::filesystem::permissions(notes(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    });
    user.close();
    // The mark outlived the failed delete, so the close asks, and the No leaves the "A" on disk.
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "A");
}

} // namespace
} // namespace scenario
