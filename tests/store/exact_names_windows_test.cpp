// Names the ordinary Windows path form would turn into something else: a
// device's name ("nul.md"), a name ending in a dot or a blank ("a.md." would
// become "a.md"). The store reaches the file of that exact name. And one file
// reached by other spellings (another case, its short name) is one file.
#include "store_fixture.h"
#include "windows_files.h"

#include "store/note_files.h"

#include <windows.h>

#include <algorithm>

namespace store_test {
namespace {

using store_test::operator<<;

struct ExactNameCase {
    const char* label;
    const char* name;
};

class ExactNameTest : public NotesTest, public ::testing::WithParamInterface<ExactNameCase> {};

// "a.md" stands beside each, as the name a dropped dot or blank would reach.
TEST_P(ExactNameTest, FileIsReadSavedAndDeletedUnderItsExactName) {
    const std::string name = GetParam().name;
    const std::string path = notePath(name);
    writeBytes(notes() / "a.md", "neighbour\n");
    writeBytes(notes() / utf8Path(name), "held text\n");
    std::vector<std::string> both{"a.md", name};
    std::sort(both.begin(), both.end());

    const ReadOutcome read = readNote(path);
    EXPECT_TRUE(read.ok) << read.failureText;
    EXPECT_EQ(read.editorText, "held text\r\n");

    const WriteOutcome written = writeNote(path, "saved\r\n");
    EXPECT_TRUE(written.ok) << written.failureText;
    EXPECT_EQ(readBytes(notes() / utf8Path(name)), "saved\n");
    EXPECT_EQ(readBytes(notes() / "a.md"), "neighbour\n");
    EXPECT_EQ(namesIn(notes()), both);
    EXPECT_FALSE(sameFilePath(path, notePath("a.md")));

    const DeleteOutcome deleted = deleteNote(path);
    EXPECT_TRUE(deleted.ok) << deleted.failureText;
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"a.md"}));
}

const ExactNameCase exactNameCases[] = {
    {"Nul", "nul.md"},        {"ConUpperCase", "CON.md"}, {"Aux", "aux.txt"},
    {"Com1", "com1.md"},      {"Lpt1", "lpt1.markdown"},  {"BlankBeforeTheDot", "nul .md"},
    {"TrailingDot", "a.md."}, {"TrailingBlank", "a.md "}, {"TrailingDots", "a.md.."},
};

INSTANTIATE_TEST_SUITE_P(Names, ExactNameTest, ::testing::ValuesIn(exactNameCases), LabelName());

using SameFileTest = NotesTest;

// Save As onto the file the note came from, spelled otherwise, is the same
// file: letters in another case (beyond ASCII too) or its 8.3 short name.
TEST_F(SameFileTest, OtherSpellingsOfOneFileAreTheSameFile) {
    const std::string name = "\xC3\x84rger with a long name.md"; // Ärger
    writeBytes(notes() / utf8Path(name), "text");
    writeBytes(notes() / "other.md", "text");
    const std::string path = notePath(name);

    EXPECT_TRUE(sameFilePath(path, notePath("\xC3\xA4rger with a long name.md"))); // ärger
    EXPECT_TRUE(sameFilePath(path, notePath("\xC3\x84RGER WITH A LONG NAME.MD")));
    EXPECT_FALSE(sameFilePath(path, notePath("other.md")));

    std::wstring shortForm(MAX_PATH * 2, L'\0');
    const DWORD length = GetShortPathNameW(systemForm(path).c_str(), shortForm.data(),
                                           static_cast<DWORD>(shortForm.size()));
    shortForm.resize(length < shortForm.size() ? length : 0);
    if (shortForm.empty() || shortForm == systemForm(path)) {
        GTEST_SKIP() << "this volume gives the file no short name";
    }
    EXPECT_TRUE(sameFilePath(path, pathText(fs::path(shortForm)))) << pathText(fs::path(shortForm));
}

} // namespace
} // namespace store_test
