// Memory running out on the road between a note's file and the editor, at
// each stage: the program tells the user and keeps everything it had.
#include "allocation_limit.h"
#include "scenario.h"

#include "editing/document.h"
#include "winsim/faults.h"

namespace scenario {
namespace {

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

} // namespace
} // namespace scenario
