/*
 * Drives the store's reading, saving, deleting and naming of notes on real files, and looks at the
 * result from outside it: writeBytes places the bytes, readBytes and namesIn tell what is left in
 * the folder. Tables of labelled cases feed the parameterized tests, and single tests take the
 * situations that fit no table. The state they share is notesDir: notePath joins names to it, and
 * listNotes and nextUntitledName look in it, so a test that points it elsewhere moves them all.
 * Failures are compared as whole texts, heading, step, path and message together, so a change of
 * wording in the store shows here.
 */
#include "store_fixture.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/note_listing.h"
#include "store/notes_folder.h"
#include "text/paths.h"

#include <algorithm>
#include <functional>

namespace store_test {
namespace {

using store_test::operator<<;

using NoteFilesTest = NotesTest;

// ---- Reading and writing round trips -----------------------------------------

struct RoundTrip {
    // The suite's name generator makes the test's name from this. GoogleTest wants such names
    // unique within a suite and made of letters, digits and underscores, so a new case needs a
    // label of that form.
    const char* label;
    std::string onDisk;
    std::string inEditor;
    // Kept apart from onDisk because a round trip is not always the identity: a file holding
    // "one\r\ntwo\r\n" comes back as "one\ntwo\n".
    std::string writtenBack;
};

class RoundTripTest : public NoteFilesTest, public ::testing::WithParamInterface<RoundTrip> {};

// The text written is the very text read, so each case checks both conversions and that the second
// undoes the first. The failed reads stop the test, since an empty editor text would otherwise be
// saved over the note.
TEST_P(RoundTripTest, ReadGivesCrLfAndWritingGivesLf) {
    const RoundTrip& trip = GetParam();
    writeBytes(notes() / "note.md", trip.onDisk);

    const ReadOutcome read = readNote(notePath("note.md"));
    ASSERT_TRUE(read.ok) << read.failureText;
    EXPECT_EQ(read.editorText, trip.inEditor);

    const WriteOutcome written = writeNote(notePath("note.md"), read.editorText);
    ASSERT_TRUE(written.ok) << written.failureText;
    EXPECT_EQ(readBytes(notes() / "note.md"), trip.writtenBack);
    // The note must be alone in the folder afterwards: a save that left a helper file beside it
    // would fail here even with the right bytes in the note.
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"note.md"}));
}

// A CR is part of a line break only directly before an LF. In "one\r\r\ntwo" the first CR is a
// lone one, and the save keeps all three characters: written as "one\r\ntwo", the next read would
// take the rest for one plain break and the lone CR would be lost. "Mixed" has each kind in one
// text: its LF and CR LF both reach the editor as CR LF, while the CR between c and d stays alone.
const RoundTrip roundTrips[] = {
    {"LineFeeds", "one\ntwo\n", "one\r\ntwo\r\n", "one\ntwo\n"},
    {"CrLf", "one\r\ntwo\r\n", "one\r\ntwo\r\n", "one\ntwo\n"},
    {"LoneCrStays", "one\rtwo", "one\rtwo", "one\rtwo"},
    {"CrCrLfKeepsItsLoneCr", "one\r\r\ntwo", "one\r\r\ntwo", "one\r\r\ntwo"},
    {"Mixed", "a\nb\r\nc\rd\n\n", "a\r\nb\r\nc\rd\r\n\r\n", "a\nb\nc\rd\n\n"},
    {"Empty", "", "", ""},
    {"ByteOrderMarkKept", "\xEF\xBB\xBFhead\n", "\xEF\xBB\xBFhead\r\n", "\xEF\xBB\xBFhead\n"},
    // The store passes bytes through; the editor shows invalid ones as U+FFFD.
    {"InvalidUtf8PassesThrough", "a\xFF\xC3(\n", "a\xFF\xC3(\r\n", "a\xFF\xC3(\n"},
    {"LoneSurrogateFormKept", "\xED\xA0\x80!", "\xED\xA0\x80!", "\xED\xA0\x80!"},
    {"FourByteCharacter", "\xF0\x9F\x93\x9D\n", "\xF0\x9F\x93\x9D\r\n", "\xF0\x9F\x93\x9D\n"},
};

INSTANTIATE_TEST_SUITE_P(Texts, RoundTripTest, ::testing::ValuesIn(roundTrips), LabelName());

