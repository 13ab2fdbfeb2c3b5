// Odd names and odd files: each has a clear behaviour and loses nothing.
#include "scenario.h"

#include <algorithm>

namespace scenario {
namespace {

using namespace std::string_literals;

using OddFiles = Scenario;

const std::string noFile = "The system cannot find the file specified.";
const std::string noPath = "The system cannot find the path specified.";
const std::string zeroByte = "The file holds a zero byte and is not UTF-8 text.";

// Names that are ordinary here although some are not elsewhere: emoji, a
// combining mark next to the same letter precomposed, right-to-left text, a
// right-to-left override, blanks in front and behind, and the device names
// Windows reserves (deviceNoteNames).
const std::vector<std::string> oddNoteNames{
    "\U0001F600 emoji.md",
    "e\u0301cole.md", // e + COMBINING ACUTE ACCENT
    "\u00E9cole.md",  // the same word precomposed: another name
    "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD.md",
    "a\u202Etxt.md", // RIGHT-TO-LEFT OVERRIDE
    " leading blank.md",
    "trailing blank .md",
    "CON.md",
    "NUL.txt",
    "com1.markdown",
};

// Files under these names load and save like any other, but the program
// never makes a new one: other Windows programs could neither open nor remove it.
const std::vector<std::string> deviceNoteNames{"CON.md", "NUL.txt", "com1.markdown"};

TEST_F(OddFiles, OddNamesAreListedExactlyInByteOrder) {
    for (const std::string& name : oddNoteNames) {
        writeNote(name, "text of " + name);
    }
    writeNote("blank after the extension.md ", "not a note: its extension is \".md \"");
    std::vector<std::string> expected = oddNoteNames;
    std::sort(expected.begin(), expected.end()); // bytes of the UTF-8 names
    user.step([&] { EXPECT_EQ(user.listItems(), expected); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
}

class OddName : public Scenario, public testing::WithParamInterface<std::string> {};

// Each odd name loads its own text, saves back to itself, and is what Save As
// writes when the user types it; a device's name is refused there.
TEST_P(OddName, LoadsSavesAndIsWrittenBySaveAs) {
    const std::string& name = GetParam();
    const std::string caption = captionOf(name);
    useFolderWith({{name, "line\n"}, {"other.md", "other"}});
    user.clickListItem(name);
    expectEditorAndCaption("line\r\n", caption);
    user.clickEditor();
    user.type("edited ");
    user.press(ctrl('S'));
    user.step([&] {
        EXPECT_EQ(readNoteBytes(name), "edited line\n");
        EXPECT_EQ(user.caption(), caption);
        std::filesystem::remove(notes() / name);
    });
    user.clickListItem("other.md");
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog(name);
    if (std::count(deviceNoteNames.begin(), deviceNoteNames.end(), name) != 0) {
        user.expectMessageBox(appName,
                              "Could not save file:\nopen " + notesDirText() + "\\" + name +
                                  ": The filename, directory name, or volume label syntax is "
                                  "incorrect.",
                              MB_ICONWARNING, IDOK);
        user.step([&] {
            EXPECT_EQ(user.caption(), captionOf(name, Mark::unsaved));
            EXPECT_EQ(user.editorText(), "other");
            EXPECT_EQ(user.listItems(), std::vector<std::string>{"other.md"});
        });
        user.close();
        answerSavePrompt(name, IDNO);
        EXPECT_EQ(runProgram(), 0);
        EXPECT_FALSE(std::filesystem::exists(notes() / name));
        return;
    }
    user.step([&] {
        EXPECT_EQ(user.caption(), caption);
        std::vector<std::string> listed{name, "other.md"};
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(user.listItems(), listed);
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes(name), "other");
}

INSTANTIATE_TEST_SUITE_P(Names, OddName, testing::ValuesIn(oddNoteNames),
                         [](const testing::TestParamInfo<std::string>& testCase) {
                             return "name" + std::to_string(testCase.index);
                         });

TEST_F(OddFiles, AFiftyMegabyteNoteLoadsWholeAndSavesBackByteForByte) {
    const std::string line = "A line of a long note, with \u00FC, \u20AC and \U0001F600 in it.\n";
    std::string note;
    note.reserve(50'000'000 + line.size());
    while (note.size() < 50'000'000) {
        note += line;
    }
    useFolderWith({{"big.md", note}});
    user.clickListItem("big.md");
    user.step([&] {
        std::string shown;
        shown.reserve(note.size() * 2);
        for (char c : note) {
            if (c == '\n') {
                shown += '\r';
            }
            shown += c;
        }
        const std::string inEditor = user.editorText();
        EXPECT_EQ(inEditor.size(), shown.size());
        EXPECT_TRUE(inEditor == shown) << "the editor does not hold the whole note";
    });
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
    const std::string saved = readNoteBytes("big.md");
    EXPECT_EQ(saved.size(), note.size());
    EXPECT_TRUE(saved == note) << "the saved note differs from the loaded one";
}

struct VanishCase {
    const char* name;
    bool unsavedText;
    int promptAnswer; // 0 when no prompt comes
    bool goneDuringPrompt;
    const char* editorAfter;
    std::string captionAfter;
};

class VanishingNote : public Scenario, public testing::WithParamInterface<VanishCase> {};

// The list still shows the note, the file is gone: the read box tells why and
// the editor keeps what it had, saved or not.
TEST_P(VanishingNote, ShowsTheOpenBoxAndTheEditorKeepsItsText) {
    const VanishCase& c = GetParam();
    useFolderWith({{"a.md", "A"}, {"gone.md", "G"}});
    user.clickListItem("a.md");
    if (c.unsavedText) {
        user.clickEditor();
        user.type("unsaved ");
    }
    if (!c.goneDuringPrompt) {
        user.step([&] { std::filesystem::remove(notes() / "gone.md"); });
    }
    user.clickListItem("gone.md");
    if (c.promptAnswer != 0) {
        if (c.goneDuringPrompt) {
            user.step([&] { std::filesystem::remove(notes() / "gone.md"); });
        }
        answerSavePrompt("a.md", c.promptAnswer);
    }
    user.expectMessageBox(appName,
                          "Could not open file:\nopen " + notesDirText() + "\\gone.md: " + noFile,
                          MB_ICONWARNING, IDOK);
    expectEditorAndCaption(c.editorAfter, c.captionAfter);
    user.close();
    if (c.unsavedText && c.promptAnswer == IDNO) {
        answerSavePrompt("a.md", IDNO);
    }
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("a.md"), c.promptAnswer == IDYES ? "unsaved A" : "A");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VanishingNote,
    testing::Values(
        VanishCase{"clean", false, 0, false, "A", captionOf("a.md")},
        // No lets the flow go on, but the failed load changes nothing.
        VanishCase{"unsavedNo", true, IDNO, false, "unsaved A", captionOf("a.md", Mark::unsaved)},
        VanishCase{"unsavedYes", true, IDYES, false, "unsaved A", captionOf("a.md")},
        VanishCase{"goneWhileThePromptIsUp", true, IDYES, true, "unsaved A", captionOf("a.md")}),
    [](const testing::TestParamInfo<VanishCase>& testCase) { return testCase.param.name; });

TEST_F(OddFiles, NotesFolderRemovedWhileRunningLosesNoText) {
    useFolderWith({{"a.md", "A"}});
    const std::string path = notesDirText() + "\\a.md";
    const std::string untitled = notesDirText() + "\\Untitled.md";
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("keep ");
    user.step([&] { std::filesystem::remove_all(notes()); });
    user.press(ctrl('S'));
    user.expectMessageBox(appName, "Could not save file:\nopen " + path + ": " + noPath,
                          MB_ICONWARNING, IDOK);
    // A failed save during the prompt stops New Note in Folder: the text stays.
    user.chooseMenu("File", "New Note in Folder");
    answerSavePrompt("a.md", IDYES);
    user.expectMessageBox(appName, "Could not save file:\nopen " + path + ": " + noPath,
                          MB_ICONWARNING, IDOK);
    expectEditorAndCaption("keep A", captionOf("a.md", Mark::unsaved));
    // Save As offers no way into the missing folder.
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog("elsewhere");
    user.cancelFileDialog();
    user.step([&] {
        EXPECT_EQ(user.fileDialogs().back().refused.size(), 1u);
        EXPECT_EQ(user.editorText(), "keep A");
    });
    // After the user's No, New Note in Folder silently names a note it could
    // not create; the refilled list is empty and saving it says why.
    user.chooseMenu("File", "New Note in Folder");
    answerSavePrompt("a.md", IDNO);
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("Untitled.md"));
        EXPECT_EQ(user.editorText(), "");
        EXPECT_TRUE(user.listItems().empty());
    });
    user.type("later");
    user.press(ctrl('S'));
    user.expectMessageBox(appName, "Could not save file:\nopen " + untitled + ": " + noPath,
                          MB_ICONWARNING, IDOK);
    user.step([&] {
        EXPECT_EQ(user.editorText(), "later");
        std::filesystem::create_directories(notes());
    });
    user.press(ctrl('S')); // the folder is back: the same path now works
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("Untitled.md"));
        EXPECT_EQ(user.listItems(), (std::vector<std::string>{"Untitled.md"}));
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("Untitled.md"), "later");
}

