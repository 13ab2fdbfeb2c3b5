// The EDIT control as the program relies on it: change notifications, the
// text limit, single-level undo.
#include "test_program.h"
#include "winsim/user.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace testprogram;
using winsim::user;

// Each test gets a freshly started program, and the desktop is reset afterwards because user() and
// program() reach state that all tests share. Most tests line up the user's actions and checks as
// steps, end with close, and let run() play them in that order; the others send messages straight
// to the editor and need no run().
class EditControl : public testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { winsim::resetDesktop(); }
};

// Puts a text into the editor and places the selection, as a step.
void putText(const std::string& text, int selectionStart, int selectionEnd) {
    // Captured by copy, since the step can run after putText has returned and its arguments are
    // gone.
    user().step([=] {
        // The text goes in before the selection: EM_SETSEL clamps to the text present at that
        // moment, so the other order would cut the range to the old text. An end of -1 selects to
        // the end.
        setWindowText(program().editor, text);
        sendMessage(program().editor, EM_SETSEL, WPARAM(selectionStart), LPARAM(selectionEnd));
    });
}

// One user action and the notifications it must cause. The function lines up steps, so it has to
// be called before run().
struct NotificationCase {
    const char* name;
    std::function<void()> act;
    std::vector<WORD> expected; // EN_UPDATE and EN_CHANGE heard, in order
    bool modified;
};

class EditNotifications : public EditControl,
                          public testing::WithParamInterface<NotificationCase> {};

// Edits by keys or by messages such as WM_CUT notify the parent, but setting the whole text does
// not. That is why the rows may prepare the editor with putText without adding to the expected
// list.
TEST_P(EditNotifications, FollowUserEditsButNotWholeTexts) {
    const NotificationCase& c = GetParam();
    c.act();
    // Asked as a step before close, while the editor still exists. Capturing by reference is fine
    // here because run() finishes inside this test.
    user().step(
        [&] { EXPECT_EQ(sendMessage(program().editor, EM_GETMODIFY, 0, 0), c.modified ? 1 : 0); });
    user().close();
    EXPECT_EQ(run(), 0);
    // Read after run(), when the whole sequence has been heard; other notification codes are
    // filtered out.
    EXPECT_EQ(notificationsFrom(IDC_EDIT, {EN_UPDATE, EN_CHANGE}), c.expected);
}

// An edit sends EN_UPDATE first and EN_CHANGE after it, so two edits give the pair twice, never
// two updates in a row.
const std::vector<WORD> oneChange{EN_UPDATE, EN_CHANGE};
const std::vector<WORD> twoChanges{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE};

INSTANTIATE_TEST_SUITE_P(
    Table, EditNotifications,
    testing::Values(NotificationCase{"typingEachKeystroke", [] { user().type("ab"); }, twoChanges,
                                     true},
                    NotificationCase{"enterAndTab", [] { user().type("\n\t"); }, twoChanges, true},
                    NotificationCase{"pasteWithCtrlV",
                                     [] {
                                         // The clipboard is filled outside the editor and causes
                                         // no notification; the one pair comes from the paste.
                                         user().setClipboard("xy");
                                         user().press(winsim::ctrl('V'));
                                     },
                                     oneChange, true},
                    NotificationCase{"cutWithCtrlX",
                                     [] {
                                         // Selects all of "hello"; with an empty selection the cut
                                         // would do nothing and stay silent.
                                         putText("hello", 0, -1);
                                         user().press(winsim::ctrl('X'));
                                     },
                                     oneChange, true},
                    NotificationCase{"undoWithCtrlZ",
                                     [] {
                                         // The undo is an edit of its own: it brings the second
                                         // pair and leaves the modify flag set, though the text is
                                         // empty again as at the start.
                                         user().type("a");
                                         user().press(winsim::ctrl('Z'));
                                     },
                                     twoChanges, true},
                    NotificationCase{"cutAndClearMessagesFromTheProgram",
                                     [] {
                                         // WM_CUT takes "he" and leaves "llo", which the next step
                                         // selects whole and clears.
                                         putText("hello", 0, 2);
                                         user().step(
                                             [] { sendMessage(program().editor, WM_CUT, 0, 0); });
                                         user().step([] {
                                             // WM_CLEAR deletes the selection alone, so without
                                             // this line it would find an empty one after the cut
                                             // and send nothing.
                                             sendMessage(program().editor, EM_SETSEL, 0, -1);
                                             sendMessage(program().editor, WM_CLEAR, 0, 0);
                                         });
                                     },
                                     twoChanges, true},
                    NotificationCase{"backspaceAndDelete",
                                     [] {
                                         // With the caret after a, the backspace takes a and the
                                         // delete key takes b, one edit each.
                                         putText("abc", 1, 1);
                                         user().type("\b");
                                         user().press(winsim::key(VK_DELETE));
                                     },
                                     twoChanges, true},
                    NotificationCase{"wholeTextIsSilentAndClearsTheModifyFlag",
                                     [] {
                                         // Typing sets the flag and sends the one expected pair;
                                         // the whole text that follows clears the flag and adds no
                                         // pair.
                                         user().type("a");
                                         putText("loaded note", 0, 0);
                                     },
                                     oneChange, false},
                    NotificationCase{"nothingToCutOrPaste",
                                     [] {
                                         // Empty clipboard, empty selection and caret at 0: none
                                         // of the three keys has anything to act on, so neither a
                                         // notification nor the modify flag may appear.
                                         user().setClipboard("");
                                         user().press(winsim::ctrl('X'));
                                         user().press(winsim::ctrl('V'));
                                         user().type("\b");
                                     },
                                     {},
                                     false}),
    [](const testing::TestParamInfo<NotificationCase>& testCase) { return testCase.param.name; });

