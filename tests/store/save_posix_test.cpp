// The save's one rule (store/save.cpp) through the POSIX stand-in: a note a
// new file can be in everything but its text (one name; owner, group, mode
// and extended attributes that the new file reads back with) is renamed
// over; any other is written in place, after its old text is stored in a
// kept copy beside it (else in $TMPDIR) that goes once the new text is
// stored. Which way a save went shows in the note's inode, in the names the
// save made in a folder (inotify) and in the files it removed (unlink below).
#include "store_fixture.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/notes_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <regex>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace store_test {
namespace {

// ---- What the save removed -----------------------------------------------------------

// A file as it was just before it was removed; its bytes up to `bytes`' size.
struct RemovedFileRecord {
    char path[512];
    char bytes[512];
    std::size_t size;
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

// Shared with a child process that saves as another user.
struct SharedRecord {
    std::size_t removedCount;
    RemovedFileRecord removed[8];
    char childFailureText[1024]; // a child's save's, when it failed
};

SharedRecord* recording = nullptr;

void noteRemoval(const char* path) {
    if (recording == nullptr || recording->removedCount == std::size(recording->removed)) {
        return;
    }
    RemovedFileRecord& file = recording->removed[recording->removedCount++];
    std::snprintf(file.path, sizeof file.path, "%s", path);
    struct stat info {};
    if (lstat(path, &info) == 0) {
        file.size = static_cast<std::size_t>(info.st_size);
        file.uid = info.st_uid;
        file.gid = info.st_gid;
        file.mode = info.st_mode & 07777;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        const ssize_t got = read(fd, file.bytes, sizeof file.bytes);
        file.size = got < 0 ? file.size : std::min(file.size, static_cast<std::size_t>(got));
        close(fd);
    }
}

struct RemovedFile {
    fs::path path;
    std::string bytes;
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

// Records every file the save removes while it lives, also in child processes.
class RemovalRecord {
public:
    RemovalRecord() {
        void* shared = mmap(nullptr, sizeof(SharedRecord), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(shared, MAP_FAILED) << std::strerror(errno);
        if (shared != MAP_FAILED) {
            record = static_cast<SharedRecord*>(shared);
            recording = record;
        }
    }
    ~RemovalRecord() {
        recording = nullptr;
        if (record != nullptr) {
            munmap(record, sizeof(SharedRecord));
        }
    }
    RemovalRecord(const RemovalRecord&) = delete;
    RemovalRecord& operator=(const RemovalRecord&) = delete;

    std::vector<RemovedFile> removed() const {
        std::vector<RemovedFile> files;
        for (std::size_t i = 0; record != nullptr && i < record->removedCount; ++i) {
            const RemovedFileRecord& file = record->removed[i];
            files.push_back(
                {file.path, std::string(file.bytes, file.size), file.uid, file.gid, file.mode});
        }
        return files;
    }
    SharedRecord* shared() const { return record; }

private:
    SharedRecord* record = nullptr;
};

} // namespace
} // namespace store_test

// The save removes what it made (a kept copy, a temporary file) with
// unlink(2). This program's own unlink is the one those calls reach: while a
// RemovalRecord lives it notes each file just before it goes, and it always
// removes the file as the C library's would.
extern "C" int unlink(const char* path) noexcept {
    store_test::noteRemoval(path);
    return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

namespace store_test {
namespace {

using store_test::operator<<; // shows a case of a table by its label

// ---- Small helpers -------------------------------------------------------------------

// Points TMPDIR at a folder until it goes out of scope.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const fs::path& folder) {
        if (const char* value = std::getenv("TMPDIR")) {
            saved = value;
        }
        setEnvironment("TMPDIR", pathText(folder));
    }
    ~TemporaryFolderSetting() { setEnvironment("TMPDIR", saved); }
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    std::optional<std::string> saved;
};

// Each test's TMPDIR is a folder of its own, so that a kept copy made there
// is seen and the user's own temporary folder is never touched.
class SaveRuleTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        fs::create_directories(temporary());
        temporaryFolderSetting.emplace(temporary());
    }
    void TearDown() override {
        temporaryFolderSetting.reset();
        NotesTest::TearDown();
    }
    fs::path temporary() const { return root / "temporary"; }

private:
    std::optional<TemporaryFolderSetting> temporaryFolderSetting;
};

struct Facts {
    ino_t inode = 0;
    nlink_t links = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

Facts factsOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << pathText(path) << ": " << std::strerror(errno);
    return {info.st_ino, info.st_nlink, info.st_uid, info.st_gid, info.st_mode & 07777};
}

enum class Way { renamed, inPlace, either };

// A rename puts a file made while the note still stood, so another inode,
// under the note's name; a save in place keeps the note's inode.
void expectWay(Way way, ino_t before, const fs::path& note) {
    const ino_t after = factsOf(note).inode;
    if (way == Way::renamed) {
        EXPECT_NE(after, before) << "written in place, not renamed over";
    } else if (way == Way::inPlace) {
        EXPECT_EQ(after, before) << "renamed over, not written in place";
    }
}

// A name the save made, with its random part shown as <hex>.
std::string shapeOf(const std::string& name) {
    static const std::regex madeName(R"(\.~vn[0-9a-f]{8}\.(tmp|bak))");
    std::smatch match;
    return std::regex_match(name, match, madeName) ? ".~vn<hex>." + match[1].str() : name;
}

using Names = std::vector<std::string>;

// The names made in a folder from now on, in order, each shaped by shapeOf.
class FolderWatch {
public:
    explicit FolderWatch(const fs::path& folder) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd, 0) << std::strerror(errno);
        if (fd >= 0) {
            EXPECT_GE(inotify_add_watch(fd, folder.c_str(), IN_CREATE), 0)
                << pathText(folder) << ": " << std::strerror(errno);
        }
    }
    ~FolderWatch() {
        if (fd >= 0) {
            close(fd);
        }
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    Names made() {
        Names names;
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = fd >= 0 ? read(fd, buffer, sizeof buffer) : -1;
            if (got <= 0) {
                return names;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) {
                    names.push_back(shapeOf(event->name));
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd;
};

::testing::AssertionResult chowned(const fs::path& path, uid_t uid, gid_t gid) {
    if (chown(path.c_str(), uid, gid) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "chown " << pathText(path) << ": " << std::strerror(errno);
}

::testing::AssertionResult chmodded(const fs::path& path, mode_t mode) {
    if (chmod(path.c_str(), mode) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "chmod " << pathText(path) << ": " << std::strerror(errno);
}

constexpr uid_t someUser = 1234;
constexpr gid_t someGroup = 1234;
constexpr int couldNotBecomeTheUser = 2;

// Saves in a child process that runs as someUser (group someGroup and no
// other), as a user who is not root does: gives the child's exit code, 0
// when the save succeeded; its failure text is in the record.
int saveAsSomeUser(const std::string& path, const std::string& text, SharedRecord& record) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(someGroup) != 0 || setuid(someUser) != 0) {
            _exit(couldNotBecomeTheUser);
        }
        const WriteOutcome outcome = writeNote(path, text);
        std::snprintf(record.childFailureText, sizeof record.childFailureText, "%s",
                      outcome.failureText.c_str());
        _exit(outcome.ok ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

using Attributes = std::map<std::string, std::string>;

Attributes attributesOf(const fs::path& path) {
    Attributes all;
    const ssize_t size = llistxattr(path.c_str(), nullptr, 0);
    if (size <= 0) {
        return all;
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t listed = llistxattr(path.c_str(), names.data(), names.size());
    names.resize(listed < 0 ? 0 : static_cast<std::size_t>(listed));
    for (std::size_t start = 0; start < names.size();) {
        const std::string name = names.c_str() + start;
        start += name.size() + 1;
        const ssize_t length = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        std::string value(length < 0 ? 0 : static_cast<std::size_t>(length), '\0');
        const ssize_t got = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        all[name] = value;
    }
    return all;
}

// ---- A second name: in place, both names hold the new text ----------------------------

struct SecondNameCase {
    const char* label;
    bool outside;       // the second name is in a folder beside the notes folder
    bool throughSecond; // the save goes through the second name
    const char* before;
    const char* text;
};

class SaveOfANoteWithASecondName : public SaveRuleTest,
                                   public ::testing::WithParamInterface<SecondNameCase> {};

TEST_P(SaveOfANoteWithASecondName, WritesItInPlaceSoBothNamesHoldTheNewText) {
    const SecondNameCase& c = GetParam();
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path note = notes() / "note.md";
    const fs::path second = (c.outside ? elsewhere : notes()) / "other.md";
    writeBytes(note, c.before);
    fs::create_hard_link(note, second);
    const ino_t inode = factsOf(note).inode;
    const std::string savedPath = !c.throughSecond ? notePath("note.md")
                                  : c.outside      ? pathText(second)
                                                   : notePath("other.md");
    const std::string savedName = c.throughSecond ? "other.md" : "note.md";

    RemovalRecord removals;
    FolderWatch notesWatch(notes());
    FolderWatch elsewhereWatch(elsewhere);
    const WriteOutcome outcome = writeNote(savedPath, c.text);

    ASSERT_TRUE(outcome.ok) << outcome.failureText;
    EXPECT_EQ(readBytes(note), c.text);
    EXPECT_EQ(readBytes(second), c.text);
    EXPECT_EQ(factsOf(note).inode, inode);
    EXPECT_EQ(factsOf(second).inode, inode);
    EXPECT_EQ(factsOf(note).links, 2u);
    // The old text was kept beside the name saved through, and is gone.
    const bool keptElsewhere = c.throughSecond && c.outside;
    EXPECT_EQ(keptElsewhere ? elsewhereWatch.made() : notesWatch.made(), Names{savedName + ".bak"});
    EXPECT_EQ(keptElsewhere ? notesWatch.made() : elsewhereWatch.made(), Names{});
    const std::vector<RemovedFile> removed = removals.removed();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].path, (keptElsewhere ? elsewhere : notes()) / (savedName + ".bak"));
    EXPECT_EQ(removed[0].bytes, c.before);
    const Names inNotes = c.outside ? Names{"note.md"} : Names{"note.md", "other.md"};
    EXPECT_EQ(namesIn(notes()), inNotes);
    EXPECT_EQ(namesIn(elsewhere), c.outside ? Names{"other.md"} : Names{});
}

const SecondNameCase secondNameCases[] = {
    {"InTheNotesFolder", false, false, "old text\n", "new text\n"},
    {"OutsideTheNotesFolder", true, false, "old text\n", "new text\n"},
    {"SavedThroughTheSecondName", false, true, "old text\n", "new text\n"},
    {"SavedThroughTheNameOutside", true, true, "old text\n", "new text\n"},
    {"LongerText", true, false, "old\n", "a new text a good deal longer than the old one\n"},
    {"ShorterText", false, false, "an old text a good deal longer than the new one\n", "new\n"},
    {"Emptied", true, false, "old text\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveOfANoteWithASecondName, ::testing::ValuesIn(secondNameCases),
                         LabelName());

TEST_F(SaveRuleTest, SaveThroughASymbolicLinkToANoteWithASecondNameWritesTheTargetInPlace) {
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    writeBytes(elsewhere / "real.md", "old text\n");
    fs::create_hard_link(elsewhere / "real.md", elsewhere / "other.md");
    fs::create_symlink("../elsewhere/real.md", notes() / "link.md");
    const ino_t inode = factsOf(elsewhere / "real.md").inode;

    FolderWatch elsewhereWatch(elsewhere);
    const WriteOutcome outcome = writeNote(notePath("link.md"), "new text\n");

    ASSERT_TRUE(outcome.ok) << outcome.failureText;
    EXPECT_TRUE(fs::is_symlink(notes() / "link.md"));
    EXPECT_EQ(readBytes(elsewhere / "real.md"), "new text\n");
    EXPECT_EQ(readBytes(elsewhere / "other.md"), "new text\n");
    EXPECT_EQ(factsOf(elsewhere / "real.md").inode, inode);
    EXPECT_EQ(factsOf(elsewhere / "real.md").links, 2u);
    EXPECT_EQ(elsewhereWatch.made(), Names{"real.md.bak"});
    EXPECT_EQ(namesIn(elsewhere), (Names{"other.md", "real.md"}));
    EXPECT_EQ(namesIn(notes()), Names{"link.md"});
}

// ---- Owner, group and mode: kept either way --------------------------------------------

struct NatureCase {
    const char* label;
    mode_t mode;
    uid_t uid;
    gid_t gid;
    bool secondName;
    Way way;
};

class SaveKeepsTheNotesOwnerAndMode : public SaveRuleTest,
                                      public ::testing::WithParamInterface<NatureCase> {};

TEST_P(SaveKeepsTheNotesOwnerAndMode, RenamesALoneNoteAndWritesALinkedOneInPlace) {
    const NatureCase& c = GetParam();
    const fs::path note = notes() / "note.md";
    writeBytes(note, "old text\n");
    if (c.secondName) {
        fs::create_directories(root / "elsewhere");
        fs::create_hard_link(note, root / "elsewhere" / "other.md");
    }
    ASSERT_TRUE(chowned(note, c.uid, c.gid));
    ASSERT_TRUE(chmodded(note, c.mode)); // after chown, which clears the set-group-id bit
    const Facts before = factsOf(note);
    ASSERT_EQ(before.mode, c.mode);

    RemovalRecord removals;
    FolderWatch watch(notes());
    const WriteOutcome outcome = writeNote(notePath("note.md"), "new text\n");

    ASSERT_TRUE(outcome.ok) << outcome.failureText;
    const Facts after = factsOf(note);
    EXPECT_EQ(readBytes(note), "new text\n");
    EXPECT_EQ(after.uid, c.uid);
    EXPECT_EQ(after.gid, c.gid);
    EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
    EXPECT_EQ(after.links, c.secondName ? 2u : 1u);
    expectWay(c.way, before.inode, note);
    const std::vector<RemovedFile> removed = removals.removed();
    if (c.way == Way::renamed) {
        EXPECT_EQ(watch.made(), Names{".~vn<hex>.tmp"});
        EXPECT_TRUE(removed.empty());
    } else {
        EXPECT_EQ(watch.made(), Names{"note.md.bak"});
        // The kept copy held the old text whole, as privately as the note.
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0].path, notes() / "note.md.bak");
        EXPECT_EQ(removed[0].bytes, "old text\n");
        EXPECT_EQ(removed[0].mode, c.mode) << std::oct << removed[0].mode;
    }
    EXPECT_EQ(namesIn(notes()), Names{"note.md"});
}

const NatureCase natureCases[] = {
    {"PlainRenamed", 0644, 0, 0, false, Way::renamed},
    {"PrivateRenamed", 0600, 0, 0, false, Way::renamed},
    {"GroupReadableRenamed", 0640, 0, 0, false, Way::renamed},
    {"AnotherOwnerRenamed", 0640, someUser, someGroup, false, Way::renamed},
    {"AnotherOwnerAndGroupRenamed", 0600, someUser, 5678, false, Way::renamed},
    {"SetGroupIdOfAnotherGroupRenamed", 02750, someUser, someGroup, false, Way::renamed},
    {"PrivateInPlace", 0600, 0, 0, true, Way::inPlace},
    {"AnotherOwnerInPlace", 0640, someUser, someGroup, true, Way::inPlace},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeepsTheNotesOwnerAndMode, ::testing::ValuesIn(natureCases),
                         LabelName());

// A user who is not root cannot give a new file a group they are not in: a
// note of such a group cannot be renamed over, and is written in place.
struct OtherUserCase {
    const char* label;
    gid_t noteGroup;
    mode_t mode;
    const char* attribute; // an extended attribute root gives the note, or nullptr
    Way way;
    Names made;
};

class SaveByAUserWhoIsNotRoot : public SaveRuleTest,
                                public ::testing::WithParamInterface<OtherUserCase> {};

TEST_P(SaveByAUserWhoIsNotRoot, RenamesOnlyWhatTheNewFileCanBeGiven) {
    const OtherUserCase& c = GetParam();
    const fs::path note = notes() / "note.md";
    writeBytes(note, "old text\n");
    ASSERT_TRUE(chowned(notes(), someUser, someGroup));
    ASSERT_TRUE(chowned(temporary(), someUser, someGroup));
    ASSERT_TRUE(chowned(note, someUser, c.noteGroup));
    ASSERT_TRUE(chmodded(note, c.mode));
    if (c.attribute != nullptr && setxattr(note.c_str(), c.attribute, "root's", 6, 0) != 0) {
        GTEST_SKIP() << "the test folder's file system refuses " << c.attribute << ": "
                     << std::strerror(errno);
    }
    const Attributes attributes = attributesOf(note);
    const Facts before = factsOf(note);

    RemovalRecord removals;
    ASSERT_NE(removals.shared(), nullptr);
    FolderWatch watch(notes());
    const int exitCode = saveAsSomeUser(notePath("note.md"), "new text\n", *removals.shared());
    if (exitCode == couldNotBecomeTheUser) {
        GTEST_SKIP() << "the test could not become user " << someUser;
    }

    EXPECT_EQ(exitCode, 0) << removals.shared()->childFailureText;
    const Facts after = factsOf(note);
    EXPECT_EQ(readBytes(note), "new text\n");
    EXPECT_EQ(after.uid, someUser);
    EXPECT_EQ(after.gid, c.noteGroup);
    EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
    EXPECT_EQ(attributesOf(note), attributes);
    expectWay(c.way, before.inode, note);
    EXPECT_EQ(namesIn(notes()), Names{"note.md"});
    EXPECT_EQ(namesIn(temporary()), Names{});
    EXPECT_EQ(watch.made(), c.made);
    const std::vector<RemovedFile> removed = removals.removed();
    if (c.way == Way::inPlace) {
        // The temporary file went before a byte of text was in it; then the
        // kept copy held the old text.
        ASSERT_EQ(removed.size(), 2u);
        EXPECT_EQ(shapeOf(removed[0].path.filename().string()), ".~vn<hex>.tmp");
        EXPECT_EQ(removed[0].bytes, "");
        EXPECT_EQ(removed[1].path, notes() / "note.md.bak");
        EXPECT_EQ(removed[1].bytes, "old text\n");
        // The copy has the note's mode, less what the note's group may do
        // when the copy could not be given that group.
        const mode_t copyMode = removed[1].gid == c.noteGroup ? c.mode : c.mode & ~mode_t{070};
        EXPECT_EQ(removed[1].mode, copyMode) << std::oct << removed[1].mode;
    } else {
        EXPECT_TRUE(removed.empty());
    }
}

const OtherUserCase otherUserCases[] = {
    {"OwnGroupRenamed", someGroup, 0640, nullptr, Way::renamed, {".~vn<hex>.tmp"}},
    {"ForeignGroupInPlace", 0, 0600, nullptr, Way::inPlace, {".~vn<hex>.tmp", "note.md.bak"}},
    {"ForeignGroupReadableInPlace",
     0,
     0640,
     nullptr,
     Way::inPlace,
     {".~vn<hex>.tmp", "note.md.bak"}},
    // Only root may set a security.* attribute: the user can read it, but
    // cannot give it to a new file.
    {"SecurityAttributeInPlace",
     someGroup,
     0640,
     "security.vn",
     Way::inPlace,
     {".~vn<hex>.tmp", "note.md.bak"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveByAUserWhoIsNotRoot, ::testing::ValuesIn(otherUserCases),
                         LabelName());

// The kept copy is "as private as the note": the saver's group, which the
// copy is made in, may read it only where the note lets others read.
TEST_F(SaveRuleTest, KeptCopyOfANoteOfAnotherGroupIsNotOpenToTheSaversGroup) {
    const fs::path note = notes() / "note.md";
    writeBytes(note, "old text only group 0 may read\n");
    ASSERT_TRUE(chowned(notes(), someUser, someGroup));
    ASSERT_TRUE(chowned(temporary(), someUser, someGroup));
    ASSERT_TRUE(chowned(note, someUser, 0));
    ASSERT_TRUE(chmodded(note, 0640));

    RemovalRecord removals;
    ASSERT_NE(removals.shared(), nullptr);
    const int exitCode = saveAsSomeUser(notePath("note.md"), "new text\n", *removals.shared());
    if (exitCode == couldNotBecomeTheUser) {
        GTEST_SKIP() << "the test could not become user " << someUser;
    }

    EXPECT_EQ(exitCode, 0) << removals.shared()->childFailureText;
    const std::vector<RemovedFile> removed = removals.removed();
    ASSERT_FALSE(removed.empty());
    const RemovedFile& copy = removed.back();
    ASSERT_EQ(copy.path, notes() / "note.md.bak");
    EXPECT_TRUE(copy.gid == 0 || (copy.mode & 070) == 0)
        << "the kept copy (group " << copy.gid << ", mode " << std::oct << copy.mode
        << ") let group " << std::dec << copy.gid
        << " read the old text, which the note (group 0, mode 640) does not";
}

// ---- Extended attributes --------------------------------------------------------------

// A POSIX ACL (system.posix_acl_access) that lets one more user or group
// (`tag` 0x02 or 0x08, `id`) read and write.
std::string accessControlList(std::uint32_t tag, std::uint32_t id) {
    std::string value;
    const auto put = [&value](std::uint32_t number, int bytes) {
        for (int i = 0; i < bytes; ++i, number >>= 8) {
            value.push_back(static_cast<char>(number & 0xFF));
        }
    };
    constexpr std::uint32_t undefinedId = 0xFFFFFFFF;
    put(2, 4); // version
    const std::uint32_t userId = tag == 0x02 ? id : 0;
    const std::uint32_t groupId = tag == 0x08 ? id : 0;
    const std::uint32_t entries[][3] = {{0x01, 6, undefinedId}, // the owner
                                        {0x02, 6, userId},      // a named user
                                        {0x04, 4, undefinedId}, // the group
                                        {0x08, 6, groupId},     // a named group
                                        {0x10, 6, undefinedId}, // the mask
                                        {0x20, 0, undefinedId}};
    for (const auto& [entryTag, permissions, entryId] : entries) {
        if ((entryTag == 0x02 || entryTag == 0x08) && entryTag != tag) {
            continue;
        }
        put(entryTag, 2);
        put(permissions, 2);
        put(entryId, 4);
    }
    return value;
}

struct AttributeCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool secondName;
    Way way;
};

class SaveKeepsExtendedAttributes : public SaveRuleTest,
                                    public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(SaveKeepsExtendedAttributes, EveryAttributeIsThereWithItsValueAfterASave) {
    const AttributeCase& c = GetParam();
    const fs::path note = notes() / "note.md";
    writeBytes(note, "old text\n");
    if (setxattr(note.c_str(), "user.vn.probe", "1", 1, 0) != 0) {
        GTEST_SKIP() << "the test folder's file system takes no user.* attributes: "
                     << std::strerror(errno);
    }
    ASSERT_EQ(removexattr(note.c_str(), "user.vn.probe"), 0);
    if (c.secondName) {
        fs::create_directories(root / "elsewhere");
        fs::create_hard_link(note, root / "elsewhere" / "other.md");
    }
    for (const auto& [name, value] : c.attributes) {
        if (setxattr(note.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
            GTEST_SKIP() << "the test folder's file system refuses " << name << ": "
                         << std::strerror(errno);
        }
    }
    const Attributes attributes = attributesOf(note);
    for (const auto& [name, value] : c.attributes) {
        ASSERT_TRUE(attributes.contains(name)) << name;
    }
    const Facts before = factsOf(note);

    const WriteOutcome outcome = writeNote(notePath("note.md"), "new text\n");

    ASSERT_TRUE(outcome.ok) << outcome.failureText;
    EXPECT_EQ(readBytes(note), "new text\n");
    EXPECT_EQ(attributesOf(note), attributes);
    EXPECT_EQ(factsOf(note).mode, before.mode) << std::oct << factsOf(note).mode;
    expectWay(c.way, before.inode, note);
    EXPECT_EQ(namesIn(notes()), Names{"note.md"});
    EXPECT_EQ(namesIn(temporary()), Names{});
}

const AttributeCase attributeCases[] = {
    {"OneRenamed", {{"user.vn.colour", "blue"}}, false, Way::renamed},
    {"SeveralRenamed",
     {{"user.vn.colour", "blue"}, {"user.vn.empty", ""}, {"user.vn.tag", "draft"}},
     false,
     Way::renamed},
    {"SeveralInPlace", {{"user.vn.colour", "blue"}, {"user.vn.tag", "draft"}}, true, Way::inPlace},
    {"BinaryValueRenamed", {{"user.vn.blob", std::string("\0\1\xfe\xff", 4)}}, false, Way::renamed},
    {"AccessControlListRenamed",
     {{"system.posix_acl_access", accessControlList(0x02, someUser)}},
     false,
     Way::renamed},
    // Group 10 is "wheel" on many systems; its id is a line break's byte.
    {"AccessControlListForGroup10",
     {{"system.posix_acl_access", accessControlList(0x08, 10)}},
     false,
     Way::either},
    // Values and names with the characters the stand-in's comparison
    // separates attributes by.
    {"ValueWithALineBreak", {{"user.vn.lines", "one\ntwo"}}, false, Way::either},
    {"ValueThatReadsAsTwoAttributes", {{"user.vn.a", "1\nuser.vn.b=2"}}, false, Way::either},
    {"NameWithAnEqualsSign", {{"user.vn.a=b", "c"}}, false, Way::either},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeepsExtendedAttributes, ::testing::ValuesIn(attributeCases),
                         LabelName());

// ---- A full disk and a read-only disk -----------------------------------------------

struct FullDiskCase {
    const char* label;
    bool secondName;
    std::size_t oldSize;
    std::size_t newSize;
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

class SaveOnAFullDisk : public SaveRuleTest, public ::testing::WithParamInterface<FullDiskCase> {};

// On 64 KiB: the kept copy of a 40 KiB note does not fit beside it, nor does
// a 100 KiB text in place or in a temporary file.
TEST_P(SaveOnAFullDisk, FailsBeforeTheNoteChangesAndLeavesNothingBehind) {
    const FullDiskCase& c = GetParam();
    SmallDisk disk(root / "small");
    if (!disk.mounted) {
        GTEST_SKIP() << "mounting a small tmpfs was refused: " << disk.refusal;
    }
    const fs::path folder = disk.mountPoint / "notes";
    const fs::path elsewhere = disk.mountPoint / "elsewhere";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    notesDir = pathText(folder);
    const fs::path note = folder / "note.md";
    const std::string old(c.oldSize, 'o');
    writeBytes(note, old);
    if (c.secondName) {
        fs::create_hard_link(note, elsewhere / "other.md");
    }
    ASSERT_TRUE(chowned(note, c.uid, c.gid));
    ASSERT_TRUE(chmodded(note, c.mode));
    const Facts before = factsOf(note);

    const WriteOutcome outcome = writeNote(notePath("note.md"), std::string(c.newSize, 'n'));

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failureText, "Could not save file:\nwrite " + notePath("note.md") +
                                       ": There is not enough space on the disk.");
    const Facts after = factsOf(note);
    EXPECT_EQ(readBytes(note), old);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.links, before.links);
    EXPECT_EQ(after.uid, c.uid);
    EXPECT_EQ(after.gid, c.gid);
    EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
    if (c.secondName) {
        EXPECT_EQ(readBytes(elsewhere / "other.md"), old);
    }
    EXPECT_EQ(namesIn(folder), Names{"note.md"});
    EXPECT_EQ(namesIn(elsewhere), c.secondName ? Names{"other.md"} : Names{});
    EXPECT_EQ(namesIn(disk.mountPoint), (Names{"elsewhere", "notes"}));
    EXPECT_EQ(namesIn(temporary()), Names{});
}

const FullDiskCase fullDiskCases[] = {
    {"KeptCopyDoesNotFit", true, 40 * 1024, 10, 0, 0, 0644},
    {"PrivateKeptCopyDoesNotFit", true, 40 * 1024, 10, someUser, someGroup, 0600},
    {"NewTextDoesNotFitInPlace", true, 100, 100 * 1024, 0, 0, 0644},
    {"TemporaryFileOfAPrivateNoteDoesNotFit", false, 100, 100 * 1024, someUser, someGroup, 0600},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveOnAFullDisk, ::testing::ValuesIn(fullDiskCases), LabelName());

struct ReadOnlyDiskCase {
    const char* label;
    bool secondName;
};

class SaveOnAReadOnlyDisk : public SaveRuleTest,
                            public ::testing::WithParamInterface<ReadOnlyDiskCase> {};

// Neither a temporary file nor the note itself can be opened for writing:
// the save fails at "open" with the system's own code.
TEST_P(SaveOnAReadOnlyDisk, FailsAtOpenWithTheSystemsCode) {
    const ReadOnlyDiskCase& c = GetParam();
    SmallDisk disk(root / "small");
    if (!disk.mounted) {
        GTEST_SKIP() << "mounting a small tmpfs was refused: " << disk.refusal;
    }
    const fs::path folder = disk.mountPoint / "notes";
    fs::create_directories(folder);
    notesDir = pathText(folder);
    writeBytes(folder / "note.md", "old text\n");
    if (c.secondName) {
        fs::create_hard_link(folder / "note.md", disk.mountPoint / "other.md");
    }
    if (mount("tmpfs", disk.mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        GTEST_SKIP() << "making the small tmpfs read-only was refused: " << std::strerror(errno);
    }

    const WriteOutcome outcome = writeNote(notePath("note.md"), "new text\n");

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failureText,
              "Could not save file:\nopen " + notePath("note.md") + ": " +
                  messageFor(errorWriteProtect, "The media is write protected."));
    EXPECT_EQ(readBytes(folder / "note.md"), "old text\n");
    EXPECT_EQ(namesIn(folder), Names{"note.md"});
}

const ReadOnlyDiskCase readOnlyDiskCases[] = {
    {"OneName", false},
    {"SecondName", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveOnAReadOnlyDisk, ::testing::ValuesIn(readOnlyDiskCases),
                         LabelName());

// ---- A folder that takes no new files: the kept copy in $TMPDIR -------------------------

enum class TemporaryFolder { takesFiles, refusesFiles, missing };

struct RefusingFolderCase {
    const char* label;
    mode_t mode;
    TemporaryFolder temporary;
    const char* failure; // nullptr when the save succeeds
};

class SaveInAFolderThatTakesNoNewFiles : public SaveRuleTest,
                                         public ::testing::WithParamInterface<RefusingFolderCase> {
};

TEST_P(SaveInAFolderThatTakesNoNewFiles, KeepsTheOldTextInTheTemporaryFolder) {
    const RefusingFolderCase& c = GetParam();
    const fs::path tmpdir = temporary();
    if (c.temporary == TemporaryFolder::missing) {
        fs::remove(tmpdir);
    }
    const fs::path note = notes() / "note.md";
    writeBytes(note, "old text\n");
    ASSERT_TRUE(chmodded(note, c.mode));
    const Facts before = factsOf(note);
    RemovalRecord removals;
    FolderWatch notesWatch(notes());
    std::optional<FolderWatch> temporaryWatch;
    if (c.temporary != TemporaryFolder::missing) {
        temporaryWatch.emplace(tmpdir);
    }
    fs::permissions(notes(), fs::perms::owner_write, fs::perm_options::remove);
    if (c.temporary == TemporaryFolder::refusesFiles) {
        fs::permissions(tmpdir, fs::perms::owner_write, fs::perm_options::remove);
    }

    const WriteOutcome outcome = writeNote(notePath("note.md"), "new text\n");

    fs::permissions(notes(), fs::perms::owner_write, fs::perm_options::add);
    if (c.temporary == TemporaryFolder::refusesFiles) {
        fs::permissions(tmpdir, fs::perms::owner_write, fs::perm_options::add);
    }
    const Facts after = factsOf(note);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
    const std::vector<RemovedFile> removed = removals.removed();
    if (c.failure == nullptr) {
        EXPECT_TRUE(outcome.ok) << outcome.failureText;
        EXPECT_EQ(readBytes(note), "new text\n");
        ASSERT_TRUE(temporaryWatch.has_value());
        EXPECT_EQ(temporaryWatch->made(), Names{"note.md.bak"});
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0].path, tmpdir / "note.md.bak");
        EXPECT_EQ(removed[0].bytes, "old text\n");
        EXPECT_EQ(removed[0].mode, c.mode) << std::oct << removed[0].mode;
    } else {
        EXPECT_EQ(outcome.failureText,
                  "Could not save file:\nwrite " + notePath("note.md") + ": " + c.failure);
        EXPECT_EQ(readBytes(note), "old text\n");
        EXPECT_TRUE(removed.empty());
    }
    if (c.temporary != TemporaryFolder::missing) {
        EXPECT_EQ(namesIn(tmpdir), Names{});
    }
    EXPECT_EQ(notesWatch.made(), Names{});
    EXPECT_EQ(namesIn(notes()), Names{"note.md"});
}

const RefusingFolderCase refusingFolderCases[] = {
    {"KeptCopyInTheTemporaryFolder", 0644, TemporaryFolder::takesFiles, nullptr},
    {"PrivateKeptCopyInTheTemporaryFolder", 0600, TemporaryFolder::takesFiles, nullptr},
    {"TemporaryFolderRefusesToo", 0644, TemporaryFolder::refusesFiles, "Access is denied."},
    {"TemporaryFolderMissing", 0644, TemporaryFolder::missing,
     "The system cannot find the path specified."},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveInAFolderThatTakesNoNewFiles,
                         ::testing::ValuesIn(refusingFolderCases), LabelName());

// ---- The kept copy's name --------------------------------------------------------------

enum class Standing { file, danglingLink, linkToAFile, folder };

struct StandingName {
    std::string name;
    Standing what;
};

struct KeptCopyNameCase {
    const char* label;
    std::string noteName;
    std::vector<StandingName> standing; // beside the note before the save
    std::string keptCopy;               // the kept copy's name, shaped by shapeOf
};

class SaveKeptCopyName : public SaveRuleTest,
                         public ::testing::WithParamInterface<KeptCopyNameCase> {};

// A name that stands is never replaced, followed or removed.
TEST_P(SaveKeptCopyName, IsTheFirstFreeNameThatOtherProgramsCanOpen) {
    const KeptCopyNameCase& c = GetParam();
    const fs::path note = notes() / c.noteName;
    writeBytes(note, "old text\n");
    fs::create_directories(root / "elsewhere");
    fs::create_hard_link(note, root / "elsewhere" / "other.md");
    Names expectedNames{c.noteName};
    for (const StandingName& standing : c.standing) {
        const fs::path path = notes() / standing.name;
        switch (standing.what) {
        case Standing::file: writeBytes(path, "the user's own file\n"); break;
        case Standing::danglingLink: fs::create_symlink(root / "gone", path); break;
        case Standing::linkToAFile:
            writeBytes(root / "target", "the user's own file\n");
            fs::create_symlink(root / "target", path);
            break;
        case Standing::folder: fs::create_directory(path); break;
        }
        expectedNames.push_back(standing.name);
    }
    std::sort(expectedNames.begin(), expectedNames.end());

    RemovalRecord removals;
    FolderWatch watch(notes());
    const WriteOutcome outcome = writeNote(notePath(c.noteName), "new text\n");

    ASSERT_TRUE(outcome.ok) << outcome.failureText;
    EXPECT_EQ(readBytes(note), "new text\n");
    EXPECT_EQ(watch.made(), Names{c.keptCopy});
    const std::vector<RemovedFile> removed = removals.removed();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].path.parent_path(), notes());
    EXPECT_EQ(shapeOf(removed[0].path.filename().string()), c.keptCopy);
    EXPECT_EQ(removed[0].bytes, "old text\n");
    EXPECT_EQ(namesIn(notes()), expectedNames);
    for (const StandingName& standing : c.standing) {
        SCOPED_TRACE(standing.name);
        const fs::path path = notes() / standing.name;
        switch (standing.what) {
        case Standing::file: EXPECT_EQ(readBytes(path), "the user's own file\n"); break;
        case Standing::danglingLink:
            EXPECT_EQ(fs::read_symlink(path), root / "gone");
            EXPECT_FALSE(fs::exists(fs::symlink_status(root / "gone")));
            break;
        case Standing::linkToAFile:
            EXPECT_EQ(fs::read_symlink(path), root / "target");
            EXPECT_EQ(readBytes(root / "target"), "the user's own file\n");
            break;
        case Standing::folder: EXPECT_TRUE(fs::is_empty(path)); break;
        }
    }
}

