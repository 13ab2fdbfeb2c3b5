// Starting, the window as first shown, and ending.
#include "scenario.h"

namespace scenario {
namespace {

using StartAndEnd = Scenario;

TEST_F(StartAndEnd, FirstStartSeedsTheFolderAndShowsTheWindowReady) {
    user.step([&] {
        // The program's name, which the other tests take from appName.
        EXPECT_EQ(user.caption(), "Vintrel Notes");
        EXPECT_EQ(user.caption(), untitledCaption());
        EXPECT_EQ(user.listItems(), (std::vector<std::string>{"Ideas.md", "Welcome.md"}));
        // -1 means no selection: seeding the notes opens neither of them, so the editor starts
        // untitled and empty.
        EXPECT_EQ(user.listSelection(), -1);
        EXPECT_EQ(user.editorText(), "");
        EXPECT_EQ(user.focus(), Focus::editor);
        EXPECT_GT(user.clientRect().right, 200);
    });
    // Queued before runProgram, which plays the checks above and then this close, and only then
    // returns.
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_FALSE(user.mainWindowExists());
    EXPECT_TRUE(std::filesystem::exists(notes() / "Welcome.md"));
    EXPECT_TRUE(std::filesystem::exists(notes() / "Ideas.md"));
}

TEST_F(StartAndEnd, AFolderWithAnyFileIsNotSeeded) {
    // The list does not show this file, yet its presence alone must stop the seeding.
    useFolderWith({{"desktop.ini", "[.ShellClassInfo]\r\n"}});
    user.step([&] { EXPECT_TRUE(user.listItems().empty()); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_FALSE(std::filesystem::exists(notes() / "Welcome.md"));
}

TEST_F(StartAndEnd, ExitFromTheMenuEndsWithStatusZero) {
    user.chooseMenu("File", "Exit");
    EXPECT_EQ(runProgram(), 0);
    EXPECT_FALSE(user.mainWindowExists());
}

TEST_F(StartAndEnd, AltF4ClosesLikeTheCloseBox) {
    user.press(alt(VK_F4));
    EXPECT_EQ(runProgram(), 0);
    EXPECT_FALSE(user.mainWindowExists());
}

TEST_F(StartAndEnd, AFailedMessageFetchDoesNotEndTheProgram) {
    // GetMessage reports failure as -1, distinct from the 0 that ends a message loop. The click
    // that follows shows messages are still handled.
    user.failNextGetMessage();
    user.step([&] { EXPECT_TRUE(user.mainWindowExists()); });
    user.clickListItem("Welcome.md");
    user.step([&] { EXPECT_EQ(user.caption(), captionOf("Welcome.md")); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(StartAndEnd, TheProgramCanRunTwiceInOneProcess) {
    user.clickListItem("Welcome.md");
    user.clickEditor();
    user.type("x");
    user.close();
    answerSavePrompt("Welcome.md", IDNO);
    EXPECT_EQ(runProgram(), 0);

    // Only the desktop is reset. The profile folder stays, so the second run meets the notes
    // seeded by the first, and any text or unsaved mark still held in the program's globals would
    // show here.
    winsim::resetDesktop();
    user.step([&] {
        EXPECT_EQ(user.caption(), untitledCaption());
        EXPECT_EQ(user.editorText(), "");
    });
    user.close(); // a clean start: no prompt left over from the first run
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(StartAndEnd, SessionEndWithUnsavedTextAsksFirst) {
    user.clickListItem("Welcome.md");
    user.clickEditor();
    user.type("keep me");
    user.endSession();
    // Cancel refuses the session end and leaves the text unsaved, so the second attempt has to ask
    // again.
    answerSavePrompt("Welcome.md", IDCANCEL);
    user.step([&] {
        EXPECT_FALSE(user.endedBySession());
        EXPECT_EQ(user.caption(), captionOf("Welcome.md", Mark::unsaved));
    });
    user.endSession();
    answerSavePrompt("Welcome.md", IDYES);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.endedBySession());
    // The text was typed ahead of the seeded content, so only the first 7 bytes, the length of
    // "keep me", are compared.
    EXPECT_EQ(readNoteBytes("Welcome.md").substr(0, 7), "keep me");
}

TEST_F(StartAndEnd, SessionEndWithAFailedSaveKeepsTheProgram) {
    user.clickListItem("Welcome.md");
    user.clickEditor();
    user.type("keep me");
    // Done inside a step because the program creates Welcome.md when it starts; called directly,
    // this would find no file and throw.
    user.step([&] { makeReadOnly("Welcome.md"); });
    user.endSession();
    answerSavePrompt("Welcome.md", IDYES);
    user.answerMessageBox(IDOK); // the save failure
    user.step([&] {
        EXPECT_FALSE(user.endedBySession());
        EXPECT_EQ(user.caption(), captionOf("Welcome.md", Mark::unsaved));
    });
    user.close();
    // The failed save left the text unsaved, so closing asks once more, and No lets the program
    // end without another write.
    answerSavePrompt("Welcome.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

} // namespace
} // namespace scenario