// The first clipboard check is a step between the copy and the cut, because the cut overwrites
// what the copy put there.
TEST_F(EditControl, CopyAndCutFillTheClipboard) {
    // Units 6 to 11 are "world"; the space at 5 stays outside, which is why the cut of 0 to 5
    // later leaves " world".
    putText("hello world", 6, 11);
    user().press(winsim::ctrl('C'));
    user().step([] { EXPECT_EQ(user().clipboard(), "world"); });
    user().step([] { sendMessage(program().editor, EM_SETSEL, 0, 5); });
    user().press(winsim::ctrl('X'));
    user().step([] { EXPECT_EQ(user().editorText(), " world"); });
    user().close();
    EXPECT_EQ(run(), 0);
    // The clipboard outlives the closed program and is emptied no earlier than TearDown, so it can
    // be read here.
    EXPECT_EQ(user().clipboard(), "hello");
}

// One action at or near the text limit. The initial text may itself be longer than the limit,
// since setting a whole text is not held to it.
struct LimitCase {
    const char* name;
    std::size_t initialLength;
    bool liftLimit;
    std::function<void()> act;
    std::size_t expectedLength;
    bool expectMaxText;
};

class EditLimit : public EditControl, public testing::WithParamInterface<LimitCase> {};

// The default limit is 32767 units. Typing and pasting stop there and report EN_MAXTEXT, while a
// whole text of 40000 units stays uncut and reports nothing.
TEST_P(EditLimit, HoldsForTypingAndPastingOnly) {
    const LimitCase& c = GetParam();
    const int length = static_cast<int>(c.initialLength);
    // The caret goes to the end with nothing selected, so no replaced text makes room for the new
    // one.
    putText(std::string(c.initialLength, 'a'), length, length);
    if (c.liftLimit) {
        // A limit of 0 lifts it; this must come before the action, or the action would still be
        // refused.
        user().step([] { sendMessage(program().editor, EM_SETLIMITTEXT, 0, 0); });
    }
    c.act();
    user().step(
        [&] { EXPECT_EQ(win::GetWindowTextLengthW(program().editor), int(c.expectedLength)); });
    user().close();
    EXPECT_EQ(run(), 0);
    // Whether the notification came at all is compared, not how often.
    const std::vector<WORD> maxText = notificationsFrom(IDC_EDIT, {EN_MAXTEXT});
    EXPECT_EQ(!maxText.empty(), c.expectMaxText);
}

// Ten units against the room left: at 32760 seven fit, at 32767 none do, and with the limit lifted
// 32767 grows to 32777.
void pasteTenCharacters() {
    user().setClipboard("0123456789");
    user().press(winsim::ctrl('V'));
}

