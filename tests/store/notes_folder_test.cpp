/*
 * Checks where the notes folder is placed, that it is created, and when it receives its two sample
 * notes. Most tests point USERPROFILE at a folder below root, call prepareNotesFolder, and then
 * look at the disk and at the shared notesDir. Whatever a start should find must be made before
 * that call, and a further call stands for a later start. The sample texts are written out here in
 * full and compared as raw bytes, so a change to the store's wording or line ends needs the same
 * change here.
 */
#include "store_fixture.h"

#include "store/note_files.h"
#include "store/note_listing.h"
#include "store/notes_folder.h"
#include "text/paths.h"

#include <functional>

namespace store_test {
namespace {

using store_test::operator<<;

// Each line gets its own CRLF, the last one included, and an empty string becomes a blank line:
// {"a", ""} gives "a\r\n\r\n". The sample notes are thus expected with CRLF on disk on every
// platform.
std::string crlfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text.append(line);
        text.append("\r\n");
    }
    return text;
}

const std::string expectedWelcome = crlfLines({
    "# Welcome to Vintrel Notes",
    "",
    "This is your first note. Edit it, delete it, or create new ones.",
    "",
    "## Quick tips",
    "",
    "- Notes are plain text files stored in your Documents folder",
    "- Use Ctrl+N to create a new note",
    "- Use Ctrl+S to save",
    "- Click any note in the sidebar to open it",
    "- Files are saved as .md (Markdown) by default",
    "",
    "## About",
    "",
    "Vintrel Notes v2.4 \u2014 simple, private note taking.",
    "Your notes never leave your computer.",
});

const std::string expectedIdeas = crlfLines({
    "# Ideas",
    "",
    "- Learn a new recipe this weekend",
    "- Finish reading that book",
    "- Try the new coffee place on Tolvanstr.",
});

class NotesFolderTest : public StoreTest {
protected:
    // The notes folder below a profile folder inside root.
    fs::path profile() const { return root / "profile"; }
    fs::path notes() const { return profile() / "Documents" / "Vintrel Notes"; }
    // The profile folder is not made here, so prepareNotesFolder has to create every missing level
    // itself. Files a test wants in place must be written before this is called.
    void startWithProfile() {
        setEnvironment("USERPROFILE", pathText(profile()));
        prepareNotesFolder();
    }
};

TEST_F(NotesFolderTest, FolderIsDocumentsVintrelNotesInTheProfileAndIsCreated) {
    startWithProfile();
    // Compared as text, so the separators must match too; the next check then asks the disk.
    EXPECT_EQ(notesDir, joinPath({pathText(profile()), "Documents", "Vintrel Notes"}));
    EXPECT_TRUE(fs::is_directory(notes()));
}

TEST_F(NotesFolderTest, SeedNotesHoldTheirTextByteForByte) {
    startWithProfile();
    // The exact list of names also shows that writing the samples leaves no other file behind.
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"Ideas.md", "Welcome.md"}));
    EXPECT_EQ(readBytes(notes() / "Welcome.md"), expectedWelcome);
    EXPECT_EQ(readBytes(notes() / "Ideas.md"), expectedIdeas);
    // The dash of the About line is U+2014 in UTF-8, and no byte-order mark leads.
    EXPECT_NE(readBytes(notes() / "Welcome.md").find("v2.4 \xE2\x80\x94 simple"),
              std::string::npos);
    EXPECT_EQ(readBytes(notes() / "Welcome.md").substr(0, 2), "# ");
}

struct SeedCase {
    const char* label;
    // Called before the start with a path that does not exist yet, so each case creates the
    // folders it needs.
    std::function<void(const fs::path& notes)> prepare;
    bool seeded;
};

class SeedConditionTest : public NotesFolderTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(SeedConditionTest, SeedsOnlyAFolderWithoutFiles) {
    GetParam().prepare(notes());
    startWithProfile();
    // Both samples are checked because they come together or not at all in these cases.
    EXPECT_EQ(fs::exists(notes() / "Welcome.md"), GetParam().seeded);
    EXPECT_EQ(fs::exists(notes() / "Ideas.md"), GetParam().seeded);
    if (GetParam().seeded) {
        EXPECT_EQ(readBytes(notes() / "Welcome.md"), expectedWelcome);
    }
}

// One entry that is not a folder is enough to prevent seeding, whatever its name, type or size: an
// empty ".hidden" counts as much as a note. Folders never count, even one called "old.md".
const SeedCase seedCases[] = {
    {"NoFolderYet", [](const fs::path&) {}, true},
    {"EmptyFolder", [](const fs::path& n) { fs::create_directories(n); }, true},
    {"OnlySubfolders",
     [](const fs::path& n) {
         fs::create_directories(n / "archive");
         fs::create_directories(n / "old.md");
     },
     true},
    {"DesktopIni",
     [](const fs::path& n) {
         fs::create_directories(n);
         writeBytes(n / "desktop.ini", "[.ShellClassInfo]\r\n");
     },
     false},
    {"Spreadsheet",
     [](const fs::path& n) {
         fs::create_directories(n);
         writeBytes(n / "budget.xlsx", "PK");
     },
     false},
    {"EmptyFileBesideSubfolder",
     [](const fs::path& n) {
         fs::create_directories(n / "archive");
         writeBytes(n / ".hidden", "");
     },
     false},
    {"OneNote",
     [](const fs::path& n) {
         fs::create_directories(n);
         writeBytes(n / "mine.md", "mine\n");
     },
     false},
#ifndef _WIN32
    // Windows needs a privilege to make links; the rule is the same there.
    {"LinkToAFolder",
     [](const fs::path& n) {
         // The target lies beside the notes folder, so the link is the only entry inside it and
         // alone decides the result.
         fs::create_directories(n.parent_path() / "elsewhere");
         fs::create_directories(n);
         fs::create_directory_symlink(n.parent_path() / "elsewhere", n / "linked");
     },
     false},
#endif
};

