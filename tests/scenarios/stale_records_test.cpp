// Text that was saved or let go of is never offered again as the user's
// unsaved changes: not when another program held its record so that it could
// not be removed (a scanner, a backup agent), not after a normal close, not
// after a kill; and a record older than the note's last save comes back as
// what it is, an older text, beside the newer note.
#include "editing/recovery.h"
#include "recovery_support.h"
#include "removal_refusals.h"
#include "scenario.h"

namespace scenario {
namespace {

namespace fs = std::filesystem;

using StaleRecords = RecoveryScenario;

TEST_F(StaleRecords, ARecordHeldWhenTheNoteIsSavedIsNeverOfferedAfterwards) {
    useFolderWith({{"plan.md", "plan\n"}});
    std::optional<RemovalRefusal> held;
    user.clickListItem("plan.md");
    user.clickEditor();
    user.type("kept ");
    user.wait(1500);
    user.step([&] {
        waitForRecoveryWrites();
        ASSERT_EQ(namesIn(folder(), ".vnrec").size(), 1u);
        held.emplace(".vnrec"); // another program opens it, and will not let it go
    });
    user.type("and saved ");
    user.press(ctrl('S'));
    user.step([&] { EXPECT_GT(held->refused(), 0); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("plan.md"), "kept and saved plan\n");
    EXPECT_EQ(namesIn(folder(), ".vnrec").size(), 1u) << "the record stays while it is held";

    for (const bool stillHeld : {true, false}) {
        SCOPED_TRACE(stillHeld ? "still held" : "let go of");
        if (!stillHeld) {
            held.reset();
        }
        winsim::resetDesktop();
        expectEditorAndCaption("", untitledCaption());
        user.close();
        EXPECT_EQ(runProgram(), 0);
        EXPECT_TRUE(user.messageBoxes().empty()) << "nothing is offered";
    }
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{}) << "gone once it could go";
}

TEST_F(StaleRecords, TextDroppedWithNoWhoseRecordIsHeldNeverComesBackAfterAKill) {
    useFolderWith({{"plan.md", "plan\n"}, {"other.md", "other\n"}});
    RemovalRefusal held(".vnrec");
    user.clickListItem("plan.md");
    user.clickEditor();
    user.type("dropped ");
    user.wait(1500);
    user.clickListItem("other.md");
    answerSavePrompt("plan.md", IDNO);
    user.clickEditor();
    user.type("kept ");
    user.wait(1500);
    RecoveryRecord kept;
    user.step([&] {
        waitForRecoveryWrites();
        EXPECT_EQ(namesIn(folder(), ".vnrec").size(), 2u);
        EXPECT_EQ(namesIn(folder(), ".dropped").size(), 1u);
    });
    user.killProgram();
    runUntilKilled();

    user.answerMessageBox(IDOK);
    expectEditorAndCaption("kept other\r\n", captionOf("other.md", Mark::unsaved));
    user.close();
    answerSavePrompt("other.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    ASSERT_EQ(user.messageBoxes().size(), 2u);
    const std::string& told = user.messageBoxes().front().text;
    EXPECT_EQ(told.find("Vintrel Notes ended without saving your changes to \"other.md\"."), 0u)
        << told;
    EXPECT_EQ(told.find("more unsaved"), std::string::npos) << "the dropped text does not wait";
    EXPECT_EQ(namesIn(folder(), ".vnrec").size(), 1u) << "the dropped record, still held";
}

TEST_F(StaleRecords, TextOlderThanTheNotesLastSaveComesBackUntitledBesideIt) {
    useFolderWith({{"plan.md", "saved later\n"}});
    setLastWritten(notes() / "plan.md", aKnownTime + 60);
    RecoveryRecord record = recordFor("plan.md", "kept before\n");
    record.loaded = signatureOf("plan\n");
    layAbandonedRecord(folder(), "0c0c0c0c", encodeRecord(record));
    user.expectMessageBox(appName,
                          "Vintrel Notes kept unsaved changes to \"plan.md\" at 14 December 2026, "
                          "23:58, but the note was saved at 14 December 2026, 23:59, after that: "
                          "what it holds now is newer. The older text is back as an untitled "
                          "text, not saved yet, so that saving it does not replace the note.",
                          warningFlags, IDOK);
    expectEditorAndCaption("kept before\r\n", untitledCaption(Mark::unsaved));
    user.press(ctrl('S'));
    user.answerSaveDialog("kept before");
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("plan.md"), "saved later\n");
    EXPECT_EQ(readNoteBytes("kept before.md"), "kept before\n");
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

} // namespace
} // namespace scenario
