// Activation and focus: where the keyboard focus is at start, while a box or
// dialog shows, and after it or another program was in front.
#include "test_program.h"
#include "winsim/user.h"

#include <gtest/gtest.h>

namespace {

using namespace testprogram;
using winsim::Focus;
using winsim::user;

// SetUp has created and shown the window before a test body starts. User actions are lined up
// first and played out while run() pumps messages, so a check on a state in between has to sit
// inside step().
class FocusAndActivation : public testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { winsim::resetDesktop(); }
};

// Low words of the WM_ACTIVATE messages the main window heard, in order. The high word tells
// whether the window is minimised and is dropped, so minimising gives the same WA_INACTIVE as
// losing the front to another window.
std::vector<WPARAM> activations() {
    std::vector<WPARAM> states;
    for (const Heard& heard : program().mainHeard) {
        if (heard.message == WM_ACTIVATE) {
            states.push_back(loWord(heard.wParam));
        }
    }
    return states;
}

// No run() is needed, since the messages of creation and showing are heard before start() returns.
TEST_F(FocusAndActivation, EditorHasTheFocusWhenTheWindowIsFirstShown) {
    // SetFocus during WM_CREATE activated the window; showing it did not again.
    EXPECT_EQ(user().focus(), Focus::editor);
    EXPECT_EQ(win::GetFocus(), program().editor);
    EXPECT_EQ(activations(), std::vector<WPARAM>{WA_ACTIVE});
}

TEST_F(FocusAndActivation, SetFocusOnAChildActivatesItsWindowFirst) {
    user().step([] {
        win::SetFocus(nullptr);
        EXPECT_EQ(user().focus(), Focus::none);
        // SetFocus answers the window that had the focus before: null here, as the focus was just
        // cleared, and the list in the next call.
        EXPECT_EQ(win::SetFocus(program().list), nullptr);
        EXPECT_EQ(user().focus(), Focus::list);
        EXPECT_EQ(win::SetFocus(program().editor), program().list);
        EXPECT_EQ(activations(), std::vector<WPARAM>{WA_ACTIVE}); // it was active all along
    });
    // Closing leads to WM_DESTROY and PostQuitMessage, which gives run() its way out of the loop.
    user().close();
    EXPECT_EQ(run(), 0);
}

// Each way the main window can lose and regain activation.
struct ReturnCase {
    const char* name;
    std::function<void()> leaveAndComeBack;
};

class FocusReturns : public FocusAndActivation, public testing::WithParamInterface<ReturnCase> {};

// The window procedure has no case for WM_ACTIVATE, so DefWindowProcW answers it and puts the
// focus on the main window, not on the child that had it. Text typed then misses the editor until
// a click gives it the focus back.
TEST_P(FocusReturns, ToTheMainWindowItselfNotToTheEditor) {
    program().onCommand = [](WORD id, WORD) {
        if (id == IDM_SAVE) {
            win::MessageBoxW(program().main, u"Saved.", u"Test Program", MB_OK);
        }
        if (id == IDM_OTHER) {
            std::u16string file(260, u'\0');
            OPENFILENAMEW dialog{};
            dialog.lStructSize = sizeof dialog;
            dialog.hwndOwner = program().main;
            dialog.lpstrFile = file.data();
            dialog.nMaxFile = 260;
            win::GetOpenFileNameW(&dialog);
        }
    };
    GetParam().leaveAndComeBack();
    user().step([] { EXPECT_EQ(user().focus(), Focus::mainWindow); });
    user().type("lost");
    user().step([] { EXPECT_EQ(user().editorText(), ""); });
    user().clickEditor();
    user().type("kept");
    user().step([] {
        EXPECT_EQ(user().editorText(), "kept");
        // The first WA_ACTIVE dates from start(); leaving and returning adds exactly one pair.
        EXPECT_EQ(activations(), (std::vector<WPARAM>{WA_ACTIVE, WA_INACTIVE, WA_ACTIVE}));
    });
    user().close();
    EXPECT_EQ(run(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FocusReturns,
    testing::Values(ReturnCase{"afterAMessageBox",
                               [] {
                                   user().press(winsim::ctrl('S'));
                                   // This step runs while MessageBoxW has yet to return, so the
                                   // focus is in the box.
                                   user().step([] { EXPECT_EQ(user().focus(), Focus::other); });
                                   user().answerMessageBox(IDOK);
                               }},
                    ReturnCase{"afterAFileDialog",
                               [] {
                                   // Menu labels are matched without their mnemonic marks: "&Other
                                   // && More" is chosen as "Other & More".
                                   user().chooseMenu("File", "Other & More");
                                   user().step([] { EXPECT_EQ(user().focus(), Focus::other); });
                                   user().cancelFileDialog();
                               }},
                    ReturnCase{"afterAnotherProgram", [] { user().switchAwayAndBack(); }},
                    ReturnCase{"afterMinimisingAndRestoring",
                               [] {
                                   user().minimize();
                                   user().step([] { EXPECT_EQ(user().focus(), Focus::none); });
                                   user().restore();
                               }}),
    [](const testing::TestParamInfo<ReturnCase>& testCase) { return testCase.param.name; });

TEST_F(FocusAndActivation, ShortcutsStillWorkWhileTheMainWindowHasTheFocus) {
    int saves = 0;
    program().onCommand = [&](WORD id, WORD) {
        // The id is tested first, so notifications from the controls don't count as saves. The
        // count reaches 1 at the first Ctrl+S, which opens the box; the second just makes it 2, as
        // the script holds one answer.
        if (id == IDM_SAVE && ++saves == 1) {
            win::MessageBoxW(program().main, u"Saved.", u"Test Program", MB_OK);
        }
    };
    user().press(winsim::ctrl('S'));
    user().answerMessageBox(IDOK);
    user().press(winsim::ctrl('S'));
    user().close();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(saves, 2);
}

TEST_F(FocusAndActivation, MessageBoxIsRecordedAndAnswered) {
    // 0 is no button's id, so IDNO at the end must have come from MessageBoxW.
    int answer = 0;
    program().onCommand = [&](WORD id, WORD) {
        if (id == IDM_SAVE) {
            answer = win::MessageBoxW(program().main, u"Save changes to \"Untitled\"?",
                                      u"Vintrel Notes", MB_YESNOCANCEL | MB_ICONQUESTION);
        }
    };
    user().press(winsim::ctrl('S'));
    // 0x23 is MB_YESNOCANCEL, 0x03, with MB_ICONQUESTION, 0x20.
    user().expectMessageBox("Vintrel Notes", "Save changes to \"Untitled\"?", 0x23, IDNO);
    user().close();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(user().messageBoxes().size(), 1u);
    const winsim::MessageBoxRecord& box = user().messageBoxes()[0];
    EXPECT_EQ(box.owner, program().main);
    EXPECT_EQ(box.caption, "Vintrel Notes");
    EXPECT_EQ(box.text, "Save changes to \"Untitled\"?");
    EXPECT_EQ(box.flags, 0x23u);
    EXPECT_EQ(box.answer, IDNO);
}

} // namespace
