// How a save puts the new text in place on Windows and under Wine: one rename
// over the note, so the note's name never stands empty; each way that rename
// can fail, staged through the backend's two renames by the temporary file's
// handle (with POSIX semantics first, then the plain one), leaves the old or
// the new text under the note's name and nothing else in the folder; the
// rename is flushed through that handle before the save is done; a note that
// is a link keeps being a link.
#include "store_fixture.h"
#include "windows_files.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/windows/support.h"
#include "text/paths.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace store_test::swap_cases {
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

// What a staged rename does: fail with `error` the first `failures` times
// (after renaming when `renamesFirst`), then rename.
struct CallStage {
    DWORD error = 0;
    int failures = 0;
    bool renamesFirst = false;
};

constexpr int always = 1000;
constexpr CallStage renames{};
// How a system or volume without the rename with POSIX semantics answers
// (Wine among them): the save falls back to the plain rename.
constexpr CallStage lacking{ERROR_INVALID_PARAMETER, always};

// One staged rename and what the save asked of it last.
struct StagedCall {
    CallStage stage;
    int calls = 0;
    std::wstring from;
    std::wstring to;
    DWORD flags = 0;
    HANDLE handle = nullptr;
};

StagedCall posixRename; // FileRenameInfoEx
StagedCall plainRename; // FileRenameInfo

// The save's renames and flushes in order, each with the handle it went
// through; a flush fails with `flushFailure` after a rename, with
// `storeFailure` before one.
struct HandleEvent {
    enum Kind { renamed, flushed } kind;
    HANDLE handle;
};
std::vector<HandleEvent> handleEvents;
DWORD flushFailure = 0;
DWORD storeFailure = 0;

constexpr auto fileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

template <class Rename> BOOL answer(StagedCall& call, Rename rename) {
    ++call.calls;
    if (call.calls > call.stage.failures) {
        // Each case lets through only a rename that can take place: a failure
        // here is the stand-in's, not the save's.
        const BOOL renamed = rename();
        const DWORD error = GetLastError();
        EXPECT_TRUE(renamed) << "the rename the stage let through failed with " << error;
        SetLastError(error);
        return renamed;
    }
    if (call.stage.renamesFirst) {
        EXPECT_TRUE(rename());
    }
    SetLastError(call.stage.error);
    return FALSE;
}

// The NT form the rename record names its target in ("\??\C:\...") in the
// form the other calls take ("\\?\C:\...").
std::wstring win32FormOf(const std::wstring& ntPath) {
    return L"\\\\?\\" + ntPath.substr(4);
}

BOOL WINAPI stagedRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                         DWORD size) {
    EXPECT_TRUE(kind == fileRenameInfoEx || kind == FileRenameInfo) << static_cast<int>(kind);
    StagedCall& call = kind == fileRenameInfoEx ? posixRename : plainRename;
    const auto* record = static_cast<const FILE_RENAME_INFO*>(information);
    std::copy_n(static_cast<const BYTE*>(information), sizeof call.flags,
                reinterpret_cast<BYTE*>(&call.flags));
    call.to.assign(record->FileName, record->FileNameLength / sizeof(wchar_t));
    call.from = finalPathOf(file);
    call.handle = file;
    const BOOL renamed = answer(call, [&] {
        // The plain rename by the same handle, which every system has, stands
        // in for the one with POSIX semantics; its first byte, "replace if
        // exists", is set by the flags.
        return SetFileInformationByHandle(file, FileRenameInfo, information, size);
    });
    if (renamed) {
        handleEvents.push_back({HandleEvent::renamed, file});
    }
    return renamed;
}

BOOL WINAPI stagedFlush(HANDLE file) {
    const bool afterRename =
        std::any_of(handleEvents.begin(), handleEvents.end(), [&](const HandleEvent& event) {
            return event.kind == HandleEvent::renamed && event.handle == file;
        });
    const DWORD failure = afterRename ? flushFailure : storeFailure;
    if (failure != 0) {
        SetLastError(failure);
        return FALSE;
    }
    handleEvents.push_back({HandleEvent::flushed, file});
    return FlushFileBuffers(file);
}

// What a save ends in: its failure (none when `failureStep` is nullptr), the
// text under the note's name (nullptr for none), and whether that name now
// names the file the save wrote rather than the note it had.
struct Outcome {
    const char* failureStep;
    DWORD failureCode;
    const char* textAfter;
    bool renamedOver;
};

