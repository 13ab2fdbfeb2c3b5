// A note that does not tell all it is, on Windows and under Wine: a link
// count that cannot be read, streams that cannot be listed or that are there,
// rules that refuse READ_CONTROL, a volume that answers no security query.
// What the save cannot read counts as what a rename would lose, so the note
// is written in place; one whose rules are unknown still saves, its old text
// kept in the user's private folder, never where rules that are not the
// note's apply. Each staged through the store's seams on a plain note, which
// the system would otherwise rename over.
#include "save_stage_windows.h"
#include "store_fixture.h"
#include "windows_files.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/windows/support.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace store_test::probe_cases {
namespace {

using store_test::operator<<;

enum class Probe {
    none,
    linkCountUntold,    // FileStandardInfo fails
    streamsUnlisted,    // FindFirstStreamW fails with "access denied"
    namedStream,        // the note has a Zone.Identifier stream
    readControlRefused, // its rules let its text be read and written, not its rules
    securityUnanswered, // the volume answers no security query
};

Probe probe = Probe::none;
std::optional<FileIdentity> theNote;

bool isTheNote(HANDLE file) {
    return theNote && identityOf(file) == theNote;
}

BOOL WINAPI stagedFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                  DWORD size) {
    if (probe == Probe::linkCountUntold && kind == FileStandardInfo && isTheNote(file)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return GetFileInformationByHandleEx(file, kind, information, size);
}

HANDLE WINAPI stagedStreams(LPCWSTR path, STREAM_INFO_LEVELS level, LPVOID stream, DWORD flags) {
    if (probe == Probe::streamsUnlisted) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (probe == Probe::namedStream) {
        // A search handle of the note's folder listing stands for the stream
        // listing; the download mark is its first entry.
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(path, &found);
        auto* data = static_cast<WIN32_FIND_STREAM_DATA*>(stream);
        data->StreamSize.QuadPart = 26;
        wcscpy_s(data->cStreamName, L":Zone.Identifier:$DATA");
        return search;
    }
    return FindFirstStreamW(path, level, stream, flags);
}

BOOL WINAPI stagedGetSecurity(HANDLE file, SECURITY_INFORMATION what,
                              PSECURITY_DESCRIPTOR descriptor, DWORD size, LPDWORD needed) {
    if (probe == Probe::securityUnanswered && isTheNote(file)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return GetKernelObjectSecurity(file, what, descriptor, size, needed);
}

// What GENERIC_READ and GENERIC_WRITE stand for includes READ_CONTROL.
bool asksForTheRules(DWORD access) {
    return (access &
            (READ_CONTROL | GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED)) != 0;
}

// Where the kept copy may have gone: beside the note or in the private
// folder (as the system's rules allow), or only the private folder.
enum class CopyPlace { none, either, privateFolder };

struct ProbeCase {
    const char* label;
    Probe probe;
    bool inPlace;
    CopyPlace copy;
};

class UntoldNoteTest : public NotesTest, public ::testing::WithParamInterface<ProbeCase> {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        probe = Probe::none;
        theNote.reset();
    }

    SaveRecorder recorder;

private:
    StagedSeam<decltype(fileInformationForSave)> fileInformation{fileInformationForSave,
                                                                 stagedFileInformation};
    StagedSeam<decltype(findStreamsForSave)> streams{findStreamsForSave, stagedStreams};
    StagedSeam<decltype(getSecurityForSave)> security{getSecurityForSave, stagedGetSecurity};
};

TEST_P(UntoldNoteTest, IsWrittenInPlaceWithItsOldTextKeptWhereOnlyItsRulesApply) {
    const ProbeCase& c = GetParam();
    const std::string path = notePath("note.md");
    const std::wstring note = systemForm(path);
    writeBytes(notes() / "note.md", "old text\n");
    theNote = identityOf(note);
    ASSERT_TRUE(theNote);
    probe = c.probe;
    if (c.probe == Probe::readControlRefused) {
        recorder.refuseOpen = [](const std::wstring& opened, DWORD access) -> std::optional<DWORD> {
            if (opened.ends_with(L"\\note.md") && asksForTheRules(access)) {
                return ERROR_ACCESS_DENIED;
            }
            return std::nullopt;
        };
    }

    const WriteOutcome written = writeNote(path, "new text\r\n");

    EXPECT_TRUE(written.ok) << written.failureText;
    EXPECT_EQ(systemBytes(path), std::optional<std::string>("new text\n"));
    EXPECT_EQ(identityOf(note) == theNote, c.inPlace) << "written in place";
    const std::vector<std::wstring> copies = recorder.keptCopies();
    if (c.copy == CopyPlace::none) {
        EXPECT_TRUE(copies.empty());
    } else {
        ASSERT_FALSE(copies.empty()) << "no kept copy before the note was written in place";
        // The last copy made is the one that held the old text.
        const std::wstring& copy = copies.back();
        if (c.copy == CopyPlace::privateFolder) {
            for (const std::wstring& made : copies) {
                EXPECT_NE(made.find(L"\\local\\Vintrel Notes\\Recovery\\"), std::wstring::npos)
                    << "a copy not in the private folder: " << pathText(fs::path(made));
            }
        }
        const auto removedCopy =
            std::find_if(recorder.removed.begin(), recorder.removed.end(),
                         [&](const RemovedRecord& removed) { return removed.path == copy; });
        ASSERT_NE(removedCopy, recorder.removed.end()) << "the kept copy was not removed";
        EXPECT_EQ(removedCopy->bytes, std::optional<std::string>("old text\n"));
    }
    EXPECT_EQ(namesIn(notes()), std::vector<std::string>{"note.md"});
    EXPECT_EQ(namesIn(privateFolder()), std::vector<std::string>{});
}

const ProbeCase probeCases[] = {
    {"EverythingTold", Probe::none, false, CopyPlace::none},
    {"LinkCountUntold", Probe::linkCountUntold, true, CopyPlace::either},
    {"StreamsUnlisted", Probe::streamsUnlisted, true, CopyPlace::either},
    // A rename would drop the download mark.
    {"NamedStream", Probe::namedStream, true, CopyPlace::either},
    // Without the note's rules its copy cannot be made like it beside it.
    {"ReadControlRefused", Probe::readControlRefused, true, CopyPlace::privateFolder},
    {"SecurityUnanswered", Probe::securityUnanswered, true, CopyPlace::privateFolder},
};

INSTANTIATE_TEST_SUITE_P(Probes, UntoldNoteTest, ::testing::ValuesIn(probeCases), LabelName());

} // namespace
} // namespace store_test::probe_cases
