// The wait cursor shows while a note is read into the editor or written, and
// the normal pointer is back before any box appears.
#include "scenario.h"

namespace scenario {
namespace {

using WaitCursor = Scenario;

HCURSOR arrow() {
    return winsim::systemCursor(IDC_ARROW);
}
HCURSOR wait() {
    return winsim::systemCursor(IDC_WAIT);
}

TEST_F(WaitCursor, ShowsWhileANoteLoadsAndWhileItIsSaved) {
    useFolderWith({{"a.md", "A"}});
    user.clickListItem("a.md");
    user.step([] {
        // The caption is the load's last step, still under the wait cursor.
        EXPECT_EQ(winsim::lastSetWindowTextCall().cursor, wait());
        EXPECT_EQ(winsim::cursorsSet(), (std::vector<HCURSOR>{wait(), arrow()}));
    });
    user.clickEditor();
    user.type("x");
    user.press(ctrl('S'));
    user.step([] {
        EXPECT_EQ(winsim::cursorsSet(), (std::vector<HCURSOR>{wait(), arrow(), wait(), arrow()}));
        EXPECT_EQ(winsim::currentCursor(), arrow());
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(WaitCursor, IsGoneBeforeTheBoxOfAFailedLoadOrSave) {
    useFolderWith({{"a.md", "A"}, {"gone.md", "G"}});
    const std::string gone = notesDirText() + "\\gone.md";
    user.clickListItem("a.md");
    user.step([&] { std::filesystem::remove(notes() / "gone.md"); });
    user.clickListItem("gone.md");
    user.expectMessageBox(appName,
                          "Could not open file:\nopen " + gone +
                              ": The system cannot find the file specified.",
                          MB_ICONWARNING, IDOK);
    user.clickEditor();
    user.type("x");
    user.step([&] { makeReadOnly("a.md"); });
    user.press(ctrl('S'));
    user.expectMessageBox(
        appName, "Could not save file:\nopen " + notesDirText() + "\\a.md: Access is denied.",
        MB_ICONWARNING, IDOK);
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    ASSERT_EQ(user.messageBoxes().size(), 3u);
    EXPECT_EQ(user.messageBoxes()[0].cursor, arrow());
    EXPECT_EQ(user.messageBoxes()[1].cursor, arrow());
    // Loads of a.md and gone.md, then the save: each set the wait cursor and put the arrow back.
    EXPECT_EQ(winsim::cursorsSet(),
              (std::vector<HCURSOR>{wait(), arrow(), wait(), arrow(), wait(), arrow()}));
}

} // namespace
} // namespace scenario