const std::string name196 = std::string(193, 'n') + ".md"; // "<name>.bak": 200 bytes
const std::string name197 = std::string(194, 'n') + ".md";

const KeptCopyNameCase keptCopyNameCases[] = {
    {"Free", "note.md", {}, "note.md.bak"},
    {"UsersOwnBackupStands", "note.md", {{"note.md.bak", Standing::file}}, "note.md.2.bak"},
    {"TwoStand",
     "note.md",
     {{"note.md.bak", Standing::file}, {"note.md.2.bak", Standing::file}},
     "note.md.3.bak"},
    {"DanglingLinkStands", "note.md", {{"note.md.bak", Standing::danglingLink}}, "note.md.2.bak"},
    {"LinkToAFileStands", "note.md", {{"note.md.bak", Standing::linkToAFile}}, "note.md.2.bak"},
    {"FolderStands", "note.md", {{"note.md.bak", Standing::folder}}, "note.md.2.bak"},
    {"DeviceName", "nul.md", {}, ".~vn<hex>.bak"},
    {"DeviceNameInAnyCase", "Com1.txt", {}, ".~vn<hex>.bak"},
    {"TwoHundredBytes", name196, {}, name196 + ".bak"},
    {"PastTwoHundredBytes", name197, {}, ".~vn<hex>.bak"},
    {"SecondNamePastTwoHundredBytes",
     name196,
     {{name196 + ".bak", Standing::file}},
     ".~vn<hex>.bak"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeptCopyName, ::testing::ValuesIn(keptCopyNameCases),
                         LabelName());

} // namespace
} // namespace store_test