TEST_F(NoteFilesTest, WriteReplacesTheWholeContentAndCreatesAMissingFile) {
    // The old content is far longer than the new: a save that wrote over the start without cutting
    // the file would leave thousands of x after "short\n".
    writeBytes(notes() / "long.md", std::string(10000, 'x'));
    ASSERT_TRUE(writeNote(notePath("long.md"), "short\r\n").ok);
    EXPECT_EQ(readBytes(notes() / "long.md"), "short\n");

    ASSERT_TRUE(writeNote(notePath("new.md"), "fresh\r\nnote").ok);
    EXPECT_EQ(readBytes(notes() / "new.md"), "fresh\nnote");
    EXPECT_FALSE(fsGetReadOnly(notePath("new.md")).readOnly);
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"long.md", "new.md"}));
}

// Past the ordinary length limit of Windows paths the system is handed the
// extended-length form; every operation must still reach the note.
class FarNoteTest : public NoteFilesTest {
protected:
    // The base SetUp comes first because the loop lengthens the notesDir it leaves. A level adds
    // 32 characters and a separator, so a folder path of 70 characters grows by ten levels to 400
    // and the loop ends. The length is gathered over many levels because a single name that long
    // would break the limit on one name instead.
    void SetUp() override {
        NoteFilesTest::SetUp();
        std::string deep = notesDir;
        for (int level = 0; deep.size() < 400; ++level) {
            deep = joinPath({deep, "folder number " + std::to_string(level) + " with a long name"});
        }
        ASSERT_TRUE(fsCreateFolders(deep).ok);
        // From here notePath, listNotes and nextUntitledName work in the deep folder, which must
        // therefore exist already.
        notesDir = deep;
        path = joinPath({deep, "far away.md"});
        ASSERT_GT(path.size(), 400u);
    }
    std::string path;
};

TEST_F(FarNoteTest, NotesFarPastTheOrdinaryPathLengthWork) {
    ASSERT_TRUE(writeNote(path, "far\r\naway").ok);
    const ReadOutcome read = readNote(path);
    EXPECT_TRUE(read.ok) << read.failureText;
    EXPECT_EQ(read.editorText, "far\r\naway");
    EXPECT_EQ(listNotes(), (std::vector<std::string>{"far away.md"}));
    // A note of another name takes nothing from the untitled sequence. The answer alone would not
    // prove that the folder was reached, as a missing folder gives the same one; the listing
    // before it does.
    EXPECT_EQ(nextUntitledName(), std::optional<std::string>("Untitled.md"));
    EXPECT_TRUE(deleteNote(path).ok);
    EXPECT_TRUE(listNotes().empty());
}

// The first save creates the note and the second meets an existing file, which is the case the
// test above does not reach.
TEST_F(FarNoteTest, NoteFarPastTheOrdinaryPathLengthIsSavedOver) {
    ASSERT_TRUE(writeNote(path, "far\r\naway").ok);
    ASSERT_TRUE(writeNote(path, "again").ok);
    EXPECT_EQ(readNote(path).editorText, "again");
    // The plain folder listing is asked, not the list of notes, so that a leftover counts whatever
    // its name. The size is asserted before the first entry is used, since an empty listing has
    // none.
    const FsListing folder = fsListFolder(notesDir);
    ASSERT_EQ(folder.entries.size(), 1u) << "no temporary file may stay";
    EXPECT_EQ(folder.entries[0].name, "far away.md");
    EXPECT_TRUE(deleteNote(path).ok);
    EXPECT_TRUE(listNotes().empty());
}

// ---- Failure texts ---------------------------------------------------------------

enum class Action { read, write };

struct FailureTextCase {
    const char* label;
    // Runs before the folder's names are noted, so whatever it makes belongs to the state the
    // failure must preserve.
    std::function<void(const fs::path& notes)> prepare;
    const char* name; // joined to notesDir
    Action action;
    std::uint32_t code;  // the Windows error code met; 0 for a text of the program's own
    const char* message; // after "<step> <path>: ": the English message for code, or
                         // the program's own text
    const char* step;
};

class FailureTextTest : public NoteFilesTest,
                        public ::testing::WithParamInterface<FailureTextCase> {};

