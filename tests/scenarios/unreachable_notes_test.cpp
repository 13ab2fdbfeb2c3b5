// A start never freezes on a note it cannot reach: the note a record names
// and its kept copy are probed, not read, on a thread of their own and waited
// for a moment at most; a note that does not answer, or answers with a
// failure other than "not found", is told as one that cannot be reached now,
// never as changed or gone, and one whose size tells it changed is not read.
// A note that never answers is a FIFO here, which nothing writes to: reading
// it waits for ever.
#include "recovery_support.h"
#include "scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scenario {
namespace {

namespace fs = std::filesystem;

class UnreachableNotes : public RecoveryScenario {
protected:
    void TearDown() override {
        // What still waits on a FIFO gets its end of the file.
        for (const fs::path& fifo : fifos) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
            }
        }
        RecoveryScenario::TearDown();
    }

    void makeFifo(const fs::path& path) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        fifos.push_back(path);
    }

    // Whether something opened the FIFO for reading and still waits there:
    // only then does an open for writing that will not wait succeed.
    static bool someoneWaitsToRead(const fs::path& fifo) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) {
            return false;
        }
        ::close(writer);
        return true;
    }

    std::string unreachableSaid(const std::string& why) const {
        return restoredText("plan.md", "14 December 2026, 23:58") + "\n\n\"plan.md\" cannot be " +
               "reached now (" + why +
               "). Saving writes it there once it can be reached, and replaces what it holds " +
               "then with this text.";
    }

    std::vector<fs::path> fifos;
};

TEST_F(UnreachableNotes, ANoteThatDoesNotAnswerIsToldSoAndTheStartGoesOn) {
    useFolderWith({{"other.md", "other\n"}});
    makeFifo(notes() / "plan.md");
    RecoveryRecord record = recordFor("plan.md", "kept text\n");
    record.loaded = signatureOf(""); // the size a FIFO tells, so it is read
    layAbandonedRecord(folder(), "0c0c0c0c", encodeRecord(record));
    user.expectMessageBox(appName, unreachableSaid("it does not answer"), warningFlags, IDOK);
    expectEditorAndCaption("kept text\r\n", captionOf("plan.md", Mark::unsaved));
    user.close();
    answerSavePrompt("plan.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(UnreachableNotes, AFailureOtherThanNotFoundIsNeitherChangedNorGone) {
    RecoveryRecord record = recordFor("", "kept text\n");
    record.notePath = notePath(std::string(300, 'p') + ".md"); // longer than a name may be
    record.loaded = signatureOf("plan\n");
    layAbandonedRecord(folder(), "0c0c0c0c", encodeRecord(record));
    user.answerMessageBox(IDOK);
    user.close();
    answerSavePrompt(std::string(300, 'p') + ".md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    ASSERT_FALSE(user.messageBoxes().empty());
    const std::string& told = user.messageBoxes().front().text;
    EXPECT_NE(told.find("cannot be reached now (The filename or extension is too long.)"),
              std::string::npos)
        << told;
}

// A note whose size is not what was read has changed, and is not read to
// tell so: it may be one that takes a network's timeout to read.
TEST_F(UnreachableNotes, ANoteWhoseSizeTellsItChangedIsNotRead) {
    useFolderWith({{"other.md", "other\n"}});
    makeFifo(notes() / "plan.md");
    setLastWritten(notes() / "plan.md", aKnownTime - 3600); // before the text was kept
    RecoveryRecord record = recordFor("plan.md", "kept text\n");
    record.loaded = signatureOf("plan\n"); // five bytes; the FIFO tells none
    layAbandonedRecord(folder(), "0c0c0c0c", encodeRecord(record));
    user.expectMessageBox(appName,
                          restoredText("plan.md", "14 December 2026, 23:58") +
                              "\n\n\"plan.md\" has changed on disk since. Saving asks before it "
                              "replaces what it holds now.",
                          warningFlags, IDOK);
    user.step([&] { EXPECT_FALSE(someoneWaitsToRead(notes() / "plan.md")); });
    user.close();
    answerSavePrompt("plan.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

// The kept copy of a save cut short is asked whether it stands, never read.
TEST_F(UnreachableNotes, AKeptCopyIsProbedNotRead) {
    useFolderWith({{"plan.md", "new te"}});
    makeFifo(notes() / "plan.md.bak");
    RecoveryRecord record = recordFor("plan.md", "new text\n");
    record.keptCopy = notePath("plan.md.bak");
    layAbandonedRecord(folder(), "0b0b0b0b", encodeRecord(record));
    user.answerMessageBox(IDOK);
    expectEditorAndCaption("new text\r\n", captionOf("plan.md", Mark::unsaved));
    user.step([&] { EXPECT_FALSE(someoneWaitsToRead(notes() / "plan.md.bak")); });
    user.press(ctrl('S'));
    // The record does not say what the note held when it was read, so the
    // save cannot tell its torn text from another program's, and asks.
    user.answerMessageBox(IDYES);
    user.close();
    EXPECT_EQ(runProgram(), 0);
    ASSERT_FALSE(user.messageBoxes().empty());
    EXPECT_NE(user.messageBoxes().front().text.find("was cut short"), std::string::npos);
    EXPECT_EQ(readNoteBytes("plan.md"), "new text\n");
}

} // namespace
} // namespace scenario
