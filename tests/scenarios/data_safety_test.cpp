// Where the user's text is at stake and the file or the platform is not what
// it should be: bytes that are not UTF-8, an editor that refuses a text, a
// text that cannot be fetched, chosen paths too long for the dialogs, and a
// main window that cannot be made.
#include "scenario.h"

#include "editing/document.h"

#include "winsim/faults.h"

#include <fstream>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// 0xE9 would start a three-byte sequence, but no byte follows it. sequenceLength returns 0 for it,
// and the conversion puts one U+FFFD in its place.
const std::string cafe1252 = "caf\xE9";
// EF BF BD is U+FFFD in UTF-8, so saving the converted text turns the single byte E9 into these
// three and the original byte is gone.
const std::string cafeWithReplacement = "caf\xEF\xBF\xBD";
constexpr UINT questionFlags = MB_YESNO | MB_ICONWARNING;
// Ends the message both when the editor refuses a text and when its text cannot be fetched.
const std::string noMemory = "Not enough memory resources are available to process this command.";

using InvalidUtf8 = Scenario;

// Three saves in a row: the first is declined, the second agreed to, and the third writes without
// asking, which is why the count of boxes stays at two.
TEST_F(InvalidUtf8, CtrlSAsksFirstNoLeavesTheBytesAndYesIsAskedOnce) {
    useFolderWith({{"cafe.md", cafe1252}});
    user.clickListItem("cafe.md");
    // The replacement made while loading does not count as an edit, so the caption has no mark.
    expectEditorAndCaption("caf\uFFFD", captionOf("cafe.md"));
    user.press(ctrl('S'));
    user.expectMessageBox(appName, notUtf8Question("cafe.md"), questionFlags, IDNO);
    user.step([&] {
        EXPECT_EQ(readNoteBytes("cafe.md"), cafe1252);
        EXPECT_EQ(user.caption(), captionOf("cafe.md"));
    });
    user.press(ctrl('S'));
    user.expectMessageBox(appName, notUtf8Question("cafe.md"), questionFlags, IDYES);
    user.step([&] { EXPECT_EQ(readNoteBytes("cafe.md"), cafeWithReplacement); });
    user.clickEditor();
    user.type("new ");
    user.press(ctrl('S')); // the user agreed once: no second question
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(user.messageBoxes().size(), 2u);
    EXPECT_EQ(readNoteBytes("cafe.md"), "new " + cafeWithReplacement);
}

// No counts as a cancelled save: whatever asked for the save stops, and the
// text, its mark and the file stay as they were.
struct DeclinedCase {
    const char* name;
    // Takes the user as an argument because the table of cases is built outside the fixture, where
    // no user is at hand.
    std::function<void(winsim::User&)> askForSave;
};

class InvalidUtf8Declined : public Scenario, public testing::WithParamInterface<DeclinedCase> {};

// Two boxes follow each other: the save prompt, answered Yes, and then the question about the
// bytes, answered No. The second answer has to undo the effect of the first, so the last close
// finds the text unsaved and asks again.
TEST_P(InvalidUtf8Declined, StopsTheFlowThatAskedForTheSave) {
    useFolderWith({{"cafe.md", cafe1252}, {"other.md", "O"}});
    user.clickListItem("cafe.md");
    user.clickEditor();
    user.type("x");
    GetParam().askForSave(user);
    answerSavePrompt("cafe.md", IDYES);
    user.expectMessageBox(appName, notUtf8Question("cafe.md"), questionFlags, IDNO);
    expectEditorAndCaption("xcaf\uFFFD", captionOf("cafe.md", Mark::unsaved));
    user.step([&] {
        // Matters most to the close case, where a declined save must leave the window standing.
        EXPECT_TRUE(user.mainWindowExists());
        EXPECT_EQ(readNoteBytes("cafe.md"), cafe1252);
    });
    user.close();
    answerSavePrompt("cafe.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    // The open case would show a file dialog if it went on after the declined save.
    EXPECT_TRUE(user.fileDialogs().empty());
    EXPECT_EQ(readNoteBytes("cafe.md"), cafe1252);
}

// Five ways to leave the current text, all of which run into the same save prompt.
INSTANTIATE_TEST_SUITE_P(
    Flows, InvalidUtf8Declined,
    testing::Values(
        DeclinedCase{"close", [](winsim::User& u) { u.close(); }},
        DeclinedCase{"listChoice", [](winsim::User& u) { u.clickListItem("other.md"); }},
        DeclinedCase{"newText", [](winsim::User& u) { u.press(ctrl('N')); }},
        DeclinedCase{"open", [](winsim::User& u) { u.press(ctrl('O')); }},
        DeclinedCase{"newNote",
                     [](winsim::User& u) { u.chooseMenu("File", "New Note in Folder"); }}),
    [](const testing::TestParamInfo<DeclinedCase>& testCase) { return testCase.param.name; });

// Save As to another name leaves the bytes of cafe.md alone, so no question comes up. The two
// files differ at the end: the original keeps E9, the copy holds the replacement character.
TEST_F(InvalidUtf8, SaveAsElsewhereWritesWithoutAskingAndLeavesTheOriginal) {
    useFolderWith({{"cafe.md", cafe1252}});
    user.clickListItem("cafe.md");
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog("copy");
    expectEditorAndCaption("caf\uFFFD", captionOf("copy.md"));
    user.press(ctrl('S')); // the document is the new, clean file now
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(readNoteBytes("cafe.md"), cafe1252);
    EXPECT_EQ(readNoteBytes("copy.md"), cafeWithReplacement);
}

TEST_F(InvalidUtf8, SaveAsOntoTheSameFileAsksAndNoWritesNothing) {
    useFolderWith({{"cafe.md", cafe1252}});
    user.clickListItem("cafe.md");
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog("CAFE.md"); // Windows matches names ignoring case
    user.expectMessageBox(appName, notUtf8Question("CAFE.md"), questionFlags, IDNO);
    // The text was never edited, so the close brings no save prompt after the declined question.
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("cafe.md"), cafe1252);
}

