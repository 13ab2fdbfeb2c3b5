// One volume's answer is not every volume's, on Windows and under Wine: a
// volume that answers the rename with POSIX semantics with "cannot" (87, 665)
// is not asked again, and another volume still is, in one process; every
// save renames. The volumes are staged through the store's seams: a note's
// folder tells which volume it is on.
#include "store_fixture.h"
#include "windows_files.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/windows/support.h"
#include "text/paths.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace store_test::volume_cases {
namespace {

using store_test::operator<<;

constexpr auto fileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
int posixRenames = 0; // FileRenameInfoEx asked
int plainRenames = 0; // FileRenameInfo asked

// Volume A answers the POSIX rename with `volumeAAnswer`, volume B renames:
// the notes of folder "a" are on A, those of folder "b" on B.
constexpr ULONGLONG volumeA = 0xA;
constexpr ULONGLONG volumeB = 0xB;
DWORD volumeAAnswer = 0;

bool onVolumeA(HANDLE file) {
    return finalPathOf(file).find(L"\\a\\") != std::wstring::npos;
}

BOOL WINAPI stagedVolumeOf(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                           DWORD size) {
    if (!GetFileInformationByHandleEx(file, kind, information, size)) {
        return FALSE;
    }
    if (kind == FileIdInfo) {
        static_cast<FILE_ID_INFO*>(information)->VolumeSerialNumber =
            onVolumeA(file) ? volumeA : volumeB;
    }
    return TRUE;
}

BOOL WINAPI stagedRenameByVolume(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                 DWORD size) {
    ++(kind == fileRenameInfoEx ? posixRenames : plainRenames);
    if (kind == fileRenameInfoEx && onVolumeA(file)) {
        SetLastError(volumeAAnswer);
        return FALSE;
    }
    return SetFileInformationByHandle(file, FileRenameInfo, information, size);
}

struct VolumeCase {
    const char* label;
    DWORD answer;
};

class VolumeMemoryTest : public NotesTest, public ::testing::WithParamInterface<VolumeCase> {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        forgetVolumesWithoutPosixRename();
    }

private:
    StagedSeam<decltype(renameByHandleForSwap)> renameByHandle{renameByHandleForSwap,
                                                               stagedRenameByVolume};
    StagedSeam<decltype(fileInformationForSave)> fileInformation{fileInformationForSave,
                                                                 stagedVolumeOf};
};

// Saves in turn on A, B, A, B: A is asked once, then remembered; B is asked
// every time, since A's answer is not its own. Every save renames.
TEST_P(VolumeMemoryTest, AVolumeThatCannotIsRememberedAsItselfAlone) {
    volumeAAnswer = GetParam().answer;
    for (const char* folder : {"a", "b"}) {
        fs::create_directories(notes() / folder);
        writeBytes(notes() / folder / "note.md", "old text\n");
    }
    struct Asked {
        int posix;
        int plain;
    };
    const std::vector<std::pair<const char*, Asked>> saves = {
        {"a", {1, 1}}, {"b", {1, 0}}, {"a", {0, 1}}, {"b", {1, 0}}};
    int round = 0;
    for (const auto& [folder, asked] : saves) {
        SCOPED_TRACE(std::string(folder) + " in round " + std::to_string(++round));
        posixRenames = 0;
        plainRenames = 0;
        const std::string path = joinPath({notesDir, folder, "note.md"});
        const std::optional<FileIdentity> before = identityOf(systemForm(path));
        const std::string text = "text of round " + std::to_string(round) + "\n";

        const WriteOutcome written = writeNote(path, text);

        EXPECT_TRUE(written.ok) << written.failureText;
        EXPECT_EQ(systemBytes(path), std::optional<std::string>(text));
        EXPECT_NE(identityOf(systemForm(path)), before) << "renamed over, not written in place";
        EXPECT_EQ(posixRenames, asked.posix) << "renames with POSIX semantics asked";
        EXPECT_EQ(plainRenames, asked.plain) << "plain renames asked";
        EXPECT_EQ(namesIn(notes() / folder), std::vector<std::string>{"note.md"});
    }
}

const VolumeCase volumeCases[] = {
    {"InvalidParameter", ERROR_INVALID_PARAMETER},
    {"FileSystemLimitation", errorFileSystemLimitation},
};

INSTANTIATE_TEST_SUITE_P(Answers, VolumeMemoryTest, ::testing::ValuesIn(volumeCases), LabelName());

} // namespace
} // namespace store_test::volume_cases