INSTANTIATE_TEST_SUITE_P(Folders, SeedConditionTest, ::testing::ValuesIn(seedCases), LabelName());

// Three starts in a row: the first seeds, the second finds files and leaves the edited note alone,
// the third finds only a folder and writes both samples again. What is in the folder decides, not
// whether it was seeded before.
TEST_F(NotesFolderTest, FolderEmptiedOfFilesIsSeededAgainAtNextStart) {
    startWithProfile();
    writeBytes(notes() / "Welcome.md", "edited\n");
    prepareNotesFolder();
    EXPECT_EQ(readBytes(notes() / "Welcome.md"), "edited\n");

    fs::remove(notes() / "Welcome.md");
    fs::remove(notes() / "Ideas.md");
    fs::create_directories(notes() / "kept folder");
    prepareNotesFolder();
    EXPECT_EQ(readBytes(notes() / "Welcome.md"), expectedWelcome);
    EXPECT_EQ(readBytes(notes() / "Ideas.md"), expectedIdeas);
}

// A file named "Documents" makes it impossible to create the notes folder below it. The start must
// still return normally, leave that file's bytes alone and end with an empty list of notes.
TEST_F(NotesFolderTest, FileStandingWhereTheFolderGoesIsPassedSilently) {
    fs::create_directories(profile());
    writeBytes(profile() / "Documents", "not a folder");
    startWithProfile();
    EXPECT_EQ(readBytes(profile() / "Documents"), "not a folder");
    EXPECT_TRUE(listNotes().empty());
}

// Without a profile the folder lies below the current directory at start,
// and stays there when the current directory moves later.
TEST_F(NotesFolderTest, MissingProfileResolvesAgainstTheStartDirectoryOnce) {
    for (const std::optional<std::string>& unsetProfile :
         {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        // This asks whether the optional holds a value, not whether the text is empty: the second
        // round holds "" and takes the first label.
        SCOPED_TRACE(unsetProfile ? "empty USERPROFILE" : "no USERPROFILE");
        // Each round has its own directory, so the second cannot pass on a folder left by the
        // first.
        const fs::path start = root / (unsetProfile ? "start-empty" : "start-unset");
        fs::create_directories(start);
        fs::current_path(start);
        setEnvironment("USERPROFILE", unsetProfile);
        prepareNotesFolder();
        // The directory is asked for again because the system may report it in another form than
        // start, for instance with links resolved. It has to be read before the move to root
        // below.
        const std::string expected =
            joinPath({pathText(fs::current_path()), "Documents", "Vintrel Notes"});
        EXPECT_EQ(notesDir, expected);
        EXPECT_TRUE(fs::is_directory(start / "Documents" / "Vintrel Notes"));

        // Had notesDir stayed relative, listNotes would now look below root and miss the samples.
        fs::current_path(root);
        EXPECT_EQ(notesDir, expected);
        EXPECT_EQ(listNotes(), (std::vector<std::string>{"Ideas.md", "Welcome.md"}));
    }
}

#ifndef _WIN32
// A folder that cannot be listed is seeded, but a note already standing under
// a seed's name is never replaced, and the other seed still goes on.
TEST_F(NotesFolderTest, UnlistableFolderKeepsAnEditedSeedNoteByteForByte) {
    struct Case {
        const char* edited;
        const char* other;
        const char* otherExpected;
    };
    // The pointers stay valid because both expected texts live as long as the program.
    const Case cases[] = {{"Welcome.md", "Ideas.md", expectedIdeas.c_str()},
                          {"Ideas.md", "Welcome.md", expectedWelcome.c_str()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited);
        fs::remove_all(notes());
        fs::create_directories(notes());
        // Bare LF line ends make any rewriting to CRLF show up in the comparison.
        const std::string edits = "my own words\nno CR here\n";
        writeBytes(notes() / c.edited, edits);
        // Write and search permission stay, so files can still be created and opened by name
        // although the folder cannot be listed.
        fs::permissions(notes(), fs::perms::owner_read, fs::perm_options::remove);
        // Set by hand because createWelcomeNote is called directly, without prepareNotesFolder to
        // choose the folder.
        notesDir = pathText(notes());
        ASSERT_TRUE(listNotes().empty()) << "the folder should not be listable";

        createWelcomeNote();

        // Reading must be allowed again before namesIn can list the folder and before the next
        // round's remove_all can empty it.
        fs::permissions(notes(), fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(readBytes(notes() / c.edited), edits);
        EXPECT_EQ(readBytes(notes() / c.other), c.otherExpected);
        EXPECT_EQ(namesIn(notes()).size(), 2u) << "no temporary file may stay";
    }
}
#endif

} // namespace
} // namespace store_test
