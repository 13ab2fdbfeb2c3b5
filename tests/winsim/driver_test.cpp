// The simulated user's own failure reports: a broken story fails the test
// once, saying what the user meant to do and what the program showed.
#include "test_program.h"
#include "text/utf.h"
#include "winsim/call_log.h"
#include "winsim/user.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using namespace testprogram;
using testing::HasSubstr;
using winsim::user;

// The story queues the user's steps before the program runs; mentions are the parts of text that
// its single failure message has to contain.
struct StoryCase {
    const char* name;
    std::function<void()> story;
    std::vector<std::string> mentions;
};

// Gives each story a freshly started program with two list items, and resets the desktop
// afterwards so that no window or queued step reaches the next test.
class BrokenStory : public testing::TestWithParam<StoryCase> {
protected:
    void SetUp() override {
        start();
        for (const char* item : {"a.md", "b.md"}) {
            // The converted text is a temporary that lives until the end of this statement, long
            // enough for the call that reads it through the pointer.
            sendMessage(program().list, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(utf16str(item).c_str()));
        }
        // Ctrl+S shows a box, as a save that went wrong would.
        program().onCommand = [](WORD id, WORD) {
            if (id == IDM_SAVE) {
                win::MessageBoxW(program().main, u"Saved.", u"Test Program", MB_OK);
            }
        };
    }
    void TearDown() override { winsim::resetDesktop(); }
};