struct BytesCase {
    const char* name;
    std::string onDisk;
    std::string inEditor;
    std::string savedBack;
    bool notUtf8; // saving asks first, and is answered Yes here
};

class NoteBytes : public Scenario, public testing::WithParamInterface<BytesCase> {};

// Bytes that are not UTF-8 show as U+FFFD, each on its own, and are written
// back as U+FFFD once the user agrees; a lone surrogate's three-byte form and
// a byte-order mark stay as they are, and saving them asks nothing.
TEST_P(NoteBytes, LoadAsTheEditorShowsThemAndSaveBack) {
    const BytesCase& c = GetParam();
    useFolderWith({{"odd.md", c.onDisk}});
    user.clickListItem("odd.md");
    user.step([&] { EXPECT_EQ(user.editorText(), c.inEditor); });
    user.press(ctrl('S'));
    if (c.notUtf8) {
        user.expectMessageBox(appName, notUtf8Question("odd.md"), MB_YESNO | MB_ICONWARNING, IDYES);
    }
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(user.messageBoxes().size(), c.notUtf8 ? 1u : 0u);
    EXPECT_EQ(readNoteBytes("odd.md"), c.savedBack);
}

const std::string fffd = "\uFFFD";

INSTANTIATE_TEST_SUITE_P(
    Table, NoteBytes,
    testing::Values(
        BytesCase{"strayBytes", "ok \xFF\xFE end", "ok " + fffd + fffd + " end",
                  "ok " + fffd + fffd + " end", true},
        BytesCase{"cutShortAtTheEnd", "caf\xC3", "caf" + fffd, "caf" + fffd, true},
        BytesCase{"overlongSlash", "a\xC0\xAFz", "a" + fffd + fffd + "z", "a" + fffd + fffd + "z",
                  true},
        BytesCase{"aboveTheLastCharacter", "\xF4\x90\x80\x80\n", fffd + fffd + fffd + fffd + "\r\n",
                  fffd + fffd + fffd + fffd + "\n", true},
        BytesCase{"loneSurrogate", "x\xED\xA0\x80y", "x\xED\xA0\x80y", "x\xED\xA0\x80y", false},
        BytesCase{"byteOrderMark", "\xEF\xBB\xBFhi\r\n", "\xEF\xBB\xBFhi\r\n", "\xEF\xBB\xBFhi\n",
                  false}),
    [](const testing::TestParamInfo<BytesCase>& testCase) { return testCase.param.name; });

