// Find, Find Next and Previous, Replace, Go To and Time/Date, through the
// system's dialogs as the user works them.
#include "scenario.h"

#include "winsim/faults.h"
#include "winsim/time_format.h"

namespace scenario {
namespace {

using FindCommands = Scenario;
using winsim::shift;

using Selection = std::pair<int, int>;

// Without a button flag the box has the plain OK button, so the scenarios answer it with IDOK.
constexpr UINT findBoxFlags = MB_ICONINFORMATION;

std::string notFound(const std::string& text) {
    return "Cannot find \"" + text + "\"";
}

// Ctrl+F, the text typed over whatever the field held, the options ticked,
// and Enter, which the dialog takes as Find Next.
void findWithTheDialog(winsim::User& user, const std::string& text, bool matchCase = false,
                       bool wholeWord = false) {
    // The fields and buttons below belong to the dialog that this key opens, so it has to come
    // first.
    user.press(ctrl('F'));
    user.selectField("Find what:");
    user.type(text);
    // A click toggles a check box, so this counts on the option being off when the dialog opens. A
    // scenario that calls the helper again after ticking an option could turn it off.
    if (matchCase) {
        user.clickButton("Match case");
    }
    if (wholeWord) {
        user.clickButton("Match whole word only");
    }
    // Ticking an option moves the focus to it. Going back to the field makes Enter come from the
    // same place whichever options were ticked.
    user.selectField("Find what:");
    user.press(key(VK_RETURN));
}

struct FindCase {
    const char* name;
    const char* note;
    // UTF-8, like the note, while the expected selection counts the editor's UTF-16 units.
    const char* typed;
    bool matchCase;
    bool wholeWord;
    int presses; // Enter pressed this many times in the dialog
    // Start and end of the match, the end being one past its last unit: in "more and word" the
    // match covers units 9 to 12, which gives {9, 13}.
    Selection expected;
};

// The notes hold near misses that a wrong search would stop at. In "sword words word" the text
// also occurs at 1 and at 6, and the whole-word match starts at 12. In the German note the match
// is five letters from unit 4, although its first letter takes two bytes.
const FindCase findCases[] = {
    {"AtTheVeryStart", "word and more", "word", false, false, 1, {0, 4}},
    {"AtTheVeryEnd", "more and word", "word", false, false, 1, {9, 13}},
    {"OnToTheNext", "word, word", "word", false, false, 2, {6, 10}},
    {"WrapsAroundToTheTop", "word, word", "word", false, false, 3, {0, 4}},
    {"MatchCase", "Word word", "word", true, false, 1, {5, 9}},
    {"WholeWord", "sword words word", "word", false, true, 1, {12, 16}},
    {"CaseByUnicodeRules", "Der \xC3\x84RGER", "\xC3\xA4rger", false, false, 1, {4, 9}},
    {"SigmaByUnicodeRules",
     "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91",
     "\xCF\x83\xCE\xBF",
     false,
     false,
     1,
     {0, 2}},
};

class Finding : public Scenario, public testing::WithParamInterface<FindCase> {};

TEST_P(Finding, SelectsTheMatchAndScrollsItIntoView) {
    const FindCase& c = GetParam();
    useFolderWith({{"a.md", c.note}});
    user.clickListItem("a.md");
    findWithTheDialog(user, c.typed, c.matchCase, c.wholeWord);
    // The helper has pressed Enter once, so this starts at 1. With three presses on "word, word"
    // the selection goes from {0, 4} to {6, 10} and back round to {0, 4}.
    for (int i = 1; i < c.presses; ++i) {
        user.press(key(VK_RETURN));
    }
    // The calls on the user lay down a script that is played once runProgram starts. A check of
    // the state midway has to sit in a step; outside one it would run before the program does.
    user.step([&] {
        EXPECT_EQ(user.editorSelection(), c.expected);
        // The view follows the end of the match, not its start.
        EXPECT_EQ(user.editorScrolledTo(), c.expected.second);
        EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Find"});
        EXPECT_EQ(user.caption(), captionOf("a.md")); // finding changes nothing
    });
    // Escape closes the dialog, and the keys go to the editor that shows the match.
    user.press(key(VK_ESCAPE));
    // Typing replaces the selection, so one letter shows both that the editor has the focus and
    // that the match is truly selected: "more and word" becomes "more and X".
    user.type("X");
    user.step([&] {
        EXPECT_TRUE(user.dialogs().empty());
        std::string expected = c.note;
        expected.replace(static_cast<std::size_t>(c.expected.first),
                         static_cast<std::size_t>(c.expected.second - c.expected.first), "X");
        // Positions count UTF-16 units; these notes' matches are on units of
        // one or two bytes alike only where the test says so.
        if (std::string_view(c.name).find("Unicode") == std::string_view::npos) {
            // Taken as bytes, the {4, 9} of CaseByUnicodeRules would cut the two-byte letter and
            // "RGE" but leave the last "R". A new case whose note goes beyond ASCII needs
            // "Unicode" in its name to be left out here.
            EXPECT_EQ(user.editorText(), expected);
        }
        EXPECT_EQ(user.caption(), captionOf("a.md", Mark::unsaved));
    });
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Finding, testing::ValuesIn(findCases),
                         [](const testing::TestParamInfo<FindCase>& testCase) {
                             // GoogleTest wants these names unique and made of letters, digits and
                             // underscores.
                             return std::string(testCase.param.name);
                         });

// The search reads the text where the editor keeps it; an editor that lends
// no buffer has its text copied instead, with the same result.
TEST_F(FindCommands, AnEditorThatLendsNoBufferIsSearchedThroughACopy) {
    useFolderWith({{"a.md", "one cat, two cats"}});
    // The fault is set before the first search and stays on, so both Find and Replace All have to
    // work from a copy.
    user.step([] { winsim::faults().editBufferNotLent = true; });
    user.clickListItem("a.md");
    findWithTheDialog(user, "cats");
    // The "cat" at 4 lacks the "s", so the match is the word at 13.
    user.step([&] { EXPECT_EQ(user.editorSelection(), (Selection{13, 17})); });
    user.press(key(VK_ESCAPE));
    user.press(ctrl('H'));
    // The search text is not typed again: "cats" is both the selected text and the last search,
    // and the dialog starts with it.
    user.selectField("Replace with:");
    user.type("dog");
    user.clickButton("Replace All");
    user.step([&] { EXPECT_EQ(user.editorText(), "one cat, two dog"); });
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, NoMatchSaysSoAndLeavesTheSelection) {
    useFolderWith({{"a.md", "some text"}});
    user.clickListItem("a.md");
    user.clickEditor();
    // The selection is moved off the start of the note, so a failed search that put the caret back
    // to 0 would show.
    user.press(key(VK_RIGHT));
    user.press(shift(VK_RIGHT)); // "o" selected
    findWithTheDialog(user, "zebra");
    user.expectMessageBox("Vintrel Notes", notFound("zebra"), findBoxFlags, IDOK);
    user.step([&] {
        EXPECT_EQ(user.editorSelection(), (Selection{1, 2}));
        EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Find"});
    });
    user.clickButton("Cancel");
    user.close(); // nothing changed: no prompt
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, FindNextBeforeAnySearchOpensFind) {
    useFolderWith({{"a.md", "one two"}});
    user.clickListItem("a.md");
    user.press(key(VK_F3));
    user.step([&] {
        EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Find"});
        EXPECT_EQ(user.fieldText("Find what:"), "");
    });
    user.press(key(VK_ESCAPE));
    // Closing the dialog without a search leaves nothing to repeat, so the backward key opens Find
    // as well.
    user.press(shift(VK_F3));
    user.step([&] { EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Find"}); });
    user.press(key(VK_ESCAPE));
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

// The matches start at 0, 8 and 16, and the scenario walks over them in both directions.
TEST_F(FindCommands, FindNextAndPreviousRepeatTheSearchFromAnyFocus) {
    useFolderWith({{"a.md", "cat dog cat dog cat"}});
    user.clickListItem("a.md");
    findWithTheDialog(user, "cat");
    user.press(key(VK_ESCAPE));
    user.step([&] { EXPECT_EQ(user.editorSelection(), (Selection{0, 3})); });
    user.press(key(VK_F3));
    user.step([&] { EXPECT_EQ(user.editorSelection(), (Selection{8, 11})); });
    // The focus leaves the editor here, and the key still has to search the editor's text.
    user.clickList();
    user.press(key(VK_F3));
    user.step([&] { EXPECT_EQ(user.editorSelection(), (Selection{16, 19})); });
    user.press(shift(VK_F3));
    user.step([&] { EXPECT_EQ(user.editorSelection(), (Selection{8, 11})); });
    user.chooseMenu("Edit", "Find Previous");
    // The first of the two goes from 8 to the match at 0, and the second finds nothing above it
    // and wraps to 16.
    user.chooseMenu("Edit", "Find Previous"); // round to the bottom
    user.step([&] {
        EXPECT_EQ(user.editorSelection(), (Selection{16, 19}));
        EXPECT_TRUE(user.dialogs().empty());
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, TheDialogStartsWithTheSelectedLineElseTheLastSearch) {
    useFolderWith({{"a.md", "alpha beta\r\ngamma"}});
    user.clickListItem("a.md");
    user.clickEditor();
    for (int i = 0; i < 5; ++i) {
        user.press(shift(VK_RIGHT)); // "alpha"
    }
    user.press(ctrl('F'));
    user.step([&] { EXPECT_EQ(user.fieldText("Find what:"), "alpha"); });
    // The search has to be carried out, as the next opening of the dialog is expected to offer it.
    user.type("gamma\n"); // typed over the selected field, then Enter
    user.press(key(VK_ESCAPE));
    user.press(ctrl('A')); // two lines selected: not taken
    user.chooseMenu("Edit", "Find...");
    user.step([&] { EXPECT_EQ(user.fieldText("Find what:"), "gamma"); });
    user.press(key(VK_ESCAPE));
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, TabInTheEditorStaysATabWhileTheDialogIsOpen) {
    useFolderWith({{"a.md", "x"}});
    user.clickListItem("a.md");
    user.press(ctrl('F'));
    user.clickEditor();
    // In a dialog Tab moves between the controls. The editor lies outside the dialog, so there the
    // key has to arrive as text.
    user.type("\t");
    user.step([&] {
        EXPECT_EQ(user.editorText(), "\tx");
        EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Find"});
    });
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, OneFindOrReplaceDialogAtATime) {
    useFolderWith({});
    user.press(ctrl('F'));
    user.press(ctrl('F')); // from inside the dialog: its own field's key, nothing opens
    user.clickEditor();
    user.press(ctrl('F')); // brought forward
    // Comparing the whole list checks two things at once: the wanted dialog is open and the other
    // one is gone.
    user.step([&] { EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Find"}); });
    user.clickEditor();
    user.press(ctrl('H'));
    user.step([&] { EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Replace"}); });
    user.clickEditor();
    user.chooseMenu("Edit", "Find...");
    user.step([&] { EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Find"}); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, ReplaceReplacesTheMatchSelectedThenFindsTheNext) {
    useFolderWith({{"a.md", "one cat, two Cat"}});
    user.clickListItem("a.md");
    user.press(ctrl('H'));
    user.selectField("Find what:");
    user.type("cat");
    user.selectField("Replace with:");
    user.type("dog");
    user.clickButton("Replace"); // nothing selected is a match: it finds the first
    user.step([&] {
        EXPECT_EQ(user.editorText(), "one cat, two Cat");
        EXPECT_EQ(user.editorSelection(), (Selection{4, 7}));
        EXPECT_EQ(user.caption(), captionOf("a.md"));
    });
    user.clickButton("Replace");
    // "dog" is as long as "cat", so the second match is still at 13. It is found as "Cat" because
    // case is not asked for.
    user.step([&] {
        EXPECT_EQ(user.editorText(), "one dog, two Cat");
        EXPECT_EQ(user.editorSelection(), (Selection{13, 16}));
        EXPECT_EQ(user.caption(), captionOf("a.md", Mark::unsaved));
    });
    user.clickButton("Replace");
    // The selected match is replaced before the search for another one fails, so the box comes
    // although the text has changed.
    user.expectMessageBox("Vintrel Notes", notFound("cat"), findBoxFlags, IDOK);
    user.step([&] { EXPECT_EQ(user.editorText(), "one dog, two dog"); });
    user.press(ctrl('Z')); // in the dialog's field: the field's own undo
    user.clickEditor();
    user.press(ctrl('Z'));
    // One undo takes back one Replace: the first "dog" stays.
    user.step([&] { EXPECT_EQ(user.editorText(), "one dog, two Cat"); });
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, ReplaceAllIsOneStepThatOneUndoTakesBack) {
    // The text as the editor holds it, with CR LF; the file below has bare LF.
    const std::string note = "a cat\r\nthe CAT\r\ncatalog cat";
    useFolderWith({{"a.md", "a cat\nthe CAT\ncatalog cat"}});
    user.clickListItem("a.md");
    user.press(ctrl('H'));
    user.type("cat");
    user.clickButton("Match whole word only");
    user.selectField("Replace with:");
    user.type("dog");
    user.clickButton("Replace All");
    user.step([&] {
        // Three matches are replaced, "CAT" among them, and the one inside "catalog" is not a
        // whole word.
        EXPECT_EQ(user.editorText(), "a dog\r\nthe dog\r\ncatalog dog");
        EXPECT_EQ(user.caption(), captionOf("a.md", Mark::unsaved));
    });
    user.clickEditor();
    user.press(ctrl('Z'));
    user.step([&] { EXPECT_EQ(user.editorText(), note); });
    user.close();
    // Undo brings the loaded text back, yet closing still asks.
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, ReplaceAllWithNothingToReplaceLeavesTheNoteClean) {
    useFolderWith({{"a.md", "nothing here"}});
    user.clickListItem("a.md");
    user.press(ctrl('H'));
    user.type("cat");
    user.selectField("Replace with:");
    user.type("dog");
    user.clickButton("Replace All");
    user.expectMessageBox("Vintrel Notes", notFound("cat"), findBoxFlags, IDOK);
    // A replacement that is the very text it replaces changes nothing either.
    user.selectField("Find what:");
    user.type("here");
    user.selectField("Replace with:");
    user.type("here");
    user.clickButton("Replace All");
    // "here" is found, so no box is expected this time, and the caption must still carry no mark.
    user.step([&] {
        EXPECT_EQ(user.editorText(), "nothing here");
        EXPECT_EQ(user.caption(), captionOf("a.md"));
    });
    user.close(); // no save question
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, AReplacementsLineBreakIsTheEditorsCrLf) {
    useFolderWith({{"a.md", "one,two"}});
    user.clickListItem("a.md");
    // A line break typed into the field would act as Enter, so it is pasted.
    user.setClipboard("\n");
    user.press(ctrl('H'));
    user.type(",");
    user.selectField("Replace with:");
    user.press(ctrl('V'));
    user.clickButton("Replace All");
    user.step([&] { EXPECT_EQ(user.editorText(), "one\r\ntwo"); });
    user.clickButton("Cancel");
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    // Saving turns the editor's CR LF back into LF.
    EXPECT_EQ(readNoteBytes("a.md"), "one\ntwo");
}

TEST_F(FindCommands, AMegabyteNoteIsSearchedAndReplacedWhole) {
    std::string note;
    for (int line = 0; note.size() < (1u << 20); ++line) {
        note += "line " + std::to_string(line) + " of the note\n";
    }
    note += "the needle at the end";
    useFolderWith({{"big.md", note}});
    const std::size_t lines = static_cast<std::size_t>(std::count(note.begin(), note.end(), '\n'));
    // The editor holds CR LF for each LF; "needle" starts 17 units from the end.
    const int needleAt = static_cast<int>(note.size() + lines - 17);
    user.clickListItem("big.md");
    findWithTheDialog(user, "NEEDLE");
    user.step([&] { EXPECT_EQ(user.editorSelection(), (Selection{needleAt, needleAt + 6})); });
    user.press(key(VK_ESCAPE));
    user.press(ctrl('H'));
    // Typed over what the dialog starts with, the "needle" still selected from the search.
    user.type("of the");
    user.selectField("Replace with:");
    user.type("in a");
    user.clickButton("Replace All");
    user.step([&] {
        const std::string text = user.editorText();
        EXPECT_EQ(text.find("of the"), std::string::npos);
        EXPECT_EQ(text.substr(0, 16), "line 0 in a note");
        // "of the" occurs once in each numbered line and not in the last one, and "in a" is two
        // units shorter. The CR added per line and the two units lost leave note.size() - lines.
        EXPECT_EQ(text.size(), note.size() + lines - 2 * lines);
    });
    user.clickEditor();
    user.press(ctrl('Z'));
    user.step([&] { EXPECT_EQ(user.editorText().size(), note.size() + lines); });
    user.close();
    answerSavePrompt("big.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, GoToMovesTheCaretToTheLineAndRefusesOthers) {
    useFolderWith({{"a.md", "one\ntwo\nthree"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.press(key(VK_DOWN));
    user.press(ctrl('G'));
    user.step([&] {
        EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Go To Line"});
        // The field starts with the caret's line, counted from 1.
        EXPECT_EQ(user.fieldText("Line number:"), "2");
    });
    // The last number does not fit in 64 bits and must still count as too large, not as no number.
    // Each text has to replace the one before: "0" added to "4" would make 40 and bring the other
    // box.
    for (const char* refused : {"4", "0", "two", "99999999999999999999"}) {
        user.type(refused);
        user.press(key(VK_RETURN));
        user.expectMessageBox("Vintrel Notes",
                              std::string_view(refused) == "0" || std::string_view(refused) == "two"
                                  ? "Type a line number from 1 to 3."
                                  : "The line number is beyond the total number of lines (3).",
                              MB_ICONINFORMATION, IDOK);
        user.step([&] { EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Go To Line"}); });
    }
    // Blanks around the number are accepted.
    user.type(" 3 ");
    user.clickButton("OK");
    user.step([&] {
        EXPECT_TRUE(user.dialogs().empty());
        // With CR LF after "one" and "two", the third line starts at 5 + 5 = 10.
        EXPECT_EQ(user.editorSelection(), (Selection{10, 10}));
        EXPECT_EQ(user.editorScrolledTo(), 10);
        EXPECT_EQ(user.focus(), Focus::editor);
    });
    user.press(ctrl('G'));
    user.clickButton("Cancel");
    user.step([&] { EXPECT_EQ(user.editorSelection(), (Selection{10, 10})); });
    user.close(); // Go To changes nothing
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(FindCommands, TimeDateIsTypedAtTheCaretAndUndone) {
    useFolderWith({{"a.md", "Meeting: "}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.press(ctrl('A'));
    user.press(key(VK_END)); // the caret after "Meeting: "
    user.press(key(VK_F5));
    user.step([&] {
        // The expected text is a literal, so the run needs a fixed clock and a fixed date format.
        EXPECT_EQ(user.editorText(), "Meeting: 2:07 PM 3/5/2024");
        EXPECT_EQ(user.caption(), captionOf("a.md", Mark::unsaved));
    });
    user.chooseMenu("Edit", "Time/Date");
    // The caret ends up behind the inserted text, so the second stamp follows the first directly.
    user.step([&] { EXPECT_EQ(user.editorText(), "Meeting: 2:07 PM 3/5/20242:07 PM 3/5/2024"); });
    user.press(ctrl('Z'));
    // Each stamp is an undo step of its own.
    user.step([&] { EXPECT_EQ(user.editorText(), "Meeting: 2:07 PM 3/5/2024"); });
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "Meeting: 2:07 PM 3/5/2024");
}

TEST_F(FindCommands, TheDialogStaysThroughASaveQuestionAndGoesWithTheWindow) {
    useFolderWith({{"a.md", "cat"}, {"b.md", "dog"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("x");
    user.press(ctrl('F'));
    user.type("cat");
    user.clickListItem("b.md");
    // Cancel stops the change of note, so a.md stays in the editor with its unsaved text.
    answerSavePrompt("a.md", IDCANCEL);
    user.step([&] {
        EXPECT_EQ(user.dialogs(), std::vector<std::string>{"Find"});
        EXPECT_EQ(user.fieldText("Find what:"), "cat");
        EXPECT_EQ(user.editorText(), "xcat");
    });
    user.clickButton("Find Next");
    // The dialog still works on the note that stayed: the typed "x" puts "cat" at 1.
    user.step([&] { EXPECT_EQ(user.editorSelection(), (Selection{1, 4})); });
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    // The program has ended by now, so this needs no step. Find was still open when the window was
    // closed.
    EXPECT_TRUE(user.dialogs().empty());
}

} // namespace
} // namespace scenario