// The expected text is put together from the case. For "ReadMissingFile" it is "Could not open
// file:\n", then "open", the path, a colon and the system's message. The heading follows the
// action and the step follows where it failed, so a read that opens but cannot go on says "Could
// not open file:" and then "read".
TEST_P(FailureTextTest, DescribesStepPathAndSystemMessage) {
    const FailureTextCase& c = GetParam();
    c.prepare(notes());
    const std::vector<std::string> before = namesIn(notes());
    const std::string path = notePath(c.name);
    std::string text;
    if (c.action == Action::read) {
        const ReadOutcome outcome = readNote(path);
        EXPECT_FALSE(outcome.ok);
        // A failed read hands over no partial text, even when bytes were already read, as with a
        // file holding a zero byte.
        EXPECT_TRUE(outcome.editorText.empty());
        text = outcome.failureText;
    } else {
        const WriteOutcome outcome = writeNote(path, "new text\r\n");
        EXPECT_FALSE(outcome.ok);
        text = outcome.failureText;
    }
    const std::string prefix =
        c.action == Action::read ? "Could not open file:\n" : "Could not save file:\n";
    // With code 0 the message is the program's own and is compared literally; otherwise messageFor
    // supplies the text expected for the code.
    const std::string message = c.code == 0 ? c.message : messageFor(c.code, c.message);
    EXPECT_EQ(text, prefix + c.step + " " + path + ": " + message);
    EXPECT_EQ(namesIn(notes()), before) << "a failure leaves the folder as it was";
}

// For the cases whose failure comes from something being absent, so that there is nothing to set
// up.
void nothing(const fs::path&) {}

// A folder in a note's place fails at different steps: reading gets past the open and fails at
// "read", saving is refused at "open" with the program's own text. The contents with zero bytes
// are built with an explicit length, 3 and 6, because a string made from the bare literal would
// end at the first zero and the case would test nothing.
const FailureTextCase failureTextCases[] = {
    {"ReadMissingFile", nothing, "missing.md", Action::read, errorFileNotFound,
     "The system cannot find the file specified.", "open"},
    {"ReadInMissingFolder", nothing, "no folder\\x.md", Action::read, errorPathNotFound,
     "The system cannot find the path specified.", "open"},
    {"ReadAFolder", [](const fs::path& n) { fs::create_directories(n / "folder.md"); }, "folder.md",
     Action::read, errorInvalidFunction, "Incorrect function.", "read"},
    {"ReadZeroByte", [](const fs::path& n) { writeBytes(n / "zero.md", std::string("a\0b", 3)); },
     "zero.md", Action::read, 0, "The file holds a zero byte and is not UTF-8 text.", "read"},
    {"ReadUtf16File",
     [](const fs::path& n) { writeBytes(n / "wide.txt", std::string("\xFF\xFEh\0i\0", 6)); },
     "wide.txt", Action::read, 0, "The file holds a zero byte and is not UTF-8 text.", "read"},
    {"WriteAFolder", [](const fs::path& n) { fs::create_directories(n / "folder.md"); },
     "folder.md", Action::write, 0, "is a directory", "open"},
    {"WriteInMissingFolder", nothing, "no folder\\x.md", Action::write, errorPathNotFound,
     "The system cannot find the path specified.", "open"},
    {"WriteReadOnlyFile",
     [](const fs::path& n) {
         // The content goes in before the mark is set, as a read-only file would refuse it.
         // ASSERT_TRUE can stand here because the lambda returns void, and when it fails it leaves
         // only the lambda.
         writeBytes(n / "locked.md", "kept\n");
         ASSERT_TRUE(fsSetReadOnly(pathText(n / "locked.md"), true).ok);
     },
     "locked.md", Action::write, errorAccessDenied, "Access is denied.", "open"},
};

INSTANTIATE_TEST_SUITE_P(Failures, FailureTextTest, ::testing::ValuesIn(failureTextCases),
                         LabelName());

// The table checks the refusal's text; here the file itself is looked at. A save that lifted the
// mark to get through, or emptied the file before being refused, would show.
TEST_F(NoteFilesTest, ReadOnlyNoteKeepsItsTextAndMarkAfterARefusedSave) {
    writeBytes(notes() / "locked.md", "kept\n");
    ASSERT_TRUE(fsSetReadOnly(notePath("locked.md"), true).ok);
    EXPECT_FALSE(writeNote(notePath("locked.md"), "lost").ok);
    EXPECT_EQ(readBytes(notes() / "locked.md"), "kept\n");
    EXPECT_TRUE(fsGetReadOnly(notePath("locked.md")).readOnly);
}

