// However many times a save meets a note another program holds (the open
// that a rename over it needs, then the rename itself), the save waits for
// it 750 ms in all at most, then writes the note in place; a refusal of
// access is never waited for. The waits are added up, not slept.
#include "save_stage_windows.h"
#include "store_fixture.h"
#include "windows_files.h"

#include "store/note_files.h"
#include "store/save_waits.h"
#include "store/windows/support.h"

#include <windows.h>

#include <chrono>

namespace store_test::wait_cases {
namespace {

std::chrono::milliseconds waited{0};
int renames = 0;
DWORD renameRefusal = ERROR_SHARING_VIOLATION;

void addUp(std::chrono::milliseconds time) {
    waited += time;
}

BOOL WINAPI busyRename(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) {
    ++renames;
    SetLastError(renameRefusal);
    return FALSE;
}

class SaveWaitsTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        waited = std::chrono::milliseconds{0};
        renames = 0;
        writeBytes(notes() / "note.md", "old text\n");
    }
    StagedSeam<decltype(sleepWhileFileBusy)> sleeping{sleepWhileFileBusy, addUp};
    StagedSeam<decltype(renameByHandleForSwap)> renaming{renameByHandleForSwap, busyRename};
    SaveRecorder recorder;
};

TEST_F(SaveWaitsTest, ANoteHeldAgainAndAgainIsWaitedForAtMost750MsInAll) {
    int opensForTheRename = 0;
    recorder.refuseOpen = [&](const std::wstring& path, DWORD access) -> std::optional<DWORD> {
        if (path.ends_with(L"\\note.md") && access == DELETE && ++opensForTheRename <= 3) {
            return ERROR_SHARING_VIOLATION; // held a moment before the rename is tried
        }
        return std::nullopt;
    };

    const WriteOutcome written = writeNote(notePath("note.md"), "new text\n");

    EXPECT_TRUE(written.ok) << written.failureText;
    EXPECT_EQ(readBytes(notes() / "note.md"), "new text\n") << "written in place at the end";
    EXPECT_EQ(opensForTheRename, 4);
    EXPECT_GT(renames, 1) << "the held note was waited for";
    EXPECT_LE(waited, longestWaitOfASave);
}

TEST_F(SaveWaitsTest, ARefusalOfAccessIsNotWaitedFor) {
    renameRefusal = ERROR_ACCESS_DENIED;

    const WriteOutcome written = writeNote(notePath("note.md"), "new text\n");

    renameRefusal = ERROR_SHARING_VIOLATION;
    EXPECT_TRUE(written.ok) << written.failureText;
    EXPECT_EQ(readBytes(notes() / "note.md"), "new text\n");
    EXPECT_EQ(waited, std::chrono::milliseconds{0});
}

} // namespace
} // namespace store_test::wait_cases