// A No cancels the save as a cancelled dialog would: the caption, the mark
// and the file the next Ctrl+S writes are what they were before Save As.
TEST_F(InvalidUtf8, SaveAsOntoTheLoadedNoteDeclinedLeavesTheDocumentAsItWas) {
    useFolderWith({{"cafe.md", cafe1252}});
    user.clickListItem("cafe.md");
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog("copy"); // elsewhere: written without asking
    user.clickEditor();
    user.type("x");
    user.chooseMenu("File", "Save As...");
    // With its extension added this names cafe.md, whose bytes are not UTF-8, although the open
    // document is copy.md by now. The question therefore has to depend on the file about to be
    // overwritten and not only on the current one.
    user.answerSaveDialog("cafe");
    user.expectMessageBox(appName, notUtf8Question("cafe.md"), questionFlags, IDNO);
    expectEditorAndCaption("xcaf\uFFFD", captionOf("copy.md", Mark::unsaved));
    // The caption shows just the base name, so the full path that the next save writes to is
    // checked in the program's own variable.
    user.step([&] { EXPECT_EQ(::currentFile, notesDirText() + "\\copy.md"); });
    user.press(ctrl('S'));
    expectEditorAndCaption("xcaf\uFFFD", captionOf("copy.md"));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    // The one box is the declined question; the Ctrl+S onto copy.md added none.
    EXPECT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(readNoteBytes("cafe.md"), cafe1252);
    EXPECT_EQ(readNoteBytes("copy.md"), "x" + cafeWithReplacement);
}

// C3 A9 is a complete two-byte sequence and comes through the conversion unchanged. Had the state
// left by cafe.md outlived the second load, the save would bring up a message box.
TEST_F(InvalidUtf8, ANoteLoadedAfterwardsThatIsUtf8NeverAsks) {
    useFolderWith({{"cafe.md", cafe1252}, {"clean.md", "caf\xC3\xA9"}});
    user.clickListItem("cafe.md");
    user.clickListItem("clean.md");
    user.clickEditor();
    user.type("x");
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(readNoteBytes("clean.md"), "xcaf\xC3\xA9");
}

using EditorTrouble = Scenario;

// Were the document still the note's, the next Ctrl+S would write the empty
// editor over it.
TEST_F(EditorTrouble, ANoteTheEditorRefusesLeavesItUntitledAndTheNoteUntouched) {
    // Twice the capacity of 50 set below, so the editor refuses this text while the single A fits.
    const std::string big(100, 'b');
    useFolderWith({{"a.md", "A"}, {"big.md", big}});
    user.clickListItem("a.md");
    user.step([] { winsim::faults().editTextCapacity = 50; });
    user.clickListItem("big.md");
    user.expectMessageBox(appName,
                          "Could not open file:\nread " + notesDirText() + "\\big.md: " + noMemory,
                          MB_ICONWARNING, IDOK);
    expectEditorAndCaption("", untitledCaption());
    user.press(ctrl('S')); // untitled: Save As asks for a name
    user.cancelFileDialog();
    user.close();
    EXPECT_EQ(runProgram(), 0);
    // The file still holds all 100 bytes: the Ctrl+S went to a dialog and not to the path of the
    // refused note.
    EXPECT_EQ(readNoteBytes("big.md"), big);
    // An assertion and not an expectation, because the next line reads the first record and needs
    // it to exist.
    ASSERT_EQ(user.fileDialogs().size(), 1u);
    EXPECT_TRUE(user.fileDialogs()[0].save);
}