constexpr Outcome savedByRename{nullptr, 0, "new text\n", true};
constexpr Outcome savedInPlace{nullptr, 0, "new text\n", false};
constexpr Outcome keptOldText(DWORD code) {
    return {"write", code, "old text\n", false};
}
// Renamed, but not confirmed stored: the note has the new text, and the save
// is told as failed so that the user saves again.
constexpr Outcome unconfirmed(DWORD code) {
    return {"write", code, "new text\n", true};
}
// A new note whose name cannot be made fails where it is made.
constexpr Outcome newNoteNotMade(DWORD code) {
    return {"open", code, nullptr, false};
}

struct SwapCase {
    const char* label;
    bool noteBefore;
    CallStage posixRename;
    CallStage plainRename;
    Outcome outcome;
    DWORD flushFailure = 0; // the flush after the rename fails with this code
    DWORD storeFailure = 0; // the flush of the filled temporary file fails with this code
};

class StagedSwapTest : public NotesTest, public ::testing::WithParamInterface<SwapCase> {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        posixRename = StagedCall{};
        plainRename = StagedCall{};
        handleEvents.clear();
        flushFailure = 0;
        storeFailure = 0;
        forgetVolumesWithoutPosixRename();
    }

private:
    StagedSeam<decltype(renameByHandleForSwap)> renameByHandle{renameByHandleForSwap, stagedRename};
    StagedSeam<decltype(flushForSave)> flush{flushForSave, stagedFlush};
};