// ---- Names Windows reserves for devices -----------------------------------------

struct DeviceNameCase {
    const char* label;
    const char* name;
    // True for every name under which a new file is refused, which is wider than devices: "a.md."
    // and "a.md " are marked too.
    bool device;
};

class DeviceNameTest : public NoteFilesTest,
                       public ::testing::WithParamInterface<DeviceNameCase> {};

// No new file is made under a device's name, or a name ending in a dot or a
// blank, which other Windows programs could neither open nor remove; a file
// of such a name that is already there is saved like any other. Names merely
// like a device's are plain names.
TEST_P(DeviceNameTest, NoNewFileUnderADeviceNameButAnExistingOneIsSaved) {
    const DeviceNameCase& c = GetParam();
    const std::string path = notePath(c.name);

    // The result of the second creation is ignored because the folder tells enough. For a refused
    // name neither way may leave a file. For a plain name the note is already there by then, and
    // the creation must not empty it: the bytes must still be "new\n".
    const WriteOutcome created = writeNote(path, "new\r\n");
    // The empty note of New Note in Folder is made the same way.
    (void)fsCreateNewFile(path, "");

    if (c.device) {
        EXPECT_EQ(created.failureText,
                  "Could not save file:\nopen " + path + ": " +
                      messageFor(errorInvalidName,
                                 "The filename, directory name, or volume label syntax is "
                                 "incorrect."));
        EXPECT_TRUE(namesIn(notes()).empty());
        // Puts the file there without the store, as another program would, since the store has
        // just refused to make it.
        writeBytes(notes() / utf8Path(c.name), "there before\n");
        const WriteOutcome saved = writeNote(path, "saved\r\n");
        EXPECT_TRUE(saved.ok) << saved.failureText;
        EXPECT_EQ(readBytes(notes() / utf8Path(c.name)), "saved\n");
    } else {
        EXPECT_TRUE(created.ok) << created.failureText;
        EXPECT_EQ(readBytes(notes() / utf8Path(c.name)), "new\n");
    }
    // Both branches end with one file, and its name must match exactly: a save to "a.md." that
    // went to "a.md" would fail here.
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{c.name}));
}

// The part before the first dot decides, without blanks at its end and in any letter case:
// "con.tar.md" counts as "con" and "nul .md" as "nul", but "notes.nul" as "notes". The numbered
// devices take a single digit from 1 to 9, so "com0" and "com10" are plain names, and the dollar
// sign is part of the console names.
const DeviceNameCase deviceNameCases[] = {
    {"Con", "con", true},
    {"ConUpperCase", "CON.md", true},
    {"Nul", "nul.md", true},
    {"NulMixedCase", "nUl.txt", true},
    {"Aux", "aux.markdown", true},
    {"Prn", "Prn.md", true},
    {"Com1", "com1.md", true},
    {"Com9", "COM9.txt", true},
    {"Lpt1", "lpt1.markdown", true},
    {"Lpt9", "LPT9.md", true},
    {"ComSuperscriptOne", "COM\xC2\xB9.md", true},
    {"LptSuperscriptThree", "lpt\xC2\xB3.md", true},
    {"BlankBeforeTheDot", "nul .md", true},
    {"TwoExtensions", "con.tar.md", true},
    {"LongerWord", "console.md", false},
    {"LetterBefore", "xnul.md", false},
    {"Com0", "com0.md", false},
    {"Com10", "com10.md", false},
    {"LptWithoutNumber", "lpt.md", false},
    {"ComSuperscriptFour", "com\xE2\x81\xB4.md", false},
    {"DeviceAfterTheDot", "notes.nul", false},
    {"ConsoleInput", "CONIN$.md", true},
    {"ConsoleOutput", "conout$", true},
    {"ConsoleWordOnly", "conin.md", false},
    // Names the ordinary path form would cut to another name.
    {"TrailingDot", "a.md.", true},
    {"TrailingBlank", "a.md ", true},
    {"DotThenBlank", "a. ", true},
};

INSTANTIATE_TEST_SUITE_P(Names, DeviceNameTest, ::testing::ValuesIn(deviceNameCases), LabelName());

// ---- The same file -----------------------------------------------------------------