// Enter inserts CR LF, two units, so at 32766 it would reach 32768 and is refused whole instead of
// leaving a lone CR. A single character at the same length fits exactly and sends no EN_MAXTEXT.
INSTANTIATE_TEST_SUITE_P(
    Table, EditLimit,
    testing::Values(
        LimitCase{"pasteInsertsOnlyWhatFits", 32760, false, pasteTenCharacters, 32767, true},
        LimitCase{"pasteAtTheLimitInsertsNothing", 32767, false, pasteTenCharacters, 32767, true},
        LimitCase{"keystrokeBeyondTheLimitIsRefused", 32767, false, [] { user().type("x"); }, 32767,
                  true},
        LimitCase{"enterNeedsRoomForBothUnits", 32766, false, [] { user().type("\n"); }, 32766,
                  true},
        LimitCase{"lastCharacterFits", 32766, false, [] { user().type("x"); }, 32767, false},
        LimitCase{"liftedLimitTakesTyping", 32767, true, [] { user().type("x"); }, 32768, false},
        LimitCase{"liftedLimitTakesPasting", 32767, true, pasteTenCharacters, 32777, false},
        LimitCase{"wholeTextIsKeptWholePastTheLimit", 40000, false, [] {}, 40000, false}),
    [](const testing::TestParamInfo<LimitCase>& testCase) { return testCase.param.name; });

TEST_F(EditControl, PasteKeepsTheFirstPartThatFits) {
    putText(std::string(32760, 'a'), 32760, 32760);
    pasteTenCharacters();
    // The table checks lengths; this checks which units survive: the first seven pasted,
    // "0123456", and not the last seven.
    user().step([] { EXPECT_EQ(user().editorText(), std::string(32760, 'a') + "0123456"); });
    user().close();
    EXPECT_EQ(run(), 0);
}

TEST_F(EditControl, LimitMessages) {
    // Sent directly, without steps or run(), because these messages answer at once and involve no
    // user.
    const HWND editor = program().editor;
    EXPECT_EQ(sendMessage(editor, EM_GETLIMITTEXT, 0, 0), 32767);
    sendMessage(editor, EM_SETLIMITTEXT, 100, 0);
    EXPECT_EQ(sendMessage(editor, EM_GETLIMITTEXT, 0, 0), 100);
    sendMessage(editor, EM_SETLIMITTEXT, 0, 0); // a multi-line control then takes all it can
    EXPECT_EQ(sendMessage(editor, EM_GETLIMITTEXT, 0, 0), 0xFFFFFFFF);
}

// An edit made from a known text and selection, with the text expected after it and after undoing
// it.
struct UndoCase {
    const char* name;
    const char* initial;
    int selectionStart, selectionEnd;
    std::function<void()> edit;
    const char* edited;
    const char* undone;
};

class EditUndo : public EditControl, public testing::WithParamInterface<UndoCase> {};

// There is one level of undo, and undoing is itself the edit that can be undone next. The second
// Ctrl+Z therefore returns to the edited text and not to something older.
TEST_P(EditUndo, UndoesTheLastEditAndUndoAgainRedoesIt) {
    const UndoCase& c = GetParam();
    putText(c.initial, c.selectionStart, c.selectionEnd);
    c.edit();
    user().step([&] { EXPECT_EQ(user().editorText(), c.edited); });
    user().press(winsim::ctrl('Z'));
    user().step([&] { EXPECT_EQ(user().editorText(), c.undone); });
    user().press(winsim::ctrl('Z'));
    user().step([&] { EXPECT_EQ(user().editorText(), c.edited); });
    user().close();
    EXPECT_EQ(run(), 0);
}