TEST_P(BrokenStory, FailsTheTestOnceSayingWhatWasMeantAndShown) {
    const StoryCase& c = GetParam();
    testing::TestPartResultArray failures;
    // Stays -1 unless run returns, so the later comparison with 0 cannot pass by accident.
    int exitCode = -1;
    {
        // While this object lives, failures of this thread are collected in the array instead of
        // failing the test. The block ends before the checks below, so that those count as real
        // ones again.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        c.story();
        exitCode = run();
    }
    EXPECT_EQ(exitCode, 0); // the run ends instead of hanging
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(failures.size(), 1);
    const testing::TestPartResult& failure = failures.GetTestPartResult(0);
    EXPECT_TRUE(failure.nonfatally_failed());
    for (const std::string& mention : c.mentions) {
        EXPECT_THAT(failure.message(), HasSubstr(mention));
    }
    // The steps a broken story never reached have to be dropped as well, such as the typing and
    // closing after the unexpected box.
    EXPECT_TRUE(user().pendingSteps().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenStory,
    testing::Values(StoryCase{"unexpectedMessageBox",
                              [] {
                                  // Ctrl+S opens the box and the next step types instead of
                                  // answering it, so the report has to name both the box and that
                                  // step.
                                  user().press(winsim::ctrl('S'));
                                  user().type("x");
                                  user().close();
                              },
                              {"message box", "\"Saved.\"", "\"Test Program\"", "type(\"x\")"}},
                    StoryCase{"boxWithNoStepsLeft",
                              [] { user().press(winsim::ctrl('S')); },
                              {"\"Saved.\"", "no steps left"}},
                    StoryCase{
                        "answerWithoutABox",
                        [] {
                            // Nothing has opened a box, so the report tells which window is there
                            // instead.
                            user().answerMessageBox(IDYES);
                            user().close();
                        },
                        {"answerMessageBox(IDYES)", "no box", "main window \"Test Program\""}},
                    StoryCase{"wrongKindOfAnswer",
                              [] {
                                  // An answer meant for a file dialog must not close a message
                                  // box, even though a box is waiting for one.
                                  user().press(winsim::ctrl('S'));
                                  user().cancelFileDialog();
                              },
                              {"message box", "cancelFileDialog()"}},
                    StoryCase{"nothingLeftToDo",
                              [] { user().type("x"); },
                              {"nothing left to do", "focus on the editor"}},
                    StoryCase{"stepsLeftWhenTheProgramEnds",
                              [] {
                                  // Closing comes first, so the typing is still queued when the
                                  // program ends, and that leftover is the failure.
                                  user().close();
                                  user().type("late");
                              },
                              {"ended", "type(\"late\")"}},
                    StoryCase{"missingListItem",
                              [] {
                                  // The report also lists the items that are there, the two added
                                  // in SetUp.
                                  user().clickListItem("zzz.md");
                                  user().close();
                              },
                              {"\"zzz.md\"", "\"a.md\", \"b.md\""}},
                    StoryCase{"unknownMenuItem",
                              [] {
                                  user().chooseMenu("File", "Print");
                                  user().close();
                              },
                              {"\"Print\"", "\"Save\", \"Other & More\""}},
                    // These go on after the failure: the story itself is not broken.
                    StoryCase{"boxNotAsExpected",
                              [] {
                                  // Caption and text both differ from the box shown, yet this has
                                  // to count as one failure, not two.
                                  user().press(winsim::ctrl('S'));
                                  user().expectMessageBox("Other", "Text", MB_OK, IDOK);
                                  user().close();
                              },
                              {"caption \"Test Program\"", "\"Saved.\"", "caption \"Other\""}},
                    StoryCase{"buttonTheBoxDoesNotOffer",
                              [] {
                                  // The box is made with MB_OK and so has no Yes button.
                                  user().press(winsim::ctrl('S'));
                                  user().answerMessageBox(IDYES);
                                  user().close();
                              },
                              {"Yes", "no such button"}},
                    StoryCase{"captionNotAsExpected",
                              [] {
                                  user().expectCaption("Other");
                                  user().close();
                              },
                              {"\"Test Program\"", "\"Other\""}},
                    StoryCase{"decidingUserGivesNoAnswer",
                              [] {
                                  // The callback is given the box but queues no answer, which must
                                  // end like a story without steps rather than leave the box
                                  // waiting.
                                  user().respondAsThingsCome([](winsim::Showing) {}, nullptr);
                                  user().press(winsim::ctrl('S'));
                              },
                              {"\"Saved.\"", "no steps left"}},
                    StoryCase{"zeroCharacterCannotBeTyped",
                              [] {
                                  // The length 3 keeps the zero and the b in the string; the bare
                                  // literal would end after "a".
                                  user().type(std::string("a\0b", 3));
                                  user().close();
                              },
                              {"zero character"}}),
    [](const testing::TestParamInfo<StoryCase>& testCase) { return testCase.param.name; });

TEST(CompleteStory, FailsNothing) {
    // The counterpart to the broken stories: the same box is met by a matching expectation. No
    // reporter intercepts failures here, so a wrong report would fail this test directly.
    start();
    program().onCommand = [](WORD id, WORD) {
        if (id == IDM_SAVE) {
            win::MessageBoxW(program().main, u"Saved.", u"Test Program", MB_OK);
        }
    };
    user().type("note");
    user().press(winsim::ctrl('S'));
    user().expectMessageBox("Test Program", "Saved.", MB_OK, IDOK);
    user().expectCaption("Test Program");
    user().close();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(user().pendingSteps().empty());
    // There is no fixture to do this, so the test resets the desktop itself.
    winsim::resetDesktop();
}

// Typing into the list selects by first letter, and each selection shows a
// box while later steps are still queued. (A box leaves the focus on the main
// window here, so the list is clicked before each letter.)
TEST(DecidingUser, AnswersBoxesAheadOfQueuedStepsAndDecidesWhenIdle) {
    start();
    for (const char* item : {"a.md", "b.md"}) {
        sendMessage(program().list, LB_ADDSTRING, 0,
                    reinterpret_cast<LPARAM>(utf16str(item).c_str()));
    }
    program().onCommand = [](WORD id, WORD code) {
        // The program gets this notice when the user changes the selection, so each letter typed
        // into the list brings up a box.
        if (id == IDC_LIST && code == LBN_SELCHANGE) {
            win::MessageBoxW(program().main, u"Chosen", u"Test Program", MB_YESNOCANCEL);
        }
    };
    std::vector<winsim::Showing> shown;
    int idleMoments = 0;
    // Neither an index nor the list box's LB_ERR of -1, so it shows when the second idle moment
    // never came.
    int selectionAtTheEnd = -2;
    user().respondAsThingsCome(
        [&](winsim::Showing showing) {
            shown.push_back(showing);
            // Cancel for the first box and Yes for the later ones let the recorded answers show
            // which box got which. The answer is queued while older steps still wait, and has to
            // be carried out before them.
            user().answerMessageBox(shown.size() == 1 ? IDCANCEL : IDYES);
        },
        [&] {
            // The first idle moment queues one more selection, which brings the third box. The
            // second reads the selection and closes the program, which lets run return.
            if (++idleMoments == 1) {
                user().clickList();
                user().type("a");
            } else {
                selectionAtTheEnd = user().listSelection();
                user().close();
            }
        });
    // These steps select a and then b, for two boxes; with the a from the first idle moment there
    // are three.
    user().clickList();
    user().type("a");
    user().clickList();
    user().type("b");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(shown, std::vector<winsim::Showing>(3, winsim::Showing::messageBox));
    EXPECT_EQ(idleMoments, 2);
    // Fatal, because the entries are read by index below.
    ASSERT_EQ(user().messageBoxes().size(), 3u);
    EXPECT_EQ(user().messageBoxes()[0].answer, IDCANCEL);
    EXPECT_EQ(user().messageBoxes()[1].answer, IDYES);
    EXPECT_EQ(selectionAtTheEnd, 0); // a, b, then a again
    EXPECT_TRUE(user().pendingSteps().empty());
    winsim::resetDesktop();
}

// The user finds the program's controls by the ids it names, not by their
// class: here a second EDIT control, made after the first, is the editor.
TEST(ControlIds, NameTheEditorTheUserTypesIntoAndReads) {
    constexpr WORD otherEditId = 1002;
    start();
    HWND other = nullptr;
    // Runs in its turn among the queued steps, so the new control exists before clickEditor looks
    // for the editor. The variables captured by reference have to outlive run, not just this call.
    user().step([&] {
        // For a child window the menu argument carries the control's id, hence the cast of a
        // number to HMENU.
        other = win::CreateWindowExW(
            0, u"EDIT", u"other", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 100, 100,
            program().main, reinterpret_cast<HMENU>(UINT_PTR(otherEditId)), nullptr, nullptr);
        user().findControlsByIds({.list = IDC_LIST, .editor = otherEditId});
        EXPECT_EQ(user().editorText(), "other");
    });
    user().clickEditor();
    user().type("+");
    user().step([&] {
        EXPECT_EQ(win::GetFocus(), other);
        EXPECT_EQ(user().focus(), winsim::Focus::editor);
        // The plus stands first because the caret is still at the start of the text after the
        // click.
        EXPECT_EQ(user().editorText(), "+other");
        EXPECT_EQ(getWindowText(program().editor), "");
        // Changing the ids moves neither the focus nor any text. The second control still has the
        // focus, but since it is no longer the named editor, the user reports it as Focus::other.
        user().findControlsByIds({.list = IDC_LIST, .editor = IDC_EDIT});
        EXPECT_EQ(user().editorText(), "");
        EXPECT_EQ(user().focus(), winsim::Focus::other);
    });
    user().close();
    EXPECT_EQ(run(), 0);
    winsim::resetDesktop();
}

TEST(CompleteStory, ResetDesktopLeavesNothingBehind) {
    start();
    user().setClipboard("kept?");
    user().type("queued");
    // The box is opened directly, without run, and meets a queued step that does not answer it.
    // The macro takes the resulting failure, which has to name that step, and leaves used state
    // behind for the reset to clear.
    EXPECT_NONFATAL_FAILURE(win::MessageBoxW(nullptr, u"", u"", MB_OK), "type(\"queued\")");
    winsim::resetDesktop();
    EXPECT_FALSE(user().mainWindowExists());
    EXPECT_TRUE(user().pendingSteps().empty());
    EXPECT_TRUE(user().messageBoxes().empty());
    EXPECT_EQ(user().clipboard(), "");
    // The reset clears the call log and the focus too, not just the user's own steps, boxes and
    // clipboard.
    EXPECT_EQ(winsim::callCount("CreateWindowExW"), 0);
    EXPECT_EQ(win::GetFocus(), nullptr);
}

} // namespace