std::string withSlashes(std::string path) {
    // The path is taken by value, so the caller's own spelling stays as it was and both can be
    // compared.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Whether a save would write over the file a note was read from goes by the
// file when both paths reach one, and by the full paths otherwise.
TEST_F(NoteFilesTest, SameFileIsToldByTheFileAndAMissingOneByItsPath) {
    writeBytes(notes() / "note.md", "one");
    writeBytes(notes() / "other.md", "two");
    // The folder has to exist for the path that goes into it and back out by ".." to lead to the
    // note wherever the system walks the path step by step.
    fs::create_directories(notes() / "sub");
    const std::string note = notePath("note.md");

    EXPECT_TRUE(sameFilePath(note, note));
    EXPECT_TRUE(sameFilePath(note, withSlashes(note)));
    EXPECT_TRUE(sameFilePath(note, notePath("sub\\..\\note.md")));
    EXPECT_FALSE(sameFilePath(note, notePath("other.md")));
    // Only one of the two exists, so they cannot be one file. The pairs after it are both missing,
    // where the full paths decide, without regard to case or the kind of slash.
    EXPECT_FALSE(sameFilePath(note, notePath("gone.md")));

    EXPECT_TRUE(sameFilePath(notePath("gone.md"), notePath("GONE.MD")));
    EXPECT_TRUE(sameFilePath(notePath("gone.md"), withSlashes(notePath("gone.md"))));
    EXPECT_FALSE(sameFilePath(notePath("gone.md"), notePath("gone 2.md")));
}

// ---- Next untitled name ------------------------------------------------------------

struct UntitledCase {
    const char* label;
    std::vector<const char*> files;
    std::vector<const char*> folders;
    const char* expected;
};

class UntitledNameTest : public NoteFilesTest,
                         public ::testing::WithParamInterface<UntitledCase> {};

// Only names matter: the files are empty, and a folder takes a name just as a file does.
TEST_P(UntitledNameTest, FirstFreeNameWins) {
    for (const char* name : GetParam().files) {
        writeBytes(notes() / name, "");
    }
    for (const char* name : GetParam().folders) {
        fs::create_directories(notes() / name);
    }
    EXPECT_EQ(nextUntitledName(), std::optional<std::string>(GetParam().expected));
}

// The sequence is "Untitled.md", "Untitled 1.md", "Untitled 2.md" and so on, always tried from its
// start. With the plain name and number 2 taken the answer is number 1, not 3, and with only
// number 1 taken it is the plain name.
const UntitledCase untitledCases[] = {
    {"EmptyFolder", {}, {}, "Untitled.md"},
    {"PlainNameTaken", {"Untitled.md"}, {}, "Untitled 1.md"},
    {"GapIsFilled", {"Untitled.md", "Untitled 2.md"}, {}, "Untitled 1.md"},
    {"RunIsFollowed", {"Untitled.md", "Untitled 1.md", "Untitled 2.md"}, {}, "Untitled 3.md"},
    {"NumberedWithoutPlain", {"Untitled 1.md"}, {}, "Untitled.md"},
    {"FolderTakesTheName", {}, {"Untitled.md"}, "Untitled 1.md"},
    {"OtherExtensionsDoNotCount", {"Untitled.txt", "Untitled"}, {}, "Untitled.md"},
    // Windows matches names without regard to case.
    {"LowerCaseNameTakesIt", {"untitled.md", "UNTITLED 1.MD"}, {}, "Untitled 2.md"},
};

INSTANTIATE_TEST_SUITE_P(Folders, UntitledNameTest, ::testing::ValuesIn(untitledCases),
                         LabelName());

// With the plain name and the numbers 1 to 1500 taken, 1501 names have to be passed over. A search
// that gave up at a round number such as 1000 would find none.
TEST_F(NoteFilesTest, UntitledSearchGoesOnPastManyTakenNames) {
    writeBytes(notes() / "Untitled.md", "");
    for (int i = 1; i <= 1500; ++i) {
        writeBytes(notes() / ("Untitled " + std::to_string(i) + ".md"), "");
    }
    EXPECT_EQ(nextUntitledName(), std::optional<std::string>("Untitled 1501.md"));
}

TEST_F(NoteFilesTest, UntitledNameInAMissingFolderIsThePlainOne) {
    notesDir = storePath("absent");
    EXPECT_EQ(nextUntitledName(), std::optional<std::string>("Untitled.md"));
}

// ---- Creating and deleting ---------------------------------------------------------

// The untitled note is created under the name found free; what another
// program put there meanwhile is never taken over or emptied.
struct CreateUntitledCase {
    const char* label;
    std::vector<const char*> placedMeanwhile; // files another program made after the search
    const char* expected;
};

class CreateUntitledTest : public NoteFilesTest,
                           public ::testing::WithParamInterface<CreateUntitledCase> {};

// The search runs before the other files are placed, which plays the race between finding a name
// and using it. With the plain name, 1 and 2 placed in between, the creation starts at the name
// found, is refused three times and ends at "Untitled 3.md".
TEST_P(CreateUntitledTest, CreatesAnEmptyNoteUnderAFreeName) {
    const std::optional<std::string> found = nextUntitledName();
    ASSERT_EQ(found, std::optional<std::string>("Untitled.md"));
    std::vector<std::string> expectedNames{GetParam().expected};
    for (const char* name : GetParam().placedMeanwhile) {
        // Each file's text carries its own name, so one that was emptied, overwritten or swapped
        // for another is noticed below.
        writeBytes(notes() / name, std::string("kept by ") + name);
        expectedNames.push_back(name);
    }

    EXPECT_EQ(createUntitledNote(*found), std::optional<std::string>(GetParam().expected));

    EXPECT_EQ(readBytes(notes() / GetParam().expected), "");
    EXPECT_FALSE(fsGetReadOnly(notePath(GetParam().expected)).readOnly);
    for (const char* name : GetParam().placedMeanwhile) {
        EXPECT_EQ(readBytes(notes() / name), std::string("kept by ") + name);
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(namesIn(notes()), expectedNames);
}

const CreateUntitledCase createUntitledCases[] = {
    {"NameStillFree", {}, "Untitled.md"},
    {"NameTakenMeanwhile", {"Untitled.md"}, "Untitled 1.md"},
    {"NextNamesTakenToo", {"Untitled.md", "Untitled 1.md", "Untitled 2.md"}, "Untitled 3.md"},
    {"OnlyALaterNameTaken", {"Untitled 1.md"}, "Untitled.md"},
};

INSTANTIATE_TEST_SUITE_P(Folders, CreateUntitledTest, ::testing::ValuesIn(createUntitledCases),
                         LabelName());

// A failure other than a taken name is not the place to look elsewhere: the
// name stands, and the failure shows when the note is saved.
TEST_F(NoteFilesTest, UntitledNoteInAMissingFolderKeepsItsName) {
    notesDir = storePath("absent");
    EXPECT_EQ(createUntitledNote("Untitled.md"), std::optional<std::string>("Untitled.md"));
    // The creation must not make the missing folder on the way either.
    EXPECT_FALSE(fs::exists(root / "absent"));
}

// Deleting goes through a read-only mark, unlike saving, which is refused by it. The second pass
// can reuse the name because the first has removed the file.
TEST_F(NoteFilesTest, DeleteRemovesPlainAndReadOnlyNotes) {
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "plain");
        writeBytes(notes() / "gone.md", "text");
        ASSERT_TRUE(fsSetReadOnly(notePath("gone.md"), readOnly).ok);
        const DeleteOutcome deleted = deleteNote(notePath("gone.md"));
        EXPECT_TRUE(deleted.ok) << deleted.failureText;
        EXPECT_FALSE(fs::exists(notes() / "gone.md"));
    }
}

TEST_F(NoteFilesTest, DeleteOfAMissingNoteDescribesTheFailure) {
    const DeleteOutcome deleted = deleteNote(notePath("missing.md"));
    EXPECT_FALSE(deleted.ok);
    EXPECT_EQ(deleted.failureText,
              "Could not delete file:\nremove " + notePath("missing.md") + ": " +
                  messageFor(errorFileNotFound, "The system cannot find the file specified."));
}

// The folder is empty and named like a note, so a removal that also accepted folders would succeed
// on it. The check at the end makes sure that it is still there.
TEST_F(NoteFilesTest, DeleteRefusesAFolder) {
    fs::create_directories(notes() / "folder.md");
    const DeleteOutcome deleted = deleteNote(notePath("folder.md"));
    EXPECT_FALSE(deleted.ok);
    EXPECT_EQ(deleted.failureText, "Could not delete file:\nremove " + notePath("folder.md") +
                                       ": " + messageFor(errorAccessDenied, "Access is denied."));
    EXPECT_TRUE(fs::is_directory(notes() / "folder.md"));
}

} // namespace
} // namespace store_test