struct UnreadableCase {
    const char* name;
    const char* file;
    std::string onDisk;
};

class UnreadableNote : public Scenario, public testing::WithParamInterface<UnreadableCase> {};

// A text with a zero byte has no form in the editor: the read box says so and
// the user's unsaved text stays, even after No to the prompt.
TEST_P(UnreadableNote, IsRefusedWithTheReadBoxAndTheTextStays) {
    const UnreadableCase& c = GetParam();
    useFolderWith({{"a.md", "A"}, {c.file, c.onDisk}});
    user.clickListItem("a.md");
    user.clickEditor();
    user.type("unsaved ");
    user.clickListItem(c.file);
    answerSavePrompt("a.md", IDNO);
    user.expectMessageBox(
        appName, "Could not open file:\nread " + notesDirText() + "\\" + c.file + ": " + zeroByte,
        MB_ICONWARNING, IDOK);
    expectEditorAndCaption("unsaved A", captionOf("a.md", Mark::unsaved));
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes(c.file), c.onDisk); // refusing to read changes nothing
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableNote,
    testing::Values(UnreadableCase{"utf16WithMark", "utf16.txt", "\xFF\xFEh\0i\0"s},
                    UnreadableCase{"zeroInTheMiddle", "middle.md", "ab\0cd"s},
                    UnreadableCase{"onlyAZero", "zero.md", "\0"s}),
    [](const testing::TestParamInfo<UnreadableCase>& testCase) { return testCase.param.name; });

} // namespace
} // namespace scenario
