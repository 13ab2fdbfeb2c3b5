// What only Windows can show: names that match without regard to case, the
// hidden, system and read-only marks, a note held open by another handle,
// paths past MAX_PATH checked through the system itself, and the system's own
// messages.
#include "store_fixture.h"
#include "windows_files.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/note_listing.h"
#include "store/notes_folder.h"
#include "text/paths.h"

#include <windows.h>

#include <algorithm>

namespace store_test {
namespace {

using store_test::operator<<;

constexpr DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

using WindowsNoteFilesTest = NotesTest;

DWORD attributesOf(std::string_view path) {
    return GetFileAttributesW(systemForm(path).c_str());
}

bool setAttributes(std::string_view path, DWORD attributes) {
    return SetFileAttributesW(systemForm(path).c_str(), attributes) != 0;
}

// ---- Names match without regard to case ---------------------------------------------

struct TakenNamesCase {
    const char* label;
    std::vector<const char*> files;
    const char* expected;
};

class UntitledCaseTest : public WindowsNoteFilesTest,
                         public ::testing::WithParamInterface<TakenNamesCase> {};

TEST_P(UntitledCaseTest, NameTakenInAnyCaseIsNotFree) {
    for (const char* name : GetParam().files) {
        writeBytes(notes() / name, "");
    }
    EXPECT_EQ(nextUntitledName(), std::optional<std::string>(GetParam().expected));
}

const TakenNamesCase takenNamesCases[] = {
    {"LowerCasePlainName", {"untitled.md"}, "Untitled 1.md"},
    {"UpperCaseRun", {"UNTITLED.MD", "UNTITLED 1.MD"}, "Untitled 2.md"},
    {"MixedCaseGap", {"untitled.Md", "uNTITLED 2.md"}, "Untitled 1.md"},
};

INSTANTIATE_TEST_SUITE_P(Names, UntitledCaseTest, ::testing::ValuesIn(takenNamesCases),
                         LabelName());

// ---- Hidden and system marks ---------------------------------------------------------

struct MarkCase {
    const char* label;
    DWORD attributes;
};

class KeptMarkTest : public WindowsNoteFilesTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(KeptMarkTest, SavingOverAMarkedNoteKeepsItsMarks) {
    const std::string path = notePath("marked.md");
    writeBytes(notes() / "marked.md", "old\n");
    ASSERT_TRUE(setAttributes(path, GetParam().attributes));
    ASSERT_EQ(attributesOf(path) & marks, GetParam().attributes);

    const WriteOutcome written = writeNote(path, "new\r\ntext");

    ASSERT_TRUE(written.ok) << written.failureText;
    EXPECT_EQ(systemBytes(path), std::optional<std::string>("new\ntext"));
    EXPECT_EQ(attributesOf(path) & marks, GetParam().attributes);
    EXPECT_EQ(attributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(listNotes(), (std::vector<std::string>{"marked.md"}));
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"marked.md"}));
}

const MarkCase markCases[] = {
    {"Hidden", FILE_ATTRIBUTE_HIDDEN},
    {"System", FILE_ATTRIBUTE_SYSTEM},
    {"HiddenAndSystem", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
};

INSTANTIATE_TEST_SUITE_P(Marks, KeptMarkTest, ::testing::ValuesIn(markCases), LabelName());

// The folder's own desktop.ini, hidden and system as Explorer writes it, is a
// file like any other: the folder is in use and gets no sample notes.
TEST_F(WindowsNoteFilesTest, HiddenSystemDesktopIniPreventsSeeding) {
    const std::string desktopIni = notePath("desktop.ini");
    writeBytes(notes() / "desktop.ini", "[.ShellClassInfo]\r\n");
    ASSERT_TRUE(setAttributes(desktopIni, marks));
    createWelcomeNote();
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"desktop.ini"}));
}

// ---- Read-only notes -----------------------------------------------------------------