// A run of typing or deleting is one step, so "abc" goes back to "" and not to "ab". A backspace
// over one's own typing joins the run: "xab" returns to "x". The emoji takes two UTF-16 units,
// which puts the caret after it at 3, and one backspace removes both.
INSTANTIATE_TEST_SUITE_P(
    Table, EditUndo,
    testing::Values(
        UndoCase{"aRunOfTypingIsOneStep", "", 0, 0, [] { user().type("abc"); }, "abc", ""},
        UndoCase{"typingOverASelection", "hello world", 6, 11, [] { user().type("there"); },
                 "hello there", "hello world"},
        UndoCase{"pasteOverASelection", "hello world", 6, 11,
                 [] {
                     // The paste removes "world" and inserts "you" as a single edit; a single undo
                     // must restore both halves.
                     user().setClipboard("you");
                     user().press(winsim::ctrl('V'));
                 },
                 "hello you", "hello world"},
        UndoCase{"aRunOfBackspaces", "hello", 5, 5, [] { user().type("\b\b"); }, "hel", "hello"},
        UndoCase{"backspacingOverOwnTyping", "x", 1, 1, [] { user().type("abc\b"); }, "xab", "x"},
        UndoCase{"aRunOfDeletes", "hello", 0, 0,
                 [] {
                     user().press(winsim::key(VK_DELETE));
                     user().press(winsim::key(VK_DELETE));
                 },
                 "llo", "hello"},
        UndoCase{"backspaceTakesALineBreakWhole", "a\r\nb", 3, 3, [] { user().type("\b"); }, "ab",
                 "a\r\nb"},
        UndoCase{"backspaceTakesAnEmojiWhole", "a\xF0\x9F\x98\x80", 3, 3, [] { user().type("\b"); },
                 "a", "a\xF0\x9F\x98\x80"},
        UndoCase{"cut", "hello", 0, 5, [] { user().press(winsim::ctrl('X')); }, "", "hello"}),
    [](const testing::TestParamInfo<UndoCase>& testCase) { return testCase.param.name; });

TEST_F(EditControl, WholeTextLeavesNothingToUndo) {
    const HWND editor = program().editor;
    // A new control has nothing to undo, and EM_UNDO says so by returning 0.
    EXPECT_EQ(sendMessage(editor, EM_CANUNDO, 0, 0), 0);
    EXPECT_EQ(sendMessage(editor, EM_UNDO, 0, 0), 0);
    sendMessage(editor, EM_SETSEL, 0, 0);
    sendMessage(editor, WM_PASTE, 0, 0); // an empty clipboard: still nothing
    EXPECT_EQ(sendMessage(editor, EM_CANUNDO, 0, 0), 0);
    user().setClipboard("x");
    sendMessage(editor, WM_PASTE, 0, 0);
    EXPECT_EQ(sendMessage(editor, EM_CANUNDO, 0, 0), 1);
    // Setting a whole text drops the undo record. If it stayed, Ctrl+Z after loading could change
    // the new text by an edit made to the old one.
    setWindowText(editor, "loaded");
    EXPECT_EQ(sendMessage(editor, EM_CANUNDO, 0, 0), 0);
    EXPECT_EQ(sendMessage(editor, EM_UNDO, 0, 0), 0);
    EXPECT_EQ(getWindowText(editor), "loaded");
}

// The ends are kept in the raw parameter types so that a row can pass -1 just as a program would.
struct SelectionCase {
    const char* name;
    WPARAM start;
    LPARAM end;
    int expectedStart, expectedEnd;
};

class EditSelection : public EditControl, public testing::WithParamInterface<SelectionCase> {};

