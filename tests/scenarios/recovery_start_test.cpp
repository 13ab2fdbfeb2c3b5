// The start that puts unsaved text back never fails, and never fails at every
// start: it chooses the newest record by the fields before the texts, reads
// that one alone, marked as being restored first, and takes the next when it
// is not whole; a record it cannot read now is told and left as it is; the
// mark stays until the text has shown. And a system that gives the writer no
// thread of its own still has every record written.
#include "editing/recovery.h"
#include "editing/recovery_texts.h"
#include "recovery_support.h"
#include "scenario.h"
#include "store/recovery/writer.h"

#include <sys/stat.h>
#include <system_error>

namespace scenario {
namespace {

namespace fs = std::filesystem;

using RecoveryStart = RecoveryScenario;

std::string untitledBack(std::int64_t writtenAt) {
    return "Vintrel Notes ended without saving your untitled text. It is back, as it was at " +
           localTimeText(writtenAt) + ", and not saved yet.";
}

TEST_F(RecoveryStart, ANewerRecordThatIsNotWholeGivesWayToAnOlderWholeOne) {
    RecoveryRecord older = recordFor("", "older and whole");
    older.writtenAt = aKnownTime - 60;
    layAbandonedRecord(folder(), "0000000a", encodeRecord(older));
    std::string newer = encodeRecord(recordFor("", "newer, its text damaged"));
    newer[newer.find("damaged")] ^= 0x01;
    layAbandonedRecord(folder(), "0000000b", newer);
    const std::string setAside = (folder() / "0000000b.unreadable.txt").string();
    user.expectMessageBox(appName,
                          untitledBack(aKnownTime - 60) +
                              "\n\nUnsaved text that Vintrel Notes did not put back is kept as it "
                              "was in:\n" +
                              setAside + " (it cannot be read)",
                          warningFlags, IDOK);
    expectEditorAndCaption("older and whole", untitledCaption(Mark::unsaved));
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readBytes(setAside), newer);
}

TEST_F(RecoveryStart, ARecordThatCannotBeReadNowIsToldAndLeftAsItIs) {
    const std::string bytes = encodeRecord(recordFor("", "kept"));
    layAbandonedRecord(folder(), "0000000c", bytes);
    fs::permissions(folder() / "0000000c.vnrec",
                    fs::perms::owner_write); // not even its owner reads
    user.expectMessageBox(appName,
                          "Unsaved text that Vintrel Notes could not read now is left as it was, "
                          "for the next start:\n" +
                              (folder() / "0000000c.vnrec").string() + " (Access is denied.)",
                          warningFlags, IDOK);
    expectEditorAndCaption("", untitledCaption());
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(namesIn(folder(), ".vnrec"), std::vector<std::string>{"0000000c.vnrec"});

    fs::permissions(folder() / "0000000c.vnrec", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readBytes(folder() / "0000000c.vnrec"), bytes);
    winsim::resetDesktop();
    user.expectMessageBox(appName, untitledBack(aKnownTime), noticeFlags, IDOK);
    expectEditorAndCaption("kept", untitledCaption(Mark::unsaved));
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

// Until the window has had a moment to draw the text it put back, the record
// says it is being restored: a kill in that moment sets it aside at the next
// start, never puts it back again by itself.
TEST_F(RecoveryStart, TheBeingRestoredMarkStaysUntilTheTextHasShown) {
    layAbandonedRecord(folder(), "0000000d", encodeRecord(recordFor("", "shown")));
    user.answerMessageBox(IDOK);
    user.step([&] {
        EXPECT_EQ(namesIn(folder(), ".restoring"), std::vector<std::string>{"0000000d.restoring"});
        EXPECT_EQ(namesIn(folder(), ".vnrec"), std::vector<std::string>{});
    });
    user.wait(1000);
    user.step([&] {
        EXPECT_EQ(namesIn(folder(), ".restoring"), std::vector<std::string>{});
        EXPECT_EQ(namesIn(folder(), ".vnrec"), std::vector<std::string>{"0000000d.vnrec"});
    });
    user.killProgram();
    runUntilKilled();
    user.answerMessageBox(IDOK);
    expectEditorAndCaption("shown", untitledCaption(Mark::unsaved));
    user.killProgram(); // before it has shown
    runUntilKilled();

    user.expectMessageBox(appName,
                          "Unsaved text that Vintrel Notes did not put back is kept as it was "
                          "in:\n" +
                              (folder() / "0000000d.unrestored.txt").string() +
                              " (putting it back ended the program)",
                          warningFlags, IDOK);
    expectEditorAndCaption("", untitledCaption());
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(RecoveryStart, WithoutAThreadForTheWriterRecordsAreWrittenAllTheSame) {
    startRecordWriterThread = [](void (*)()) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    user.type("kept without a thread");
    user.wait(1500);
    RecoveryRecord kept;
    killOnceKept(kept);
    startRecordWriterThread = [](void (*body)()) { return std::thread(body); };
    EXPECT_EQ(kept.text, "kept without a thread");
    user.answerMessageBox(IDOK);
    expectEditorAndCaption("kept without a thread", untitledCaption(Mark::unsaved));
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

} // namespace
} // namespace scenario