// A failed fetch must not be taken for an empty text, which would overwrite the note with nothing.
// The file keeps its "A" and the caption its mark until a later save succeeds.
TEST_F(EditorTrouble, ATextThatCannotBeFetchedIsNotWrittenAndKeepsItsMark) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("more ");
    user.step([] { winsim::faults().windowTextUnreadable = true; });
    user.press(ctrl('S'));
    user.expectMessageBox(appName,
                          "Could not save file:\nwrite " + notesDirText() + "\\a.md: " + noMemory,
                          MB_ICONWARNING, IDOK);
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("a.md", Mark::unsaved));
        EXPECT_EQ(readNoteBytes("a.md"), "A");
        // Lifted in the same step as the checks, so that the second Ctrl+S can fetch the text and
        // write it.
        winsim::faults().windowTextUnreadable = false;
    });
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "more A");
}

using LongPaths = Scenario;

// Deeper than the 260 units the dialogs were once given.
TEST_F(LongPaths, AFileInADeepFolderOpensAndSavesThroughTheDialogs) {
    useFolderWith({});
    // The same folder is kept twice: deep for std::filesystem, and deepText with backslashes, as
    // the user types it into the dialogs.
    fs::path deep = profile();
    std::string deepText = profile().string();
    // Each level adds a separator and 90 letters, so four levels add 364 units. That alone passes
    // the 360 asserted below, however short the profile's path is.
    for (int level = 0; level < 4; ++level) {
        deep /= std::string(90, static_cast<char>('p' + level));
        deepText += "\\" + std::string(90, static_cast<char>('p' + level));
    }
    fs::create_directories(deep);
    std::ofstream(deep / "x.md", std::ios::binary) << "deep";
    ASSERT_GT(deepText.size(), 360u);
    user.press(ctrl('O'));
    user.answerOpenDialog(deepText + "\\x.md");
    expectEditorAndCaption("deep", captionOf("x.md"));
    user.clickEditor();
    user.type("more ");
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog(deepText + "\\y.md");
    expectEditorAndCaption("more deep", captionOf("y.md"));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(readBytes(deep / "y.md"), "more deep");
}

// The same fault is met from both dialogs, first while opening and then while saving. In both
// cases the document stays as it was before the dialog.
TEST_F(LongPaths, APathTooLongForTheDialogIsToldAndChangesNothing) {
    useFolderWith({{"a.md", "A"}});
    const std::string tooLong = "The filename or extension is too long.";
    user.clickListItem("a.md");
    user.step([] { winsim::faults().chosenPathsTooLong = true; });
    user.press(ctrl('O'));
    user.answerOpenDialog("a.md");
    user.expectMessageBox(appName, "Could not open file:\n" + tooLong, MB_ICONWARNING, IDOK);
    expectEditorAndCaption("A", captionOf("a.md"));
    // The note is unchanged, so a new text starts without a prompt.
    user.press(ctrl('N'));
    user.clickEditor();
    user.type("x");
    // The close asked for the save, which could not happen: the close stops.
    user.close();
    answerSavePrompt("Untitled", IDYES);
    user.answerSaveDialog("b.md");
    user.expectMessageBox(appName, "Could not save file:\n" + tooLong, MB_ICONWARNING, IDOK);
    expectEditorAndCaption("x", untitledCaption(Mark::unsaved));
    // The failed save left the mark in place, so this second close has to ask again and is
    // answered No.
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "A");
    // The chosen name never reached a write, so no file may have appeared under it.
    EXPECT_FALSE(fs::exists(notes() / "b.md"));
}

using StartFailure = Scenario;

TEST_F(StartFailure, AMainWindowThatCannotBeMadeEndsTheProgramWithAFailure) {
    // Set at once and not in a step, because the fault must be in place before the program makes
    // its window.
    winsim::faults().topLevelWindowsRefused = true;
    EXPECT_NE(runProgram(), 0);
    EXPECT_FALSE(user.mainWindowExists());
    // Shows that the program leaves before it enters its message loop, which would have no window
    // to end it.
    EXPECT_EQ(winsim::callCount("GetMessageW"), 0);
}

// Fills in the procedure that a window class needs; the test creates no window with it.
LRESULT otherProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(StartFailure, AWindowClassThatCannotBeRegisteredEndsTheProgramWithAFailure) {
    // Registered already for the same module, so the program's registration fails.
    WNDCLASSEXW taken{};
    taken.cbSize = sizeof taken;
    taken.lpfnWndProc = otherProcedure;
    taken.hInstance = win::GetModuleHandleW(nullptr);
    // Has to be the very name the program registers, since another name would not clash with it.
    taken.lpszClassName = u"VintrelNotesWindow";
    // If this registration failed, the program's own would succeed and the checks below would say
    // nothing about the failure.
    ASSERT_NE(win::RegisterClassExW(&taken), 0);
    EXPECT_NE(runProgram(), 0);
    // The failed registration already ends the program, so it does not get as far as asking for a
    // window.
    EXPECT_EQ(winsim::callCount("CreateWindowExW"), 0);
    EXPECT_EQ(winsim::callCount("GetMessageW"), 0);
}

} // namespace
} // namespace scenario