TEST_P(EditSelection, SetSelIsClampedAndGetSelIsOrdered) {
    const SelectionCase& c = GetParam();
    const HWND editor = program().editor;
    setWindowText(editor, "0123456789");
    // A known selection comes first because the removeSelection row depends on it: a start of -1
    // collapses 2 to 4 onto its end, giving 4 and 4.
    sendMessage(editor, EM_SETSEL, 2, 4);
    sendMessage(editor, EM_SETSEL, c.start, c.end);
    // The text has ten units, so 99 cannot be a real position and would reveal a value that was
    // never written.
    DWORD start = 99, end = 99;
    // EM_GETSEL answers twice, through the two pointers and packed into its result with the start
    // in the low word. The packed form holds 16 bits for each end, enough for this short text.
    const LRESULT both = sendMessage(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                     reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(int(start), c.expectedStart);
    EXPECT_EQ(int(end), c.expectedEnd);
    EXPECT_EQ(loWord(WPARAM(both)), c.expectedStart);
    EXPECT_EQ(hiWord(WPARAM(both)), c.expectedEnd);
}

// A range given backwards, 7 to 3, reads back as 3 to 7, and an end of 50 is cut to the length,
// 10.
INSTANTIATE_TEST_SUITE_P(
    Table, EditSelection,
    testing::Values(SelectionCase{"all", 0, -1, 0, 10}, SelectionCase{"range", 3, 7, 3, 7},
                    SelectionCase{"backwards", 7, 3, 3, 7},
                    SelectionCase{"pastTheEnd", 8, 50, 8, 10},
                    // -1 as the start removes the selection, leaving the caret.
                    SelectionCase{"removeSelection", WPARAM(-1), 0, 4, 4}),
    [](const testing::TestParamInfo<SelectionCase>& testCase) { return testCase.param.name; });

// One key pressed from a caret position; positions are in UTF-16 units, so a CR LF or an emoji
// counts two.
struct CaretCase {
    const char* name;
    const char* text;
    int caret;
    winsim::Key key;
    int expectedStart, expectedEnd;
};

class EditCaret : public EditControl, public testing::WithParamInterface<CaretCase> {};

TEST_P(EditCaret, KeysMoveAndExtend) {
    const CaretCase& c = GetParam();
    putText(c.text, c.caret, c.caret);
    user().press(c.key);
    user().step([&] {
        // Compared as start and end in ascending order, so the pair does not tell which end the
        // caret is on; a plain move gives two equal values.
        EXPECT_EQ(user().editorSelection(), std::make_pair(c.expectedStart, c.expectedEnd));
        EXPECT_EQ(user().editorText(), c.text); // moving changes nothing
    });
    user().close();
    EXPECT_EQ(run(), 0);
}

// In "abcd\r\nxy" the second line starts at 6. Up from 7 keeps column 1 and lands on 1; down from
// 3 wants column 3, but "xy" has two units, so it stops at the line's end, 8. Left from 4 in
// "ab\r\ncd" lands on 2, never between CR and LF.
INSTANTIATE_TEST_SUITE_P(
    Table, EditCaret,
    testing::Values(
        CaretCase{"leftStepsOverALineBreak", "ab\r\ncd", 4, winsim::key(VK_LEFT), 2, 2},
        CaretCase{"rightStepsOverAnEmoji", "\xF0\x9F\x98\x80x", 0, winsim::key(VK_RIGHT), 2, 2},
        CaretCase{"shiftLeftExtends", "abc", 3, winsim::shift(VK_LEFT), 2, 3},
        CaretCase{"homeGoesToTheLineStart", "ab\r\ncd", 5, winsim::key(VK_HOME), 4, 4},
        CaretCase{"shiftEndSelectsToTheLineEnd", "ab\r\ncd", 0, winsim::shift(VK_END), 0, 2},
        CaretCase{"upKeepsTheColumn", "abcd\r\nxy", 7, winsim::key(VK_UP), 1, 1},
        CaretCase{"downStopsAtAShortLine", "abcd\r\nxy", 3, winsim::key(VK_DOWN), 8, 8},
        CaretCase{"upOnTheFirstLineStays", "abcd", 2, winsim::key(VK_UP), 2, 2},
        CaretCase{"ctrlEndGoesToTheEnd", "ab\r\ncd", 0, winsim::Key{VK_END, true}, 6, 6}),
    [](const testing::TestParamInfo<CaretCase>& testCase) { return testCase.param.name; });

// Lines as EM_LINEFROMCHAR, EM_LINEINDEX and EM_GETLINECOUNT count them: a
// line ends at CR LF alone; a lone CR or LF is text.
TEST_F(EditControl, LinesEndAtCrLfAlone) {
    // Twelve units: the first CR LF sits at 2 and 3, the lone CR at 6, the lone LF at 8 and the
    // last CR LF at 10 and 11. Lines therefore start at 0, 4 and 12.
    putText("ab\r\ncd\re\nf\r\n", 0, 0);
    user().step([] {
        const auto send = [](UINT message, WPARAM wParam) {
            return sendMessage(program().editor, message, wParam, 0);
        };
        // The closing CR LF opens a third line that is empty.
        EXPECT_EQ(send(EM_GETLINECOUNT, 0), 3);
        const LRESULT lineOf[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2};
        for (std::size_t at = 0; at < std::size(lineOf); ++at) {
            EXPECT_EQ(send(EM_LINEFROMCHAR, at), lineOf[at]) << at;
        }
        EXPECT_EQ(send(EM_LINEINDEX, 1), 4);
        EXPECT_EQ(send(EM_LINEINDEX, 2), 12);
        EXPECT_EQ(send(EM_LINEINDEX, 3), -1);
        sendMessage(program().editor, EM_SETSEL, 5, 9);
        EXPECT_EQ(send(EM_LINEFROMCHAR, WPARAM(-1)), 1); // the selection's start
        EXPECT_EQ(send(EM_LINEINDEX, WPARAM(-1)), 4);    // the caret's line
    });
    user().close();
    EXPECT_EQ(run(), 0);
}

// The buffer EM_GETHANDLE lends holds the text and a zero; LocalUnlock
// answers as documented.
TEST_F(EditControl, LendsItsBufferToLocalLock) {
    putText("lent", 0, 0);
    user().step([] {
        // The handle still belongs to the control: it is locked to read and unlocked again, but
        // not freed here.
        const auto handle =
            reinterpret_cast<HLOCAL>(sendMessage(program().editor, EM_GETHANDLE, 0, 0));
        ASSERT_NE(handle, nullptr);
        const auto* text = static_cast<const WCHAR*>(win::LocalLock(handle));
        ASSERT_NE(text, nullptr);
        // Building the string from a bare pointer reads up to the first zero, so the comparison
        // also fails if the terminator is missing or misplaced.
        EXPECT_EQ(std::u16string(text), u"lent");
        EXPECT_EQ(win::LocalUnlock(handle), 0); // unlocked now
        EXPECT_EQ(win::LocalUnlock(handle), 0); // and not locked at all
        EXPECT_EQ(win::LocalLock(nullptr), nullptr);
    });
    user().close();
    EXPECT_EQ(run(), 0);
}

} // namespace

