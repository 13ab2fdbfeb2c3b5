// The session ends (signing out, shutting down) with unsaved text: asked like
// a close, and what the user did not let go of is kept for the next start,
// also when Windows ends the session while the question is open or after a
// Cancel (the user chose to end it anyway).
#include "editing/recovery.h"
#include "recovery_support.h"
#include "scenario.h"

namespace scenario {
namespace {

using SessionEnd = RecoveryScenario;

class SessionEndKeeps : public SessionEnd {
protected:
    void typeIntoWelcome() {
        useFolderWith({{"Welcome.md", "welcome\n"}});
        user.clickListItem("Welcome.md");
        user.clickEditor();
        user.type("typed ");
    }
    // The text typed comes back at the next start, kept though no timer
    // wrote it: the session ended at once.
    void expectBackAtTheNextStart() {
        EXPECT_EQ(readNoteBytes("Welcome.md"), "welcome\n") << "nothing was saved";
        winsim::resetDesktop();
        user.answerMessageBox(IDOK);
        expectEditorAndCaption("typed welcome\r\n", captionOf("Welcome.md", Mark::unsaved));
        user.close();
        answerSavePrompt("Welcome.md", IDNO);
        EXPECT_EQ(runProgram(), 0);
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
    }
};

TEST_F(SessionEndKeeps, TheTextWhenTheSessionEndsWhileTheQuestionIsOpen) {
    typeIntoWelcome();
    user.endSession();
    user.endSessionWhileAsked(); // before the question is answered
    runUntilKilled();
    expectBackAtTheNextStart();
}

TEST_F(SessionEndKeeps, TheTextWhenTheSessionEndsAnywayAfterCancel) {
    typeIntoWelcome();
    user.endSessionAnyway();
    answerSavePrompt("Welcome.md", IDCANCEL);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.endedBySession());
    expectBackAtTheNextStart();
}

TEST_F(SessionEnd, NoAtTheSessionsQuestionLetsTheTextGo) {
    useFolderWith({{"Welcome.md", "welcome\n"}});
    user.clickListItem("Welcome.md");
    user.clickEditor();
    user.type("dropped ");
    user.wait(1500);
    user.endSession();
    answerSavePrompt("Welcome.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.endedBySession());
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
    winsim::resetDesktop();
    expectEditorAndCaption("", untitledCaption());
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
}

} // namespace
} // namespace scenario
