// How a save puts the new text in place on Windows and under Wine: one rename
// over the note, so the note's name never stands empty; each way that rename
// can fail, staged through the backend's swap call, leaves the old or the new
// text under the note's name and nothing else in the folder; a note that is
// a link keeps being a link.
#include "store_fixture.h"
#include "windows_files.h"

#include "store/fs.h"
#include "store/fs_windows_support.h"
#include "store/note_files.h"
#include "text/paths.h"

#include <windows.h>

#include <functional>

namespace store_test {
namespace {

using store_test::operator<<;

// ---- The note's name never stands empty ----------------------------------------------

struct FolderChange {
    DWORD action;
    std::string name;
};

constexpr DWORD changeBufferBytes = 64 * 1024;
constexpr DWORD quietAfterMs = 500;

// Every change of a name the system reports in `folder` while `act` runs.
std::vector<FolderChange> changesDuring(const fs::path& folder, const std::function<void()>& act) {
    std::vector<FolderChange> changes;
    const HANDLE watched = CreateFileW(
        folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_NE(watched, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // 32-bit words keep the records aligned as the system writes them.
    std::vector<DWORD> buffer(changeBufferBytes / sizeof(DWORD));
    const auto watch = [&] {
        ResetEvent(overlapped.hEvent);
        return ReadDirectoryChangesW(watched, buffer.data(), changeBufferBytes, FALSE,
                                     FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &overlapped,
                                     nullptr) != 0;
    };
    EXPECT_TRUE(watch());
    act();
    while (WaitForSingleObject(overlapped.hEvent, quietAfterMs) == WAIT_OBJECT_0) {
        DWORD got = 0;
        if (!GetOverlappedResult(watched, &overlapped, &got, FALSE) || got == 0) {
            break;
        }
        const auto* record = reinterpret_cast<const unsigned char*>(buffer.data());
        for (;;) {
            const auto& change = *reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(record);
            const std::wstring name(change.FileName, change.FileNameLength / sizeof(wchar_t));
            changes.push_back(FolderChange{change.Action, pathText(fs::path(name))});
            if (change.NextEntryOffset == 0) {
                break;
            }
            record += change.NextEntryOffset;
        }
        if (!watch()) {
            break;
        }
    }
    CancelIo(watched);
    CloseHandle(overlapped.hEvent);
    CloseHandle(watched);
    return changes;
}

using SwapTest = NotesTest;

// The folder's log of a save names the note only as arriving: it is never
// removed or renamed away, not even for a moment. Short and long paths alike.
TEST_F(SwapTest, NoteNameNeverLeavesTheFolderDuringASave) {
    fs::path deep = notes();
    while (pathText(deep).size() < 300) {
        deep /= std::string(60, 'f');
    }
    fs::create_directories(systemForm(pathText(deep)));
    for (const fs::path& folder : {notes(), deep}) {
        SCOPED_TRACE(pathText(folder).size());
        const std::string path = joinPath({pathText(folder), "note.md"});
        writeBytes(folder / "note.md", "old text\n");

        bool saved = false;
        const std::vector<FolderChange> changes = changesDuring(
            systemForm(pathText(folder)), [&] { saved = writeNote(path, "new text\r\n").ok; });

        EXPECT_TRUE(saved);
        EXPECT_EQ(systemBytes(path), std::optional<std::string>("new text\n"));
        bool arrived = false;
        for (const FolderChange& change : changes) {
            if (change.name != "note.md") {
                continue;
            }
            EXPECT_NE(change.action, static_cast<DWORD>(FILE_ACTION_REMOVED));
            EXPECT_NE(change.action, static_cast<DWORD>(FILE_ACTION_RENAMED_OLD_NAME));
            arrived = arrived || change.action == FILE_ACTION_RENAMED_NEW_NAME;
        }
        EXPECT_TRUE(arrived) << "the folder's log shows the new text renamed onto the note";
        EXPECT_TRUE(DeleteFileW(systemForm(path).c_str()));
    }
}

// ---- Each way the swap can fail ------------------------------------------------------

// What the swap call does in a staged run: fail with `error` the first
// `failures` times (after renaming when `renamesFirst`), then rename.
struct SwapStage {
    DWORD error = 0;
    int failures = 0;
    bool renamesFirst = false;
    int calls = 0;
    std::wstring from;
    std::wstring to;
    DWORD flags = 0;
};

SwapStage stage;

BOOL WINAPI stagedSwap(LPCWSTR from, LPCWSTR to, DWORD flags) {
    ++stage.calls;
    stage.from = from;
    stage.to = to;
    stage.flags = flags;
    if (stage.calls > stage.failures) {
        return MoveFileExW(from, to, flags);
    }
    if (stage.renamesFirst) {
        EXPECT_TRUE(MoveFileExW(from, to, flags));
    }
    SetLastError(stage.error);
    return FALSE;
}

constexpr int always = 1000;

struct SwapCase {
    const char* label;
    bool noteBefore;
    DWORD error;
    int failures;
    bool renamesFirst;
    const char* failureStep; // nullptr when the save succeeds
    const char* textAfter;   // under the note's name; nullptr for none
};

class StagedSwapTest : public NotesTest, public ::testing::WithParamInterface<SwapCase> {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        stage = SwapStage{};
        moveFileForSwap = stagedSwap;
    }
    void TearDown() override {
        moveFileForSwap = MoveFileExW;
        NotesTest::TearDown();
    }
};

TEST_P(StagedSwapTest, NoteHoldsTheOldOrTheNewTextAndNothingElseStays) {
    const SwapCase& c = GetParam();
    const std::string path = notePath("note.md");
    if (c.noteBefore) {
        writeBytes(notes() / "note.md", "old text\n");
        ASSERT_TRUE(SetFileAttributesW(systemForm(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    }
    stage.error = c.error;
    stage.failures = c.failures;
    stage.renamesFirst = c.renamesFirst;

    const WriteOutcome written = writeNote(path, "new text\r\n");

    if (c.failureStep == nullptr) {
        EXPECT_TRUE(written.ok) << written.failureText;
    } else {
        EXPECT_EQ(written.failureText, std::string("Could not save file:\n") + c.failureStep + " " +
                                           path + ": " + systemMessage(c.error));
    }
    EXPECT_GE(stage.calls, 1);
    EXPECT_EQ(stage.flags, static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(systemBytes(path),
              c.textAfter ? std::optional<std::string>(c.textAfter) : std::nullopt);
    const std::vector<std::string> left =
        c.textAfter ? std::vector<std::string>{"note.md"} : std::vector<std::string>{};
    EXPECT_EQ(namesIn(notes()), left);
    if (c.noteBefore) {
        EXPECT_NE(GetFileAttributesW(systemForm(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    }
}

const SwapCase swapCases[] = {
    // A note that may be written but not renamed over is written in place.
    {"RefusedEveryTime", true, ERROR_ACCESS_DENIED, always, false, nullptr, "new text\n"},
    {"BusyOnce", true, ERROR_SHARING_VIOLATION, 1, false, nullptr, "new text\n"},
    {"BusyTwiceOnANewNote", false, ERROR_SHARING_VIOLATION, 2, false, nullptr, "new text\n"},
    // A new note whose name cannot be made fails where it is made.
    {"RefusedForANewNote", false, ERROR_ACCESS_DENIED, always, false, "open", nullptr},
    {"DiskFull", true, ERROR_DISK_FULL, always, false, "write", "old text\n"},
    {"DeviceError", true, ERROR_IO_DEVICE, always, false, "write", "old text\n"},
    {"NotSameDevice", true, ERROR_NOT_SAME_DEVICE, always, false, "write", "old text\n"},
    // Renamed, but not confirmed stored: the note has the new text, and the
    // save is told as failed so that the user saves again.
    {"RenamedButNotConfirmed", true, ERROR_IO_DEVICE, 1, true, "write", "new text\n"},
    {"NewNoteRenamedButNotConfirmed", false, ERROR_IO_DEVICE, 1, true, "write", "new text\n"},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, StagedSwapTest, ::testing::ValuesIn(swapCases), LabelName());

// ---- A note that is a link -----------------------------------------------------------

using LinkedNoteTest = StagedSwapTest;

// The link stays a link, the file it names gets the text, and the temporary
// file is made beside that file, so the swap never crosses folders.
TEST_F(LinkedNoteTest, SaveThroughALinkKeepsTheLinkAndWritesTheFileItNames) {
    fs::create_directories(root / "elsewhere");
    const fs::path real = root / "elsewhere" / "real.md";
    writeBytes(real, "before\n");
    if (!makeSymbolicLink(notes() / "absolute.md", pathText(real)) ||
        !makeSymbolicLink(notes() / "relative.md", "..\\elsewhere\\real.md")) {
        GTEST_SKIP() << "this system made no symbolic link";
    }
    stage.failures = 0; // every swap renames

    for (const char* link : {"absolute.md", "relative.md"}) {
        SCOPED_TRACE(link);
        EXPECT_TRUE(sameFilePath(notePath(link), pathText(real)));
        const WriteOutcome written = writeNote(notePath(link), std::string("via ") + link);
        ASSERT_TRUE(written.ok) << written.failureText;
        EXPECT_EQ(readBytes(real), std::string("via ") + link);
        EXPECT_TRUE(sameFilePath(pathText(fs::path(stage.from).parent_path()),
                                 pathText(real.parent_path())))
            << pathText(fs::path(stage.from));
        EXPECT_EQ(namesIn(root / "elsewhere"), (std::vector<std::string>{"real.md"}));
        // Still a link: what the named file holds shows through it.
        writeBytes(real, std::string("changed behind ") + link);
        EXPECT_EQ(readNote(notePath(link)).editorText, std::string("changed behind ") + link);
    }
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"absolute.md", "relative.md"}));
}

} // namespace
} // namespace store_test
