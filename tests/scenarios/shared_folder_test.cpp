// The notes folder is shared: other programs (a sync client, another window
// of this program, another editor) add, remove, rename and write notes while
// the window shows them. The list follows the folder, the open note follows
// its file, and a save never replaces text it did not read without the
// user's Yes.
#include "recovery_support.h"
#include "scenario.h"

#include "store/notes_folder_watch.h"

#include <fstream>

namespace scenario {
namespace {

namespace fs = std::filesystem;

constexpr UINT replaceQuestionFlags = MB_YESNOCANCEL | MB_ICONWARNING;
constexpr UINT toldFlags = MB_ICONINFORMATION;
// Long enough for the folder's news to settle and be taken up.
constexpr unsigned settled = 400;

// The question before a save replaces what another program wrote.
std::string replaceQuestion(const std::string& name, const std::string& copy) {
    return "\"" + name + "\" was changed by another program after you opened it.\n\n" +
           "Yes: replace it with your text. What the other program wrote is kept in \"" + copy +
           "\" beside it.\nNo: save your text under another name, and \"" + name +
           "\" stays as it is.\nCancel: save nothing.";
}

// Told once when the note changes while the editor holds unsaved changes.
std::string changedWhileEditing(const std::string& name) {
    return "\"" + name + "\" was changed by another program.\n\n" +
           "Your text here stays as you typed it, not saved. When you save it, you will be asked " +
           "whether to replace what the other program wrote.";
}

class SharedFolder : public Scenario {
protected:
    // Another program writes a note, as a sync client brings one: a hidden
    // temporary file renamed over it.
    void theyWrite(const std::string& name, const std::string& bytes) const {
        const fs::path temporary = notes() / ("." + name + ".tmp");
        std::ofstream(temporary, std::ios::binary) << bytes;
        fs::rename(temporary, notes() / name);
    }
    // Another program writes into the note where it stands.
    void theyWriteInPlace(const std::string& name, const std::string& bytes) const {
        std::ofstream(notes() / name, std::ios::binary | std::ios::trunc) << bytes;
    }
    void behind(std::function<void()> change) const {
        user.step(std::move(change));
        user.wait(settled);
    }
};

// ---- The list follows the folder ----------------------------------------------------

TEST_F(SharedFolder, ANoteAddedOrRemovedElsewhereShowsWithNoKeyPressedAndNothingElseMoves) {
    useFolderWith({{"b.md", "B"}, {"d.md", "D"}});
    user.clickListItem("d.md");
    user.clickEditor();
    user.press(key(VK_RIGHT));
    user.step([&] {
        EXPECT_EQ(user.listSelection(), 1);
        EXPECT_EQ(user.editorSelection(), std::make_pair(1, 1));
    });
    behind([&] { theyWrite("a.md", "A"); });
    user.step([&] {
        EXPECT_EQ(user.listItems(), (std::vector<std::string>{"a.md", "b.md", "d.md"}));
        EXPECT_EQ(user.listSelection(), 2) << "the open note stays selected by name";
        EXPECT_EQ(user.editorText(), "D");
        EXPECT_EQ(user.editorSelection(), std::make_pair(1, 1));
        EXPECT_EQ(user.focus(), Focus::editor);
        EXPECT_EQ(user.caption(), captionOf("d.md"));
    });
    behind([&] { fs::remove(notes() / "b.md"); });
    user.step([&] {
        EXPECT_EQ(user.listItems(), (std::vector<std::string>{"a.md", "d.md"}));
        EXPECT_EQ(user.listSelection(), 1);
        EXPECT_EQ(user.focus(), Focus::editor);
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(SharedFolder, TheFirstNoteShownStaysWhenNotesAreAddedAbove) {
    fs::create_directories(notes());
    for (int i = 10; i < 40; ++i) {
        writeNote("n" + std::to_string(i) + ".md", "");
    }
    user.scrollList(3); // nine notes down: n19.md shows first
    user.step([&] { EXPECT_EQ(user.listTopIndex(), 9); });
    behind([&] { theyWrite("a.md", "A"); });
    user.step([&] { EXPECT_EQ(user.listTopIndex(), 10) << "n19.md still shows first"; });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

// Only a change of names refills the list, and only when the listing
// differs: a note written again, a file that is no note, and the program's
// own temporary files leave it alone.
TEST_F(SharedFolder, WritesAndFilesThatAreNoNotesDoNotRefillTheList) {
    useFolderWith({{"a.md", "A"}, {"b.md", "B"}});
    std::size_t before = 0;
    user.step([&] { before = user.listFillings(); });
    behind([&] {
        theyWriteInPlace("b.md", "written again");
        std::ofstream(notes() / "b.md.bak") << "not a note";
        std::ofstream(notes() / "picture.png") << "not a note";
    });
    user.step([&] { EXPECT_EQ(user.listFillings(), before); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

// A sync client writing many notes refills the list a few times, never once
// per file.
TEST_F(SharedFolder, ABurstOfNewNotesRefillsTheListAFewTimes) {
    useFolderWith({{"a.md", "A"}});
    std::size_t before = 0;
    user.step([&] { before = user.listFillings(); });
    for (int round = 0; round < 20; ++round) {
        user.step([this, round] {
            for (int i = 0; i < 50; ++i) {
                theyWrite("n" + std::to_string(round * 50 + i) + ".md", "new");
            }
        });
        user.wait(40); // the client goes on writing for most of a second
    }
    user.wait(settled);
    user.step([&] {
        EXPECT_EQ(user.listItems().size(), 1001u);
        EXPECT_GE(user.listFillings() - before, 1u);
        EXPECT_LE(user.listFillings() - before, 3u);
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

// More changes than the system keeps between two looks: it says so, and the
// folder is listed whole.
TEST_F(SharedFolder, AnOverflowOfTheWatchListsTheFolderWhole) {
    useFolderWith({{"a.md", "A"}});
    behind([&] {
        for (int i = 0; i < 17000; ++i) {
            std::ofstream(notes() / ("n" + std::to_string(i) + ".txt"));
        }
    });
    user.step([&] { EXPECT_EQ(user.listItems().size(), 17001u); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

class UnwatchableFolder : public SharedFolder {
protected:
    void SetUp() override {
        SharedFolder::SetUp();
        startFolderWatch = [](std::string_view) {
            FsFolderWatch refused;
            refused.status = fsFailure(FsStep::list, errorInvalidFunction); // as a share answers
            return refused;
        };
    }
    void TearDown() override {
        startFolderWatch = fsWatchFolder;
        SharedFolder::TearDown();
    }
};

TEST_F(UnwatchableFolder, TheFolderIsListedWhenTheWindowIsActivatedAndNothingIsSaid) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("x");
    user.press(ctrl('S')); // an unwatched folder stops no save
    behind([&] { theyWrite("b.md", "B"); });
    user.step([&] { EXPECT_EQ(user.listItems(), std::vector<std::string>{"a.md"}); });
    user.switchAwayAndBack();
    user.wait(settled);
    user.step([&] { EXPECT_EQ(user.listItems(), (std::vector<std::string>{"a.md", "b.md"})); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(readNoteBytes("a.md"), "xA");
}

TEST_F(UnwatchableFolder, TheOpenNoteChangedElsewhereIsReadAgainWhenTheWindowIsActivated) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    behind([&] { theyWrite("a.md", "theirs"); });
    user.switchAwayAndBack();
    user.wait(settled);
    expectEditorAndCaption("theirs", captionOf("a.md"));
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(SharedFolder, TheNotesFolderRemovedAndMadeAgainIsFollowedAgain) {
    useFolderWith({{"a.md", "A"}});
    behind([&] { fs::remove_all(notes()); });
    user.step([&] { EXPECT_TRUE(user.listItems().empty()); });
    user.step([&] { useFolderWith({{"again.md", "X"}}); });
    user.wait(2500); // the folder is looked for every two seconds while it is missing
    user.step([&] { EXPECT_EQ(user.listItems(), std::vector<std::string>{"again.md"}); });
    behind([&] { theyWrite("later.md", "L"); });
    user.step([&] {
        EXPECT_EQ(user.listItems(), (std::vector<std::string>{"again.md", "later.md"}));
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

// ---- The open note follows its file ------------------------------------------------

TEST_F(SharedFolder, AChangeBehindACleanEditorShowsTheNewTextAndCtrlZBringsBackTheOld) {
    useFolderWith({{"a.md", "one\ntwo\nthree\n"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.press(ctrl(VK_END));
    user.press(key(VK_LEFT));
    std::size_t captionsSet = 0;
    user.step([&] {
        EXPECT_EQ(user.editorSelection(), std::make_pair(15, 15));
        captionsSet = winsim::setWindowTextCount(user.mainWindow());
    });
    behind([&] { theyWrite("a.md", "ONE\nTWO\n\xFF"); });
    // Putting the new text in is no edit of the user's: the caption is set
    // once, clean, never marked meanwhile.
    user.step([&] { EXPECT_EQ(winsim::setWindowTextCount(user.mainWindow()), captionsSet + 1); });
    // Read as opening reads it: CR LF in the editor, a byte that is not
    // UTF-8 shown as U+FFFD, and the caret as near its place as the text allows.
    expectEditorAndCaption("ONE\r\nTWO\r\n\uFFFD", captionOf("a.md"));
    user.step([&] {
        EXPECT_EQ(user.editorSelection(), std::make_pair(11, 11)); // the end of the shorter text
        EXPECT_EQ(user.focus(), Focus::editor);
    });
    user.press(ctrl('Z'));
    expectEditorAndCaption("one\r\ntwo\r\nthree\r\n", captionOf("a.md", Mark::unsaved));
    user.press(ctrl('Z'));
    expectEditorAndCaption("ONE\r\nTWO\r\n\uFFFD", captionOf("a.md", Mark::unsaved));
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "ONE\nTWO\n\xFF");
}

TEST_F(SharedFolder, AReloadKeepsTheFirstLineShownAndTheCaretOutOfALineBreak) {
    std::string lines;
    for (int i = 0; i < 100; ++i) {
        lines += "line " + std::to_string(i) + "\n";
    }
    useFolderWith({{"a.md", lines}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.scrollEditor(10); // thirty lines down
    user.press(ctrl(VK_END));
    user.step([&] { EXPECT_EQ(user.editorFirstVisibleLine(), 30); });
    behind([&] { theyWrite("a.md", "changed\n" + lines); });
    user.step([&] {
        EXPECT_EQ(user.editorFirstVisibleLine(), 30);
        EXPECT_EQ(user.editorText().substr(0, 9), "changed\r\n");
    });
    user.press(ctrl(VK_HOME));
    user.press(key(VK_RIGHT));
    user.press(key(VK_RIGHT));
    behind([&] { theyWrite("a.md", "a\nb"); });
    // The caret at 2 would fall between CR and LF: it goes before the CR.
    user.step([&] { EXPECT_EQ(user.editorSelection(), std::make_pair(1, 1)); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(SharedFolder, AChangeBehindUnsavedTextKeepsItToldOnceAndTheSaveAsks) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("mine ");
    user.step([&] { theyWrite("a.md", "theirs"); });
    user.wait(settled);
    user.expectMessageBox(appName, changedWhileEditing("a.md"), toldFlags, IDOK);
    expectEditorAndCaption("mine A", captionOf("a.md", Mark::unsaved));
    behind([&] { theyWrite("a.md", "theirs again"); }); // told once: no second box
    user.press(ctrl('S'));
    user.expectMessageBox(appName, replaceQuestion("a.md", "a.md.bak"), replaceQuestionFlags,
                          IDYES);
    expectEditorAndCaption("mine A", captionOf("a.md"));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "mine A");
    EXPECT_EQ(readNoteBytes("a.md.bak"), "theirs again");
    EXPECT_EQ(user.messageBoxes().size(), 2u);
}

// The program's own save, the same bytes written again, and a time touched
// alone are no change: nothing is reloaded, nothing asked.
TEST_F(SharedFolder, NoChangeOfContentRaisesNothing) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("x");
    user.press(ctrl('S'));
    user.wait(settled);
    behind([&] { theyWrite("a.md", "xA"); });
    behind([&] {
        fs::last_write_time(notes() / "a.md",
                            fs::last_write_time(notes() / "a.md") - std::chrono::hours(24));
    });
    expectEditorAndCaption("xA", captionOf("a.md"));
    // Undo still takes back the typing: the editor's text was never put in again.
    user.press(ctrl('Z'));
    expectEditorAndCaption("A", captionOf("a.md", Mark::unsaved));
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().size() == 1u) << "only the save prompt";
}

TEST_F(SharedFolder, ANoteRemovedBehindKeepsItsTextMarkedUnsavedAndSaveWritesItBack) {
    useFolderWith({{"a.md", "A"}, {"b.md", "B"}});
    user.clickListItem("a.md");
    behind([&] { fs::remove(notes() / "a.md"); });
    expectEditorAndCaption("A", captionOf("a.md", Mark::unsaved));
    user.step([&] { EXPECT_EQ(user.listItems(), std::vector<std::string>{"b.md"}); });
    user.press(ctrl('S'));
    expectEditorAndCaption("A", captionOf("a.md"));
    user.step([&] { EXPECT_EQ(user.listItems(), (std::vector<std::string>{"a.md", "b.md"})); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "A");
    EXPECT_TRUE(user.messageBoxes().empty());
}

// A sync client may remove a note and bring it back: the same text back
// before anyone typed leaves nothing unsaved; other text is shown.
TEST_F(SharedFolder, ANoteBroughtBackAfterARemovalIsFollowed) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    behind([&] { fs::remove(notes() / "a.md"); });
    behind([&] { theyWrite("a.md", "A"); });
    expectEditorAndCaption("A", captionOf("a.md"));
    behind([&] { fs::remove(notes() / "a.md"); });
    behind([&] { theyWrite("a.md", "other"); });
    expectEditorAndCaption("other", captionOf("a.md"));
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(SharedFolder, ARenamedNoteIsFollowedToItsNewName) {
    useFolderWith({{"a.md", "A"}, {"m.md", "M"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("x");
    behind([&] { fs::rename(notes() / "a.md", notes() / "z.md"); });
    expectEditorAndCaption("xA", captionOf("z.md", Mark::unsaved));
    user.step([&] {
        EXPECT_EQ(user.listItems(), (std::vector<std::string>{"m.md", "z.md"}));
        EXPECT_EQ(user.listSelection(), 1);
    });
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("z.md"), "xA");
    EXPECT_FALSE(fs::exists(notes() / "a.md")) << "no second, diverging copy";
    EXPECT_TRUE(user.messageBoxes().empty());
}

// Some programs empty a file before they write it: an emptied note is looked
// at once more before the editor shows it empty.
TEST_F(SharedFolder, AnEmptiedNoteIsLookedAtOnceMoreBeforeItIsShown) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.step([&] { theyWriteInPlace("a.md", ""); });
    user.wait(150);
    expectEditorAndCaption("A", captionOf("a.md"));
    behind([&] { theyWriteInPlace("a.md", "written"); });
    expectEditorAndCaption("written", captionOf("a.md"));
    behind([&] { theyWriteInPlace("a.md", ""); });
    user.wait(settled);
    expectEditorAndCaption("", captionOf("a.md"));
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

// ---- A save never replaces text it did not read ------------------------------------

struct ReplaceCase {
    const char* name;
    int answer;
    std::function<void(winsim::User&)> afterAnswer;
    std::string noteAfter; // what a.md holds in the end
    bool copyKept;         // what the other program wrote is in a.md.bak
    bool captionMarked;    // the text is still unsaved
    const char* savedAs;   // where the user's text went instead, if anywhere
};

class SaveOverTheirText : public SharedFolder, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(SaveOverTheirText, NothingIsWrittenBeforeTheUserAnswers) {
    const ReplaceCase& c = GetParam();
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("mine ");
    // Another program writes, and the user saves before the window has heard.
    user.step([&] { theyWriteInPlace("a.md", "theirs"); });
    user.press(ctrl('S'));
    user.step([&] { EXPECT_EQ(readNoteBytes("a.md"), "theirs"); });
    user.expectMessageBox(appName, replaceQuestion("a.md", "a.md.bak"), replaceQuestionFlags,
                          c.answer);
    c.afterAnswer(user);
    user.step([&] {
        EXPECT_EQ(user.caption().rfind("\u25CF ", 0) == 0, c.captionMarked) << user.caption();
    });
    user.close();
    if (c.captionMarked) {
        answerSavePrompt("a.md", IDNO);
    }
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), c.noteAfter);
    if (*c.savedAs != '\0') {
        EXPECT_EQ(readNoteBytes(c.savedAs), "mine A");
    }
    EXPECT_EQ(fs::exists(notes() / "a.md.bak"), c.copyKept);
    if (c.copyKept) {
        EXPECT_EQ(readNoteBytes("a.md.bak"), "theirs");
    }
}

INSTANTIATE_TEST_SUITE_P(
    TheirTextAnswers, SaveOverTheirText,
    testing::Values(ReplaceCase{"yesReplacesAndKeepsTheirTextBeside", IDYES, [](winsim::User&) {},
                                "mine A", true, false, ""},
                    ReplaceCase{"noSavesUnderAnotherName", IDNO,
                                [](winsim::User& u) { u.answerSaveDialog("mine.md"); }, "theirs",
                                false, false, "mine.md"},
                    ReplaceCase{"noThenACancelledDialogSavesNothing", IDNO,
                                [](winsim::User& u) { u.cancelFileDialog(); }, "theirs", false,
                                true, ""},
                    ReplaceCase{"cancelSavesNothing", IDCANCEL, [](winsim::User&) {}, "theirs",
                                false, true, ""}),
    [](const testing::TestParamInfo<ReplaceCase>& testCase) { return testCase.param.name; });

TEST_F(SharedFolder, ANoteThatCannotBeReadForTheCheckIsToldAsTheSavesFailureAndNothingIsWritten) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("x");
    user.step([&] {
        fs::permissions(notes() / "a.md", fs::perms::owner_read, fs::perm_options::remove);
    });
    user.press(ctrl('S'));
    user.expectMessageBox(
        appName, "Could not save file:\nopen " + notesDirText() + "\\a.md: Access is denied.",
        MB_ICONWARNING, IDOK);
    expectEditorAndCaption("xA", captionOf("a.md", Mark::unsaved));
    user.step(
        [&] { fs::permissions(notes() / "a.md", fs::perms::owner_read, fs::perm_options::add); });
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "A");
}

// The same check guards Save As over the open note and the save question's
// Yes; the question names the first free name for the copy.
TEST_F(SharedFolder, SaveAsOverTheOpenNoteAndTheSaveQuestionsYesAskToo) {
    useFolderWith({{"a.md", "A"}, {"a.md.bak", "an older copy"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("x");
    user.step([&] { theyWriteInPlace("a.md", "theirs"); });
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog("a.md", winsim::Overwrite::confirm);
    user.expectMessageBox(appName, replaceQuestion("a.md", "a.md.2.bak"), replaceQuestionFlags,
                          IDCANCEL);
    expectEditorAndCaption("xA", captionOf("a.md", Mark::unsaved));
    user.close();
    answerSavePrompt("a.md", IDYES);
    user.expectMessageBox(appName, replaceQuestion("a.md", "a.md.2.bak"), replaceQuestionFlags,
                          IDCANCEL);
    user.step([&] { EXPECT_TRUE(user.mainWindowExists()) << "a cancelled save keeps the window"; });
    user.close();
    answerSavePrompt("a.md", IDYES);
    user.expectMessageBox(appName, replaceQuestion("a.md", "a.md.2.bak"), replaceQuestionFlags,
                          IDYES);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "xA");
    EXPECT_EQ(readNoteBytes("a.md.2.bak"), "theirs");
    EXPECT_EQ(readNoteBytes("a.md.bak"), "an older copy");
}

// The question is about what the note holds when the user answers: a change
// while it shows is asked about again, and the copy holds the latest text.
TEST_F(SharedFolder, AChangeWhileTheQuestionShowsIsAskedAboutAgain) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("x");
    user.step([&] { theyWriteInPlace("a.md", "theirs"); });
    user.press(ctrl('S'));
    user.step([&] { theyWriteInPlace("a.md", "theirs, later"); });
    user.expectMessageBox(appName, replaceQuestion("a.md", "a.md.bak"), replaceQuestionFlags,
                          IDYES);
    user.expectMessageBox(appName, replaceQuestion("a.md", "a.md.bak"), replaceQuestionFlags,
                          IDYES);
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "xA");
    EXPECT_EQ(readNoteBytes("a.md.bak"), "theirs, later");
}

// A box's loop hands the window its timers: news of the folder that comes
// due while the save's question shows waits for the flow to end, and tells
// no second box over the first.
TEST_F(SharedFolder, NewsDueWhileABoxShowsWaitsForTheFlowToEnd) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("x");
    user.step([&] { theyWriteInPlace("a.md", "theirs"); });
    user.wait(90); // the news is due just after the save begins
    user.press(ctrl('S'));
    user.expectMessageBox(appName, replaceQuestion("a.md", "a.md.bak"), replaceQuestionFlags,
                          IDCANCEL);
    user.wait(1200); // looked for again a second after it was put off
    user.expectMessageBox(appName, changedWhileEditing("a.md"), toldFlags, IDOK);
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), "theirs");
}

// Where the copy cannot be made beside the note (a folder that takes no new
// files), it goes to the user's private folder, and the user is told where.
class TheirTextKeptElsewhere : public SharedFolder {
protected:
    // The user types into a.md, another program writes it, the folder stops
    // taking new files, and the user saves and answers Yes.
    void saveOverTheirTextWithNoRoomBeside() {
        useFolderWith({{"a.md", "A"}});
        user.clickListItem("a.md");
        user.clickEditor();
        user.type("x");
        user.step([&] {
            theyWriteInPlace("a.md", "theirs");
            fs::permissions(notes(), fs::perms::owner_write, fs::perm_options::remove);
        });
        user.press(ctrl('S'));
        user.expectMessageBox(appName, replaceQuestion("a.md", "a.md.bak"), replaceQuestionFlags,
                              IDYES);
    }
    void expectToldKeptIn(const std::string& copy) {
        user.expectMessageBox(appName,
                              "What the other program wrote in \"a.md\" is kept in:\n" +
                                  (recoveryFolderIn(profile()) / copy).string(),
                              MB_ICONINFORMATION, IDOK);
    }
    // Ends the program and gives what the private folder's copy `copy` holds.
    std::string closedAndKeptIn(const std::string& copy) {
        user.close();
        EXPECT_EQ(runProgram(), 0);
        fs::permissions(notes(), fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(readNoteBytes("a.md"), "xA");
        return readBytes(recoveryFolderIn(profile()) / copy);
    }
};

TEST_F(TheirTextKeptElsewhere, IsNamedWhereItIs) {
    saveOverTheirTextWithNoRoomBeside();
    expectToldKeptIn("a.md.bak");
    EXPECT_EQ(closedAndKeptIn("a.md.bak"), "theirs");
}

// The box that says where their text went shows as long as the user lets
// it: a change meanwhile is asked about again, and kept too, before the save
// replaces it.
TEST_F(TheirTextKeptElsewhere, AChangeWhileTheBoxShowsIsAskedAboutAgain) {
    saveOverTheirTextWithNoRoomBeside();
    user.step([&] { theyWriteInPlace("a.md", "theirs, later"); });
    expectToldKeptIn("a.md.bak");
    user.expectMessageBox(appName, replaceQuestion("a.md", "a.md.bak"), replaceQuestionFlags,
                          IDYES);
    expectToldKeptIn("a.md.2.bak");
    EXPECT_EQ(closedAndKeptIn("a.md.2.bak"), "theirs, later");
    EXPECT_EQ(readBytes(recoveryFolderIn(profile()) / "a.md.bak"), "theirs");
}

} // namespace
} // namespace scenario
