// Memory running out on the road between a note's file and the editor, at
// each stage: the program tells the user and keeps everything it had.
#include "allocation_limit.h"
#include "recovery_support.h"
#include "scenario.h"

#include "editing/document.h"
#include "editing/recovery.h"
#include "editing/recovery_texts.h"
#include "store/posix/support.h"
#include "winsim/faults.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace scenario {
namespace {

namespace fs = std::filesystem;

const std::string noMemory = "Not enough memory resources are available to process this command.";

// A 1 MiB note without line ends: reading takes one 1 MiB block, the editor
// text another, and its UTF-16 form a 2 MiB one.
const std::string bigNote(1 << 20, 'n');

struct StageCase {
    const char* name;
    std::size_t largestBlock;
};

class OutOfMemoryWhileLoading : public Scenario, public testing::WithParamInterface<StageCase> {
protected:
    void TearDown() override {
        liftAllocationLimit();
        Scenario::TearDown();
    }
};

TEST_P(OutOfMemoryWhileLoading, TellsAndKeepsTheEditorAsItWas) {
    useFolderWith({{"a.md", "A"}, {"big.md", bigNote}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("typed ");
    user.step([&] { limitAllocations(GetParam().largestBlock); });
    user.clickListItem("big.md");
    answerSavePrompt("a.md", IDNO);
    user.expectMessageBox(appName,
                          "Could not open file:\nread " + notesDirText() + "\\big.md: " + noMemory,
                          MB_ICONWARNING, IDOK);
    user.step([] { liftAllocationLimit(); });
    expectEditorAndCaption("typed A", captionOf("a.md", Mark::unsaved));
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("big.md"), bigNote);
}

INSTANTIATE_TEST_SUITE_P(Stages, OutOfMemoryWhileLoading,
                         testing::Values(StageCase{"readingTheFile", 512 << 10},
                                         StageCase{"convertingForTheEditor", (3 << 20) / 2}),
                         [](const testing::TestParamInfo<StageCase>& testCase) {
                             return testCase.param.name;
                         });

using OutOfMemoryOnceTheEditorHasTheText = OutOfMemoryWhileLoading;

// Once the editor holds a newly loaded text, no request of the program may
// fail: were the document's file or the caption left behind, the next save
// would write the new text over the old note. A long name makes the new path
// and caption take memory of their own.
TEST_F(OutOfMemoryOnceTheEditorHasTheText, TheDocumentAndCaptionFollowAndTheCursorIsBack) {
    const std::string name = std::string(120, 'l') + ".md";
    useFolderWith({{"a.md", "A"}, {name, "L"}});
    user.clickListItem("a.md");
    user.step([] { winsim::faults().afterEditTextSet = [] { limitAllocations(0); }; });
    user.clickListItem(name);
    user.step([&] {
        liftAllocationLimit();
        winsim::faults().afterEditTextSet = nullptr;
        EXPECT_EQ(::currentFile, notesDirText() + "\\" + name);
        EXPECT_EQ(winsim::currentCursor(), winsim::systemCursor(IDC_ARROW));
    });
    expectEditorAndCaption("L", captionOf(name));
    user.clickEditor();
    user.type("x");
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(readNoteBytes("a.md"), "A");
    EXPECT_EQ(readNoteBytes(name), "xL");
}

using OutOfMemoryWhileSaving = OutOfMemoryWhileLoading;

TEST_F(OutOfMemoryWhileSaving, TellsAndKeepsTheTextItsMarkAndTheFile) {
    useFolderWith({{"big.md", bigNote}});
    user.clickListItem("big.md");
    user.clickEditor();
    user.type("x");
    user.step([] { limitAllocations(512 << 10); });
    user.press(ctrl('S'));
    user.expectMessageBox(appName,
                          "Could not save file:\nwrite " + notesDirText() + "\\big.md: " + noMemory,
                          MB_ICONWARNING, IDOK);
    user.step([&] {
        liftAllocationLimit();
        EXPECT_EQ(user.caption(), captionOf("big.md", Mark::unsaved));
        EXPECT_EQ(user.editorText(), "x" + bigNote);
    });
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("big.md"), "x" + bigNote);
}

class OutOfMemoryKeepingUnsavedText : public RecoveryScenario {
protected:
    void TearDown() override;
};

// Several large records and too little memory to put one back: the program
// starts all the same, says where they are, and leaves them as they were for
// the next start, which puts back the newest.
TEST_F(OutOfMemoryKeepingUnsavedText, RecordsTooLargeToPutBackNowStayForTheNextStart) {
    std::vector<std::string> laid;
    for (int age = 0; age < 3; ++age) {
        RecoveryRecord record = recordFor("", std::string(1 << 20, static_cast<char>('a' + age)));
        record.writtenAt -= 60 * age;
        laid.push_back(encodeRecord(record));
        layAbandonedRecord(folder(), "0000000" + std::to_string(age), laid.back());
    }
    user.expectMessageBox(appName,
                          "Vintrel Notes could not put back the unsaved text it kept (" + noMemory +
                              "). It is kept as it was in:\n" + folderText() +
                              "\nThe next start tries again.",
                          MB_ICONWARNING, IDOK);
    expectEditorAndCaption("", untitledCaption());
    user.close();
    limitAllocations(512 << 10);
    EXPECT_EQ(runProgram(), 0);
    liftAllocationLimit();
    for (int age = 0; age < 3; ++age) {
        EXPECT_EQ(readBytes(folder() / ("0000000" + std::to_string(age) + ".vnrec")),
                  laid[static_cast<std::size_t>(age)]);
    }

    winsim::resetDesktop();
    user.expectMessageBox(appName,
                          "Vintrel Notes ended without saving your untitled text. It is back, as "
                          "it was at " +
                              localTimeText(aKnownTime) +
                              ", and not saved yet.\n\n2 more unsaved texts wait for the next "
                              "starts.",
                          MB_ICONINFORMATION, IDOK);
    user.step([&] { EXPECT_EQ(user.editorText(), std::string(1 << 20, 'a')); });
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

// The start chooses by the records' first lines and reads only the one it
// puts back: a large record that waits its turn is never read whole.
TEST_F(OutOfMemoryKeepingUnsavedText, ALargeRecordThatWaitsIsNeverReadWhole) {
    RecoveryRecord large = recordFor("", std::string(2 << 20, 'l'));
    large.writtenAt -= 60;
    layAbandonedRecord(folder(), "0000000a", encodeRecord(large));
    layAbandonedRecord(folder(), "0000000b", encodeRecord(recordFor("", "small and newest")));
    user.expectMessageBox(appName,
                          "Vintrel Notes ended without saving your untitled text. It is back, as "
                          "it was at " +
                              localTimeText(aKnownTime) +
                              ", and not saved yet.\n\n1 more unsaved text waits for the next "
                              "start.",
                          MB_ICONINFORMATION, IDOK);
    expectEditorAndCaption("small and newest", untitledCaption(Mark::unsaved));
    user.close();
    answerSavePrompt("Untitled", IDNO);
    limitAllocations(512 << 10);
    EXPECT_EQ(runProgram(), 0);
}

// The record put back is marked as being restored before its text is read:
// a start that ends while it takes the text in (a large one, as the system
// ends a process short of memory) leaves it set aside for the next start,
// which does not try it again by itself.
TEST_F(OutOfMemoryKeepingUnsavedText, AStartThatEndsWhileReadingARecordDoesNotReadItAgain) {
    const std::string text(2 << 20, 'r');
    layAbandonedRecord(folder(), "0000000e", encodeRecord(recordFor("", text)));
    endProgramAtAllocationAbove(1 << 20);
    runUntilKilled();
    liftAllocationLimit();

    const fs::path setAside = folder() / "0000000e.unrestored.txt";
    user.expectMessageBox(appName,
                          "Unsaved text that Vintrel Notes did not put back is kept as it was "
                          "in:\n" +
                              setAside.string() + " (putting it back ended the program)",
                          MB_ICONWARNING, IDOK);
    user.step([&] {
        EXPECT_TRUE(user.editorText().empty()) << "put back again";
        EXPECT_EQ(user.caption(), untitledCaption());
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(decodeRecord(readBytes(setAside)).record.text == text) << "not kept as it was";
}

void OutOfMemoryKeepingUnsavedText::TearDown() {
    liftAllocationLimit();
    writeForSave = ::write;
    beforeWrite = nullptr;
    RecoveryScenario::TearDown();
}

// A large note with a second name is written in place. Once its old text is
// in the kept copy, memory is short of any block the size of the note: the
// record the save writes before the note's first byte changes, naming the
// copy and holding the text being saved, is made from the save's own text,
// and the save goes on.
TEST_F(OutOfMemoryKeepingUnsavedText, ARecordOfASaveInPlaceTakesNoCopyOfTheText) {
    useFolderWith({{"big.md", bigNote}});
    fs::create_hard_link(notes() / "big.md", notes() / "second.md");
    struct stat note {};
    ASSERT_EQ(::stat((notes() / "big.md").c_str(), &note), 0);
    bool limited = false;
    bool checked = false;
    beforeWrite = [&](const fs::path& file, ino_t inode) {
        if (file.extension() == ".bak" && !limited) {
            limited = true;
            limitAllocations(64 << 10);
        } else if (inode == note.st_ino && !checked) {
            checked = true;
            liftAllocationLimit();
            const RecoveryRecord record = onlyRecordIn(folder());
            EXPECT_EQ(record.keptCopy, (notes() / "big.md.bak").string());
            EXPECT_EQ(record.text, "x" + bigNote);
            EXPECT_EQ(readBytes(notes() / "big.md.bak"), bigNote);
        }
    };
    writeForSave = watchedWrite;
    user.clickListItem("big.md");
    user.clickEditor();
    user.type("x");
    user.press(ctrl('S'));
    user.step([&] {
        liftAllocationLimit();
        writeForSave = ::write;
        beforeWrite = nullptr;
        EXPECT_TRUE(checked) << "the note was not written in place";
        EXPECT_EQ(user.caption(), captionOf("big.md"));
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(readNoteBytes("second.md"), "x" + bigNote);
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"big.md", "second.md"}));
}

// Memory runs out on the writer's thread, also for telling why: the thread
// goes on, the user is told once, and the records after it are written.
TEST_F(OutOfMemoryKeepingUnsavedText, AWriterWithoutMemoryGoesOnAndSaysSoOnce) {
    user.type("first");
    user.step([] { limitAllocationsBesideThisThread(0); });
    user.wait(1500);
    user.step([] {
        waitForRecoveryWrites();
        liftAllocationLimit();
    });
    user.type(" second");
    user.wait(1500);
    user.expectMessageBox(appName,
                          "Unsaved text is not being kept for after a crash:\nwrite " +
                              folderText() + ": " + noMemory + "\n\nSave your work to keep it.",
                          MB_ICONWARNING, IDOK);
    user.type(" third");
    user.wait(1500);
    RecoveryRecord kept;
    killOnceKept(kept);
    EXPECT_EQ(kept.text, "first second third");
    user.answerMessageBox(IDOK);
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

} // namespace
} // namespace scenario
