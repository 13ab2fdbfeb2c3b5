// A note written in place whose rewrite fails midway, on Windows and under
// Wine (a device error, a network volume that drops, memory that runs out),
// staged through the store's seam for writes: the old text goes back, or it
// stays whole in a kept copy that the failure names, and nothing else is
// left. Before the note's first byte changes, that copy is stored on the
// device, and it goes through its own handle once the note is stored.
#include "rewrite_failures.h"
#include "save_stage_windows.h"
#include "store_fixture.h"
#include "windows_files.h"

#include "store/fs.h"
#include "store/note_files.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace store_test::failure_cases {
namespace {

using store_test::operator<<;

constexpr const char* oldText = "an old text, longer than the new one\n";
constexpr const char* newText = "new text\n";
constexpr DWORD firstBytes = 4; // the new text's bytes the note takes before the rewrite fails
constexpr const char* keptCopyWords =
    "\n\nThe note may hold only part of the new text. Its old text is kept in:\n";

bool isTheNote(const std::wstring& path) {
    return path.ends_with(L"\\note.md");
}

// The note has a second name, so that the save writes it in place.
class InPlaceFailureTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        writeBytes(notes() / "note.md", oldText);
        ASSERT_TRUE(CreateHardLinkW(systemForm(notePath("second.md")).c_str(),
                                    systemForm(notePath("note.md")).c_str(), nullptr));
    }

    // Every name the save may have left, in the notes folder and the private
    // folder.
    std::vector<std::string> namesLeft() const {
        std::vector<std::string> names = namesIn(notes());
        for (const std::string& name : namesIn(privateFolder())) {
            names.push_back("private: " + name);
        }
        return names;
    }

    SaveRecorder recorder;
};

// The message the failure of `rewrite` carries.
std::string messageOf(Rewrite rewrite) {
    switch (rewrite) {
    case Rewrite::throws: return systemMessage(ERROR_NOT_ENOUGH_MEMORY);
    case Rewrite::writesNothing: return "The system wrote none of the bytes and named no error.";
    case Rewrite::failsOnce:
    case Rewrite::failsToTheEnd: break;
    }
    return systemMessage(ERROR_IO_DEVICE);
}

class RewriteFailureTest : public InPlaceFailureTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RewriteFailureTest, OldTextIsInTheNoteOrWholeInTheCopyTheFailureNames) {
    const FailureCase& c = GetParam();
    int noteWrites = 0;
    recorder.stageWrite = [&](const std::wstring& path,
                              DWORD) -> std::optional<SaveRecorder::WriteAnswer> {
        if (!isTheNote(path)) {
            return std::nullopt;
        }
        ++noteWrites;
        if (noteWrites == 1) {
            return SaveRecorder::WriteAnswer{firstBytes, 0};
        }
        if (c.rewrite == Rewrite::throws) {
            throw std::bad_alloc();
        }
        if (c.rewrite == Rewrite::writesNothing && noteWrites == 2) {
            return SaveRecorder::WriteAnswer{0, 0};
        }
        if (noteWrites == 2 || c.rewrite == Rewrite::failsToTheEnd) {
            return SaveRecorder::WriteAnswer{0, ERROR_IO_DEVICE};
        }
        return std::nullopt;
    };
    const std::string path = notePath("note.md");

    const WriteOutcome written = writeNote(path, newText);

    EXPECT_FALSE(written.ok);
    const std::string failure = "Could not save file:\nwrite " + path + ": " + messageOf(c.rewrite);
    if (c.oldTextBack) {
        EXPECT_EQ(written.failureText, failure);
        EXPECT_EQ(written.keptCopy, "");
        EXPECT_EQ(systemBytes(path), std::optional<std::string>(oldText));
        EXPECT_EQ(namesLeft(), (std::vector<std::string>{"note.md", "second.md"}));
        return;
    }
    ASSERT_FALSE(written.keptCopy.empty()) << written.failureText;
    EXPECT_EQ(written.failureText, failure + keptCopyWords + written.keptCopy);
    EXPECT_EQ(systemBytes(written.keptCopy), std::optional<std::string>(oldText));
    const std::optional<std::string> note = systemBytes(path);
    EXPECT_NE(note, std::optional<std::string>(oldText)) << "the note took the first bytes";
    EXPECT_EQ(systemBytes(notePath("second.md")), note);
    std::vector<std::string> expected{"note.md", "second.md"};
    const std::string copyName(baseName(written.keptCopy));
    expected.push_back(namesIn(notes()).size() == 3 ? copyName : "private: " + copyName);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> left = namesLeft();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
}

INSTANTIATE_TEST_SUITE_P(Rewrites, RewriteFailureTest, ::testing::ValuesIn(failureCases),
                         LabelName());