namespace {

// What scrolls the editor: the wheel and EM_LINESCROLL, up to its last line;
// EM_REPLACESEL brings the caret into view, and a whole new text starts at
// the top. An empty replacement takes the selection away.
TEST_F(EditControl, ScrollsByTheWheelAndLineScrollAndShowsAReplacementsCaret) {
    // The 200 line breaks make 201 lines, the last one empty with index 200, which is as far as
    // the view may scroll.
    std::string lines;
    for (int i = 0; i < 200; ++i) {
        lines += "line\r\n";
    }
    putText(lines, 0, 0);
    user().scrollEditor(4);
    // The copied text is compared again near the end, once the insertion has been taken back out.
    user().step([lines] {
        EXPECT_EQ(sendMessage(program().editor, EM_GETFIRSTVISIBLELINE, 0, 0), 12);
        // EM_LINESCROLL counts from the current view, not from the top: 12 less 5 is 7. The 1000
        // asked for next is cut to 200.
        EXPECT_EQ(sendMessage(program().editor, EM_LINESCROLL, 0, -5), 1);
        EXPECT_EQ(sendMessage(program().editor, EM_GETFIRSTVISIBLELINE, 0, 0), 7);
        sendMessage(program().editor, EM_LINESCROLL, 0, 1000);
        EXPECT_EQ(sendMessage(program().editor, EM_GETFIRSTVISIBLELINE, 0, 0), 200);
        sendMessage(program().editor, EM_SETSEL, 0, 0);
        sendMessage(program().editor, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u"new\r\n"));
        EXPECT_EQ(sendMessage(program().editor, EM_GETFIRSTVISIBLELINE, 0, 0), 1)
            << "the caret, on line 1, shows";
        // Selects exactly the five units just inserted, so replacing them with nothing restores
        // the first text.
        sendMessage(program().editor, EM_SETSEL, 0, 5);
        sendMessage(program().editor, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u""));
        EXPECT_EQ(user().editorText(), lines);
        setWindowText(program().editor, "whole");
        EXPECT_EQ(sendMessage(program().editor, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    });
    user().close();
    EXPECT_EQ(run(), 0);
}

} // namespace
