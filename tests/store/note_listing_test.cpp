/*
 * Checks which names listNotes gives back and in what order, and how far fsListFolder reads when
 * told to stop at the first file. The tests make real files and folders below root, call the store
 * and compare names. listNotes takes no argument and works on the shared notesDir, so a test that
 * needs another folder changes that variable first. The extent tests measure a partial listing
 * against a full one of the same unchanged folder, so they assume nothing about the system's
 * order.
 */
#include "store_fixture.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/note_listing.h"
#include "store/notes_folder.h"

#include <algorithm>
#include <utility>

namespace store_test {
namespace {

using store_test::operator<<;

class NoteListingTest : public StoreTest {
protected:
    // Nothing here assigns notesDir, yet the tests need it to name this same folder: files are
    // made through notes() and read back through notesDir.
    void SetUp() override {
        StoreTest::SetUp();
        fs::create_directories(notes());
    }
    fs::path notes() const { return root / "notes"; }
    // The name is UTF-8 and goes through u8string so that the path decodes it as such. On Windows
    // a path made from plain chars is read in the active code page, which would turn the Kelvin
    // sign or an accented letter into other characters.
    void addFile(std::string_view name) {
        writeBytes(notes() / fs::path(std::u8string(name.begin(), name.end())), "x");
    }
};

struct NameCase {
    const char* label;
    const char* name;
    bool listed;
};

class NoteNameTest : public NoteListingTest, public ::testing::WithParamInterface<NameCase> {};

// The file is alone in the folder, so the result is either its name in the original spelling
// ("notes.MD" stays upper case) or nothing.
TEST_P(NoteNameTest, NoteIsAFileWithANoteExtensionInAnyCase) {
    addFile(GetParam().name);
    const std::vector<std::string> expected =
        GetParam().listed ? std::vector<std::string>{GetParam().name} : std::vector<std::string>{};
    EXPECT_EQ(listNotes(), expected);
}

// The extension is what follows the last dot, so "archive.md.bak" is judged by "bak", while ".md"
// counts with nothing before its dot. Case is matched beyond ASCII: U+212A lowers to "k" and
// completes "markdown". Letters that merely look alike, such as the fullwidth ones, do not match.
const NameCase nameCases[] = {
    {"LowerMd", "plain.md", true},
    {"UpperMd", "notes.MD", true},
    {"MixedMarkdown", "plan.Markdown", true},
    {"UpperTxt", "x.TXT", true},
    {"OnlyTheExtension", ".md", true},
    {"KelvinSignLowersToK", "x.MAR\u212ADOWN", true},
    {"DottedCapitalIIsNoNoteLetter", "x.MD\u0130", false},
    {"ExtensionIsAfterTheLastDot", "archive.md.bak", false},
    {"NoDot", "README", false},
    {"NoteNameWithoutDot", "md", false},
    {"DotInsideExtensionWord", "x.m.d", false},
    {"OtherExtension", "sheet.csv", false},
    {"FullwidthLettersStayApart", "x.\uFF4D\uFF44", false},
#ifndef _WIN32
    // Windows drops a trailing dot or blank from a name when the file is made.
    {"BareDotAtTheEnd", "name.", false},
    {"ExtensionWithBlank", "x.md ", false},
#endif
};

INSTANTIATE_TEST_SUITE_P(Names, NoteNameTest, ::testing::ValuesIn(nameCases), LabelName());

// Names compare as UTF-8 bytes, without regard to number values or language. A blank (0x20) sorts
// before a dot (0x2E), so "Untitled 10.md" precedes "Untitled.md"; the dot sorts before "0", so
// "Untitled 1.md" precedes "Untitled 10.md". Capitals come before small letters, and the accented
// name, which starts with byte 0xC3, comes last.
TEST_F(NoteListingTest, NotesComeInByteOrderOfTheirNames) {
    for (const char* name : {"alpha.md", "Zeta.md", "Untitled.md", "Untitled 10.md",
                             "Untitled 1.md", "Untitled 2.md", "\u00C9t\u00E9.txt", "notes.MD",
                             ".md", "x.MAR\u212ADOWN", "x.TXT", "plan.Markdown", "b.md"}) {
        addFile(name);
    }
    EXPECT_EQ(listNotes(), (std::vector<std::string>{
                               ".md", "Untitled 1.md", "Untitled 10.md", "Untitled 2.md",
                               "Untitled.md", "Zeta.md", "alpha.md", "b.md", "notes.MD",
                               "plan.Markdown", "x.MAR\u212ADOWN", "x.TXT", "\u00C9t\u00E9.txt"}));
}

TEST_F(NoteListingTest, FoldersAndWhatTheyHoldAreNeverListed) {
    // A folder with a note's extension checks that the kind of entry counts before its name.
    fs::create_directories(notes() / "old.md");
    fs::create_directories(notes() / "sub");
    writeBytes(notes() / "sub" / "inner.md", "x");
    writeBytes(notes() / "old.md" / "deep.md", "x");
    addFile("kept.md");
    EXPECT_EQ(listNotes(), (std::vector<std::string>{"kept.md"}));
}

TEST_F(NoteListingTest, FolderThatIsMissingListsNothing) {
    notesDir = storePath("absent");
    EXPECT_TRUE(listNotes().empty());
}

// Reading a folder only up to its first file (enough to know whether to seed
// it) gives the start of the whole listing, in the system's same order, up to
// and including its first entry that is not a folder: a folder of thousands
// of notes is not read through for that.
struct ExtentCase {
    const char* label;
    int files;
    int folders;
};

class ListUntilFirstFileTest : public NoteListingTest,
                               public ::testing::WithParamInterface<ExtentCase> {};

// Reduces a listing to pairs that compare with ==, keeping the order, since order is part of what
// is checked.
std::vector<std::pair<std::string, FsEntryKind>> entriesOf(const FsListing& listing) {
    std::vector<std::pair<std::string, FsEntryKind>> entries;
    for (const FsEntry& entry : listing.entries) {
        entries.emplace_back(entry.name, entry.kind);
    }
    return entries;
}

TEST_P(ListUntilFirstFileTest, StopsRightAfterTheFirstFile) {
    for (int i = 0; i < GetParam().files; ++i) {
        addFile("note " + std::to_string(i) + ".md");
    }
    for (int i = 0; i < GetParam().folders; ++i) {
        fs::create_directories(notes() / ("folder " + std::to_string(i)));
    }
    const FsListing whole = fsListFolder(notesDir, FsListExtent::everything);
    ASSERT_TRUE(whole.status.ok) << whole.status.message;
    ASSERT_EQ(whole.entries.size(),
              static_cast<std::size_t>(GetParam().files + GetParam().folders));
    // Anything but a folder ends the partial reading, so a link would end it too.
    auto firstFile =
        std::find_if(whole.entries.begin(), whole.entries.end(),
                     [](const FsEntry& entry) { return entry.kind != FsEntryKind::folder; });
    FsListing expected;
    // The end iterator must not be advanced, so without a file the whole listing is expected. If
    // the first file stands at index 12, the expected part has 13 entries.
    expected.entries.assign(whole.entries.begin(),
                            firstFile == whole.entries.end() ? firstFile : firstFile + 1);

    const FsListing partial = fsListFolder(notesDir, FsListExtent::untilFirstFile);

    EXPECT_TRUE(partial.status.ok) << partial.status.message;
    EXPECT_EQ(entriesOf(partial), entriesOf(expected));
}

// With 40 folders and no file there is nothing to stop at, and all 40 entries are expected; with
// 40 files and no folder, just one is.
const ExtentCase extentCases[] = {
    {"Empty", 0, 0},
    {"OnlyFoldersAreReadThrough", 0, 40},
    {"OnlyFiles", 40, 0},
    {"FilesAndFolders", 40, 40},
    {"OneFileAmongFolders", 1, 60},
};

INSTANTIATE_TEST_SUITE_P(Folders, ListUntilFirstFileTest, ::testing::ValuesIn(extentCases),
                         LabelName());

#ifndef _WIN32
// A link to a folder is not a folder here: it is judged by its name.
TEST_F(NoteListingTest, LinkToAFolderIsJudgedByItsName) {
    fs::create_directories(root / "target");
    fs::create_directory_symlink(root / "target", notes() / "linked.md");
    fs::create_directory_symlink(root / "target", notes() / "linked");
    writeBytes(root / "file.md", "x");
    // The link's own name decides here as well: it is listed as "to-file.txt", and the target's
    // name plays no part.
    fs::create_symlink(root / "file.md", notes() / "to-file.txt");
    EXPECT_EQ(listNotes(), (std::vector<std::string>{"linked.md", "to-file.txt"}));
}

TEST_F(NoteListingTest, UnreadableFolderListsNothing) {
    addFile("hidden away.md");
    // Only the read permission goes, so the folder still exists and can be entered but its names
    // cannot be enumerated.
    fs::permissions(notes(), fs::perms::owner_read, fs::perm_options::remove);
    EXPECT_TRUE(listNotes().empty());
}
#endif

} // namespace
} // namespace store_test