// Memory that runs out before the note's first byte changes (as the program
// notes the save under way) leaves the note whole, so its copy goes.
TEST_F(InPlaceFailureTest, ExceptionBeforeTheNoteChangesLeavesNoCopy) {
    const std::string path = notePath("note.md");

    const WriteOutcome written = writeNote(
        path, newText, [](const std::string&, std::string_view) { throw std::bad_alloc(); });

    EXPECT_EQ(written.failureText, "Could not save file:\nwrite " + path + ": " +
                                       systemMessage(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(written.keptCopy, "");
    EXPECT_EQ(systemBytes(path), std::optional<std::string>(oldText));
    EXPECT_FALSE(recorder.keptCopies().empty());
    EXPECT_EQ(namesLeft(), (std::vector<std::string>{"note.md", "second.md"}));
}

// When the note is first written, its old text is whole in a copy that was
// flushed to the device (its bytes are read where it goes, through the
// handle that holds it: nobody else can open it meanwhile).
TEST_F(InPlaceFailureTest, KeptCopyIsStoredBeforeTheNoteChanges) {
    bool checked = false;
    recorder.stageWrite = [&](const std::wstring& path,
                              DWORD) -> std::optional<SaveRecorder::WriteAnswer> {
        if (isTheNote(path) && !checked) {
            checked = true;
            const auto stored =
                std::find_if(recorder.flushed.begin(), recorder.flushed.end(), isKeptCopyPath);
            EXPECT_NE(stored, recorder.flushed.end()) << "no kept copy was flushed";
            WIN32_FILE_ATTRIBUTE_DATA copy{};
            if (stored != recorder.flushed.end() &&
                GetFileAttributesExW(stored->c_str(), GetFileExInfoStandard, &copy)) {
                EXPECT_EQ(copy.nFileSizeLow, std::string_view(oldText).size());
            } else {
                ADD_FAILURE() << "the kept copy cannot be asked";
            }
        }
        return std::nullopt;
    };

    const WriteOutcome written = writeNote(notePath("note.md"), newText);

    EXPECT_TRUE(written.ok) << written.failureText;
    EXPECT_TRUE(checked);
    EXPECT_EQ(systemBytes(notePath("second.md")), std::optional<std::string>(newText));
    EXPECT_EQ(namesLeft(), (std::vector<std::string>{"note.md", "second.md"}));
}

// The save holds its kept copy, sharing nothing, until the note is whole and
// stored, and removes it through that handle: no scanner or sync client can
// open it meanwhile, and a volume that refuses deletions by name (a share
// that allows writing but not deleting, a program holding the name) cannot
// keep it.
TEST_F(InPlaceFailureTest, KeptCopyGoesThroughItsHandleOnceTheNoteIsStored) {
    recorder.refusedRemovals = 1000;
    std::optional<DWORD> othersOpen;
    recorder.stageWrite = [&](const std::wstring& path,
                              DWORD) -> std::optional<SaveRecorder::WriteAnswer> {
        if (isTheNote(path) && !othersOpen && !recorder.keptCopies().empty()) {
            const HANDLE other = CreateFileW(recorder.keptCopies().back().c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr);
            othersOpen = other == INVALID_HANDLE_VALUE ? GetLastError() : DWORD{0};
            if (other != INVALID_HANDLE_VALUE) {
                CloseHandle(other);
            }
        }
        return std::nullopt;
    };

    const WriteOutcome written = writeNote(notePath("note.md"), newText);

    EXPECT_TRUE(written.ok) << written.failureText;
    EXPECT_EQ(othersOpen, std::optional<DWORD>(ERROR_SHARING_VIOLATION));
    // Under Wine a copy beside the note is refused (its rules cannot be
    // matched) and goes as well, before the one in the private folder.
    for (const RemovedRecord& removed : recorder.removed) {
        EXPECT_TRUE(isKeptCopyPath(removed.path));
        EXPECT_TRUE(removed.throughHandle);
    }
    ASSERT_FALSE(recorder.removed.empty());
    const RemovedRecord& removed = recorder.removed.back();
    EXPECT_EQ(removed.bytes, std::optional<std::string>(oldText));
    // Every flush of the note came before.
    std::size_t noteFlushes = 0;
    for (std::size_t i = 0; i < recorder.flushed.size(); ++i) {
        if (isTheNote(recorder.flushed[i])) {
            noteFlushes = i + 1;
        }
    }
    EXPECT_GT(noteFlushes, 0u);
    EXPECT_EQ(removed.afterFlushes, noteFlushes) << "the copy went before the note was stored";
    EXPECT_EQ(namesLeft(), (std::vector<std::string>{"note.md", "second.md"}));
    EXPECT_EQ(namesIn(privateFolder()), std::vector<std::string>{});
}

} // namespace
} // namespace store_test::failure_cases