TEST_P(StagedSwapTest, NoteHoldsTheOldOrTheNewTextAndNothingElseStays) {
    const SwapCase& c = GetParam();
    const Outcome& expected = c.outcome;
    const std::string path = notePath("note.md");
    std::optional<FileIdentity> noteBefore;
    if (c.noteBefore) {
        writeBytes(notes() / "note.md", "old text\n");
        ASSERT_TRUE(SetFileAttributesW(systemForm(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
        noteBefore = identityOf(systemForm(path));
        ASSERT_TRUE(noteBefore);
    }
    posixRename.stage = c.posixRename;
    plainRename.stage = c.plainRename;
    flushFailure = c.flushFailure;
    storeFailure = c.storeFailure;

    const WriteOutcome written = writeNote(path, "new text\r\n");

    if (expected.failureStep == nullptr) {
        EXPECT_TRUE(written.ok) << written.failureText;
    } else {
        EXPECT_EQ(written.failureText, std::string("Could not save file:\n") +
                                           expected.failureStep + " " + path + ": " +
                                           systemMessage(expected.failureCode));
    }
    if (c.storeFailure == 0) {
        EXPECT_GE(posixRename.calls, 1);
        EXPECT_EQ(posixRename.flags, 0x1u | 0x2u) << "REPLACE_IF_EXISTS | POSIX_SEMANTICS";
    }
    if (plainRename.calls > 0) {
        EXPECT_EQ(plainRename.flags, 0x1u) << "ReplaceIfExists";
        EXPECT_EQ(plainRename.handle, posixRename.handle) << "one handle, the temporary file's";
    }
    EXPECT_EQ(systemBytes(path),
              expected.textAfter ? std::optional<std::string>(expected.textAfter) : std::nullopt);
    const std::vector<std::string> left =
        expected.textAfter ? std::vector<std::string>{"note.md"} : std::vector<std::string>{};
    EXPECT_EQ(namesIn(notes()), left);
    EXPECT_EQ(namesIn(privateFolder()), std::vector<std::string>{});
    if (expected.textAfter != nullptr && posixRename.calls > 0) {
        EXPECT_EQ(identityOf(win32FormOf(posixRename.to)), identityOf(systemForm(path)))
            << "the rename by handle names the note";
    }
    if (c.noteBefore) {
        EXPECT_NE(GetFileAttributesW(systemForm(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
        EXPECT_EQ(identityOf(systemForm(path)) != noteBefore, expected.renamedOver)
            << "whether the note's name now names another file";
    }
    if (expected.renamedOver && expected.failureStep == nullptr) {
        // The rename is stored before the save is told done: the handle that
        // renamed is flushed after it.
        const auto renamed =
            std::find_if(handleEvents.begin(), handleEvents.end(), [](const HandleEvent& event) {
                return event.kind == HandleEvent::renamed;
            });
        ASSERT_NE(renamed, handleEvents.end());
        EXPECT_TRUE(std::any_of(renamed + 1, handleEvents.end(), [&](const HandleEvent& event) {
            return event.kind == HandleEvent::flushed && event.handle == renamed->handle;
        })) << "no flush of the renaming handle after the rename";
    }
}

constexpr DWORD busy = ERROR_SHARING_VIOLATION;
constexpr DWORD refused = ERROR_ACCESS_DENIED;
constexpr DWORD diskFull = ERROR_DISK_FULL;
constexpr DWORD ioError = ERROR_IO_DEVICE;
constexpr DWORD otherDevice = ERROR_NOT_SAME_DEVICE;

// The plain rename's answers, on a system without the POSIX rename.
const SwapCase plainRenameCases[] = {
    // A note that may be written but not renamed over is written in place.
    {"RefusedEveryTime", true, lacking, {refused, always}, savedInPlace},
    {"BusyEveryTime", true, lacking, {busy, always}, savedInPlace},
    {"BusyOnce", true, lacking, {busy, 1}, savedByRename},
    {"BusyTwiceOnANewNote", false, lacking, {busy, 2}, savedByRename},
    {"RefusedForANewNote", false, lacking, {refused, always}, newNoteNotMade(refused)},
    {"BusyForANewNote", false, lacking, {busy, always}, newNoteNotMade(busy)},
    {"DiskFull", true, lacking, {diskFull, always}, keptOldText(diskFull)},
    {"DeviceError", true, lacking, {ioError, always}, keptOldText(ioError)},
    {"NotSameDevice", true, lacking, {otherDevice, always}, keptOldText(otherDevice)},
    {"RenamedButNotConfirmed", true, lacking, {ioError, 1, true}, unconfirmed(ioError)},
    {"NewNoteRenamedButNotConfirmed", false, lacking, {ioError, 1, true}, unconfirmed(ioError)},
    // The rename took place but the flush that stores it failed.
    {"RenamedButNotStored", true, lacking, renames, unconfirmed(ioError), ioError},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, StagedSwapTest, ::testing::ValuesIn(plainRenameCases),
                         LabelName());

// The rename by handle with POSIX semantics, tried first.
const SwapCase posixRenameCases[] = {
    {"Renames", true, renames, renames, savedByRename},
    {"RenamesANewNote", false, renames, renames, savedByRename},
    // Each answer of a system or volume that has no such rename falls back
    // to the plain rename.
    {"InvalidParameter", true, {ERROR_INVALID_PARAMETER, always}, renames, savedByRename},
    {"InvalidFunction", true, {ERROR_INVALID_FUNCTION, always}, renames, savedByRename},
    {"NotSupported", true, {ERROR_NOT_SUPPORTED, always}, renames, savedByRename},
    {"NotImplemented", true, {ERROR_CALL_NOT_IMPLEMENTED, always}, renames, savedByRename},
    {"FileSystemLimitation", true, {errorFileSystemLimitation, always}, renames, savedByRename},
    // A busy or refused note is not handed to the plain rename, which would
    // fail alike: it is written in place.
    {"RefusedEveryTime", true, {refused, always}, renames, savedInPlace},
    {"BusyEveryTime", true, {busy, always}, renames, savedInPlace},
    {"BusyOnce", true, {busy, 1}, renames, savedByRename},
    {"BusyForANewNote", false, {busy, always}, renames, newNoteNotMade(busy)},
    // Any other failure is the save's: the plain rename is not tried.
    {"DeviceError", true, {ioError, always}, renames, keptOldText(ioError)},
    {"RenamedButNotConfirmed", true, {ioError, 1, true}, renames, unconfirmed(ioError)},
    {"RenamedButNotStored", true, renames, renames, unconfirmed(ioError), ioError},
    // The filled temporary file could not be stored: nothing is renamed, and
    // the failure is the write's.
    {"NotStoredBeforeTheRename", true, renames, renames, keptOldText(ioError), 0, ioError},
};

INSTANTIATE_TEST_SUITE_P(PosixRenameOutcomes, StagedSwapTest, ::testing::ValuesIn(posixRenameCases),
                         LabelName());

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

    for (const char* link : {"absolute.md", "relative.md"}) {
        SCOPED_TRACE(link);
        EXPECT_TRUE(sameFilePath(notePath(link), pathText(real)));
        const WriteOutcome written = writeNote(notePath(link), std::string("via ") + link);
        ASSERT_TRUE(written.ok) << written.failureText;
        EXPECT_EQ(readBytes(real), std::string("via ") + link);
        EXPECT_TRUE(sameFilePath(pathText(fs::path(posixRename.from).parent_path()),
                                 pathText(real.parent_path())))
            << pathText(fs::path(posixRename.from));
        EXPECT_EQ(namesIn(root / "elsewhere"), (std::vector<std::string>{"real.md"}));
        // Still a link: what the named file holds shows through it.
        writeBytes(real, std::string("changed behind ") + link);
        EXPECT_EQ(readNote(notePath(link)).editorText, std::string("changed behind ") + link);
    }
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"absolute.md", "relative.md"}));
}

} // namespace
} // namespace store_test::swap_cases