TEST_F(WindowsNoteFilesTest, ReadOnlyNoteRefusesASaveAndIsDeletedAnyway) {
    const std::string path = notePath("locked.md");
    writeBytes(notes() / "locked.md", "kept\n");
    ASSERT_TRUE(setAttributes(path, FILE_ATTRIBUTE_READONLY));

    const WriteOutcome written = writeNote(path, "lost");

    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.failureText,
              "Could not save file:\nopen " + path + ": " + systemMessage(ERROR_ACCESS_DENIED));
    EXPECT_EQ(systemBytes(path), std::optional<std::string>("kept\n"));
    EXPECT_NE(attributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"locked.md"}));

    const DeleteOutcome deleted = deleteNote(path);
    EXPECT_TRUE(deleted.ok) << deleted.failureText;
    EXPECT_EQ(attributesOf(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(namesIn(notes()).empty());
}

// Another handle without FILE_SHARE_DELETE makes the removal fail after the
// read-only mark was cleared for it; the note that stays is read-only again.
TEST_F(WindowsNoteFilesTest, DeleteRefusedWhileTheNoteIsHeldOpenKeepsItReadOnly) {
    const std::string path = notePath("held.md");
    writeBytes(notes() / "held.md", "stays");
    ASSERT_TRUE(setAttributes(path, FILE_ATTRIBUTE_READONLY));
    const HANDLE held = CreateFileW(systemForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const DeleteOutcome deleted = deleteNote(path);
    CloseHandle(held);

    EXPECT_FALSE(deleted.ok);
    EXPECT_EQ(deleted.failureText, "Could not delete file:\nremove " + path + ": " +
                                       systemMessage(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(systemBytes(path), std::optional<std::string>("stays"));
    EXPECT_NE(attributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u);

    const DeleteOutcome released = deleteNote(path);
    EXPECT_TRUE(released.ok) << released.failureText;
    EXPECT_EQ(attributesOf(path), INVALID_FILE_ATTRIBUTES);
}

// ---- A note another program holds open ---------------------------------------------

// How another program holds the note: what it shares, and what a save does then.
struct HeldCase {
    const char* label;
    DWORD sharing;
    bool saves; // written where it stands; otherwise the save fails
};

class HeldNoteTest : public WindowsNoteFilesTest, public ::testing::WithParamInterface<HeldCase> {};

// A note that cannot be moved aside is found out before anything is made, so
// a failed save leaves the folder exactly as it was (Wine's ReplaceFileW would
// leave a scratch file per attempt); one that may be written is written in
// place. Once the other program lets go, the usual save works.
TEST_P(HeldNoteTest, SaveWritesInPlaceOrFailsLeavingTheFolderAsItWas) {
    const std::string path = notePath("held.md");
    writeBytes(notes() / "held.md", "old text\n");
    const HANDLE held = CreateFileW(systemForm(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    GetParam().sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const WriteOutcome written = writeNote(path, "new\r\n");
    const std::vector<std::string> namesWhileHeld = namesIn(notes());
    CloseHandle(held);

    if (GetParam().saves) {
        EXPECT_TRUE(written.ok) << written.failureText;
        EXPECT_EQ(systemBytes(path), std::optional<std::string>("new\n"));
    } else {
        EXPECT_EQ(written.failureText, "Could not save file:\nopen " + path + ": " +
                                           systemMessage(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(systemBytes(path), std::optional<std::string>("old text\n"));
    }
    EXPECT_EQ(namesWhileHeld, (std::vector<std::string>{"held.md"}));

    const WriteOutcome released = writeNote(path, "released");
    EXPECT_TRUE(released.ok) << released.failureText;
    EXPECT_EQ(systemBytes(path), std::optional<std::string>("released"));
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"held.md"}));
}

const HeldCase heldCases[] = {
    {"SharingNothing", 0, false},
    {"SharingReadOnly", FILE_SHARE_READ, false},
    {"SharingReadAndWrite", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
};

INSTANTIATE_TEST_SUITE_P(Sharing, HeldNoteTest, ::testing::ValuesIn(heldCases), LabelName());

// ---- Paths around MAX_PATH -----------------------------------------------------------

struct LengthCase {
    const char* label;
    std::size_t length; // UTF-16 units of the note's full path
};

class PathLengthTest : public WindowsNoteFilesTest,
                       public ::testing::WithParamInterface<LengthCase> {
protected:
    // A note path of exactly the case's length, in folders made below notesDir,
    // which becomes the note's own folder.
    std::string makeNotePath() {
        const std::size_t length = GetParam().length;
        std::string folder = notesDir;
        while (length > folder.size() + 150) {
            folder = joinPath({folder, std::string(100, 'f')});
        }
        EXPECT_TRUE(fsCreateFolders(folder).ok);
        notesDir = folder;
        const std::size_t nameLength = length - folder.size() - 1;
        return joinPath({folder, std::string(nameLength - 3, 'n') + ".md"});
    }
    std::string noteName(const std::string& path) const { return std::string(baseName(path)); }
};

TEST_P(PathLengthTest, NoteIsWrittenReadListedAndDeleted) {
    const std::string path = makeNotePath();
    ASSERT_EQ(path.size(), GetParam().length);

    const WriteOutcome written = writeNote(path, "long\r\nway");
    ASSERT_TRUE(written.ok) << written.failureText;
    EXPECT_EQ(systemBytes(path), std::optional<std::string>("long\nway"));
    const ReadOutcome read = readNote(path);
    EXPECT_TRUE(read.ok) << read.failureText;
    EXPECT_EQ(read.editorText, "long\r\nway");
    EXPECT_EQ(listNotes(), (std::vector<std::string>{noteName(path)}));

    const DeleteOutcome deleted = deleteNote(path);
    EXPECT_TRUE(deleted.ok) << deleted.failureText;
    EXPECT_EQ(systemBytes(path), std::nullopt);
    EXPECT_TRUE(fsListFolder(notesDir).entries.empty());
}

TEST_P(PathLengthTest, NoteIsSavedOverWhole) {
    const std::string path = makeNotePath();
    ASSERT_EQ(path.size(), GetParam().length);
    ASSERT_TRUE(writeNote(path, std::string(5000, 'x')).ok);

    const WriteOutcome written = writeNote(path, "short\r\n");

    ASSERT_TRUE(written.ok) << written.failureText;
    EXPECT_EQ(systemBytes(path), std::optional<std::string>("short\n"));
    const FsListing folder = fsListFolder(notesDir);
    ASSERT_EQ(folder.entries.size(), 1u) << "no temporary file may stay";
    EXPECT_EQ(folder.entries[0].name, noteName(path));
}

// The store hands paths from 248 units on in the extended form.
const LengthCase lengthCases[] = {
    {"LastOrdinary", 247}, {"FirstExtended", 248}, {"LongestBelowMaxPath", 259},
    {"MaxPath", 260},      {"PastMaxPath", 261},   {"FarPastMaxPath", 700},
};

INSTANTIATE_TEST_SUITE_P(Lengths, PathLengthTest, ::testing::ValuesIn(lengthCases), LabelName());

// ---- The system's messages -----------------------------------------------------------

// FormatMessageW's text for the code, US English first, as a single line.
std::optional<std::string> formatMessageText(DWORD code) {
    for (const DWORD language : {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 0}) {
        wchar_t* text = nullptr;
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        if (length == 0) {
            continue;
        }
        std::wstring wide(text, length);
        LocalFree(text);
        wide.erase(wide.find_last_not_of(L"\r\n") + 1);
        return pathText(fs::path(wide));
    }
    return std::nullopt;
}

class SystemMessageTest : public ::testing::TestWithParam<DWORD> {};

TEST_P(SystemMessageTest, MessageIsTheSystemsOwnLineForTheCode) {
    const std::string message = systemMessage(GetParam());
    EXPECT_FALSE(message.empty());
    EXPECT_NE(message.back(), '\n');
    EXPECT_NE(message.back(), '\r');
    EXPECT_EQ(message.rfind("winapi error #", 0), std::string::npos) << message;
    EXPECT_EQ(std::optional<std::string>(message), formatMessageText(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Codes, SystemMessageTest,
                         ::testing::Values(ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
                                           ERROR_ACCESS_DENIED, ERROR_DISK_FULL),
                         [](const ::testing::TestParamInfo<DWORD>& code) {
                             return "Code" + std::to_string(code.param);
                         });

// The failure texts tell the codes apart only by their messages.
TEST(SystemMessages, CodesTheStoreMeetsHaveDistinctMessages) {
    std::vector<std::string> messages;
    for (const DWORD code : {ERROR_INVALID_FUNCTION, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
                             ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL}) {
        messages.push_back(systemMessage(code));
    }
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(std::adjacent_find(messages.begin(), messages.end()), messages.end());
}

struct UnknownCodeCase {
    const char* label;
    DWORD code;
    const char* expected;
};

class UnknownCodeTest : public ::testing::TestWithParam<UnknownCodeCase> {};

TEST_P(UnknownCodeTest, CodeWithoutAMessageIsNamedByItsNumber) {
    ASSERT_EQ(formatMessageText(GetParam().code), std::nullopt);
    EXPECT_EQ(systemMessage(GetParam().code), GetParam().expected);
}

// The customer bit marks codes that no system message describes.
const UnknownCodeCase unknownCodeCases[] = {
    {"CustomerCode", 0x2000BEEF, "winapi error #536919791"},
    {"HighestCode", 0xFFFFFFFF, "winapi error #4294967295"},
};

INSTANTIATE_TEST_SUITE_P(Codes, UnknownCodeTest, ::testing::ValuesIn(unknownCodeCases),
                         LabelName());

} // namespace
} // namespace store_test
