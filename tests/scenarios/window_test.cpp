// The window's contents: menus, fonts, layout, focus, the editing commands.
#include "scenario.h"

#include "shell/command_table.h"

namespace scenario {
namespace {

using Window = Scenario;

using MenuItems = std::vector<std::pair<std::string, UINT>>;

// The menu bar as the program promises it to users and to programs that send
// its commands: each popup's title, then each item's text (its shortcut after
// the tab) and command id, a separator as {"", 0}. The ids and texts are
// stated here once, apart from the program's table (shell/command_table.h),
// so that a changed id or text fails; a new command adds its row.
const std::pair<std::string, MenuItems> promisedMenuBar[] = {
    {"&File",
     {{"&New\tCtrl+N", 101},
      {"New &Note in Folder", 106},
      {"", 0},
      {"&Open...\tCtrl+O", 102},
      {"&Save\tCtrl+S", 103},
      {"Save &As...", 104},
      {"", 0},
      {"&Delete Current Note", 107},
      {"", 0},
      {"E&xit", 105}}},
    {"&Edit",
     {{"&Undo\tCtrl+Z", 201},
      {"", 0},
      {"Cu&t\tCtrl+X", 202},
      {"&Copy\tCtrl+C", 203},
      {"&Paste\tCtrl+V", 204},
      {"", 0},
      {"Select &All\tCtrl+A", 205},
      {"", 0},
      {"&Find...\tCtrl+F", 206},
      {"Find &Next\tF3", 207},
      {"Find Pre&vious\tShift+F3", 208},
      {"&Replace...\tCtrl+H", 209},
      {"&Go To...\tCtrl+G", 210},
      {"", 0},
      {"Time/&Date\tF5", 211}}},
    {"&Help", {{"&About Vintrel Notes", 301}}},
};

// Steps are queued and run in order inside runProgram, so the checks happen while the program's
// window is up. The close at the end is what lets runProgram return, here with exit code 0.
TEST_F(Window, MenuBarHasEveryCommandWithItsId) {
    user.step([&] {
        const auto bar = user.menuBar();
        // The sizes must match before the loop, which runs over the program's bar and indexes the
        // promised one with the same i: an extra popup would read past the end of that array. The
        // assertion leaves only this step, so the queued close still ends the program.
        ASSERT_EQ(bar.size(), std::size(promisedMenuBar));
        for (std::size_t i = 0; i < bar.size(); ++i) {
            EXPECT_EQ(bar[i], promisedMenuBar[i]);
        }
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(Window, ControlsUseTheirFonts) {
    user.step([&] {
        const LOGFONTW editor = user.fontOf(Focus::editor);
        const LOGFONTW list = user.fontOf(Focus::list);
        // A negative lfHeight asks for a character height rather than a cell height, so -16 is 16
        // units without the internal leading.
        EXPECT_EQ(editor.lfHeight, -16);
        EXPECT_EQ(list.lfHeight, -14);
        for (const LOGFONTW& font : {editor, list}) {
            EXPECT_EQ(font.lfWidth, 0);
            EXPECT_EQ(font.lfWeight, 400);
            EXPECT_EQ(font.lfItalic, 0);
            EXPECT_EQ(font.lfCharSet, 1);
            EXPECT_EQ(font.lfQuality, 5);
            EXPECT_EQ(font.lfPitchAndFamily, 0);
        }
        // Building a string from the fixed-size name array compares its characters up to the
        // terminator; whatever follows it in the array does not count.
        EXPECT_EQ(std::u16string(editor.lfFaceName), u"Consolas");
        EXPECT_EQ(std::u16string(list.lfFaceName), u"Segoe UI");
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

// The name becomes the end of the generated test's name, so it has to be unique among the cases
// and hold no spaces or punctuation.
struct LayoutCase {
    const char* name;
    int width;
    int height;
};

// TEST_P needs GetParam, and the steps need the Scenario fixture; inheriting both gives each size
// a fresh fixture of its own.
class Layout : public Scenario, public testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, ListKeepsItsWidthAndTheEditorTakesTheRest) {
    user.resize(GetParam().width, GetParam().height);
    user.step([&] {
        // The expected sizes come from the client area as it is after the resize, not from the
        // case's numbers, since a window's frame may take part of them. A client area starts at
        // 0,0, so its right and bottom are its width and height.
        const RECT client = user.clientRect();
        const RECT list = user.rectOf(Focus::list);
        const RECT editor = user.rectOf(Focus::editor);
        EXPECT_EQ(list.left, 0);
        EXPECT_EQ(list.right - list.left, 200);
        EXPECT_EQ(list.bottom - list.top, client.bottom);
        EXPECT_EQ(editor.left, 200);
        // The width is not clamped at zero: a client area 150 wide gives 150 - 200 = -50.
        EXPECT_EQ(editor.right - editor.left, client.right - 200); // negative when narrow
        EXPECT_EQ(editor.bottom - editor.top, client.bottom);
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Layout,
                         testing::Values(LayoutCase{"Wide", 1400, 900},
                                         LayoutCase{"Default", 900, 620},
                                         LayoutCase{"NarrowerThanTheList", 150, 300}),
                         [](const testing::TestParamInfo<LayoutCase>& testCase) {
                             return testCase.param.name;
                         });

TEST_F(Window, MinimisingLaysOutToNothingAndRestoringLaysOutAgain) {
    // Kept outside the steps because one step fills it and a later one compares with it.
    RECT before{};
    user.step([&] { before = user.rectOf(Focus::editor); });
    user.minimize();
    user.step([&] {
        const RECT editor = user.rectOf(Focus::editor);
        // A minimised window has an empty client area, so the same layout sum gives 0 - 200 = -200
        // for the width and 0 for the height.
        EXPECT_EQ(editor.right - editor.left, -200);
        EXPECT_EQ(editor.bottom - editor.top, 0);
    });
    user.restore();
    user.step([&] {
        const RECT editor = user.rectOf(Focus::editor);
        EXPECT_EQ(editor.right - editor.left, before.right - before.left);
        EXPECT_GT(editor.bottom - editor.top, 0);
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(Window, TabAndEnterGoIntoTheText) {
    useFolderWith({});
    // Nothing is clicked first: the typing lands in the editor because it has the focus from the
    // start. Tab must add a character, not move the focus to the list, and Enter is held as CR LF.
    user.type("a\tb\nc");
    user.step([&] {
        EXPECT_EQ(user.editorText(), "a\tb\r\nc");
        EXPECT_EQ(user.focus(), Focus::editor);
    });
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(Window, EditingCommandsActOnTheEditor) {
    useFolderWith({{"a.md", "hello"}});
    user.clickListItem("a.md");
    // Clicking a note leaves the focus on the list, so this shows that the command goes to the
    // editor all the same. "hello" is five characters, hence the selection from 0 to 5.
    user.press(ctrl('A')); // with the list focused
    user.step([&] { EXPECT_EQ(user.editorSelection(), (std::pair<int, int>{0, 5})); });
    user.chooseMenu("Edit", "Copy");
    user.step([&] { EXPECT_EQ(user.clipboard(), "hello"); });
    user.chooseMenu("Edit", "Cut");
    expectEditorAndCaption("", captionOf("a.md", Mark::unsaved));
    user.chooseMenu("Edit", "Paste");
    user.chooseMenu("Edit", "Paste");
    user.step([&] { EXPECT_EQ(user.editorText(), "hellohello"); });
    // Undo has a single level. This one takes back the second paste, leaving "hello"; the next
    // undoes the undo, so "hellohello" returns rather than an empty text.
    user.press(ctrl('Z'));
    user.step([&] { EXPECT_EQ(user.editorText(), "hello"); });
    user.chooseMenu("Edit", "Undo");
    user.step([&] { EXPECT_EQ(user.editorText(), "hellohello"); });
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(Window, PastingALongTextKeepsAllOfIt) {
    useFolderWith({});
    // 40000 characters is more than the 32767 an edit control takes by default, so a limit left
    // alone would cut the paste short.
    const std::string longText(40000, 'x');
    user.setClipboard(longText);
    user.clickEditor();
    user.press(ctrl('V'));
    user.step([&] {
        EXPECT_EQ(user.editorText().size(), longText.size());
        EXPECT_NE(user.editLimit(), 32767);
    });
    // One more character, 40001 in all, shows that the limit was not just raised to fit the paste.
    user.type("y");
    user.step([&] { EXPECT_EQ(user.editorText().size(), longText.size() + 1); });
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(Window, AboutShowsTheProductText) {
    // Menu items are chosen by their visible text, without the ampersand that marks the access key
    // in the promised table.
    user.chooseMenu("Help", "About Vintrel Notes");
    user.expectMessageBox("About Vintrel Notes",
                          "Vintrel Notes v2.4\n\nA simple, private note-taking app.\nYour notes "
                          "are stored locally as plain text files.\n\nMade in "
                          "Vorlund.\nhttps://vintrel-notes.example",
                          MB_ICONINFORMATION, IDOK);
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(Window, TheFocusedControlGetsTheFocusBackAfterABox) {
    useFolderWith({{"a.md", "A"}});
    user.chooseMenu("Help", "About Vintrel Notes");
    user.answerMessageBox(IDOK);
    user.type("typed ");
    user.step([&] {
        EXPECT_EQ(user.focus(), Focus::editor);
        EXPECT_EQ(user.editorText(), "typed ");
    });
    user.clickListItem("a.md");
    // No drops the typed text and lets a.md load, which leaves nothing unsaved; the close at the
    // end therefore needs no answer.
    answerSavePrompt("Untitled", IDNO);
    user.step([&] { EXPECT_EQ(user.focus(), Focus::list); });
    user.switchAwayAndBack();
    user.press(key(VK_UP)); // still reaches the list
    user.step([&] { EXPECT_EQ(user.focus(), Focus::list); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(Window, NotificationsTheProgramDoesNotHandleChangeNothing) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.step([&] {
        // WM_COMMAND carries the notification code in the high word of wParam and the control's id
        // in the low word, with the control's handle in lParam. The last message has a zero high
        // word and no handle, as a menu command does.
        sendMessage(hwndMain, WM_COMMAND, (WPARAM{LBN_SELCANCEL} << 16) | IDC_LIST,
                    reinterpret_cast<LPARAM>(hwndList));
        sendMessage(hwndMain, WM_COMMAND, (WPARAM{EN_UPDATE} << 16) | IDC_EDIT,
                    reinterpret_cast<LPARAM>(hwndEdit));
        sendMessage(hwndMain, WM_COMMAND, 999, 0); // an id that is not ours
        EXPECT_EQ(user.caption(), captionOf("a.md"));
        EXPECT_EQ(user.editorText(), "A");
    });
    user.close(); // still clean: no prompt
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(Window, FurtherTypingDoesNotRecomputeTheCaption) {
    useFolderWith({});
    user.type("a");
    // The count is taken after the first character, which has already marked the caption unsaved.
    // Comparing with it, not with a fixed number, leaves out the captions set at the start; the
    // three further characters must add none.
    int captionsAfterFirst = 0;
    user.step([&] { captionsAfterFirst = winsim::callCount("SetWindowTextW"); });
    user.type("bcd");
    user.step([&] { EXPECT_EQ(winsim::callCount("SetWindowTextW"), captionsAfterFirst); });
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

} // namespace
} // namespace scenario
