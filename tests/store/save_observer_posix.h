// What the POSIX save tests look at to tell which way a save went: the note's
// inode and nature, the names the save made in a folder (inotify), the files
// it removed (this test program's own unlink) and the note's extended
// attributes; and the setting each save test runs in.
#pragma once

#include "store_fixture.h"

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace store_test {

// ---- What the save removed -----------------------------------------------------------

// A file as it was just before it was removed; its bytes up to `size`. Plain
// arrays, so that it can be written from unlink and from a forked child.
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

// A removed file as a test compares it.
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
    RemovalRecord();
    ~RemovalRecord();
    RemovalRecord(const RemovalRecord&) = delete;
    RemovalRecord& operator=(const RemovalRecord&) = delete;

    std::vector<RemovedFile> removed() const;
    SharedRecord* shared() const { return record; }

private:
    SharedRecord* record = nullptr;
};

// Makes the next `count` removals (unlink) fail with EBUSY, as a file another
// program holds a moment would refuse on Windows; they are still recorded.
void refuseRemovals(int count);

// ---- What the save stored on the device -----------------------------------------------

// Calls `noted` with the path of every file or folder fsync(2) is asked for
// while it lives (this test program's own fsync: the save's calls reach it).
class SyncWatch {
public:
    explicit SyncWatch(std::function<void(const fs::path& synced, bool folder)> noted);
    ~SyncWatch();
    SyncWatch(const SyncWatch&) = delete;
    SyncWatch& operator=(const SyncWatch&) = delete;
};

// ---- The setting a save test runs in ---------------------------------------------------

// Points TMPDIR at a folder until it goes out of scope.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const fs::path& folder);
    ~TemporaryFolderSetting();
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    std::optional<std::string> saved;
};

// Each test's TMPDIR is a folder of its own, so that a kept copy made there
// is seen and the user's own temporary folder is never touched.
class SaveRuleTest : public NotesTest {
protected:
    void SetUp() override;
    void TearDown() override;
    fs::path temporary() const { return root / "temporary"; }

private:
    std::optional<TemporaryFolderSetting> temporaryFolderSetting;
};

// ---- The note's facts and the way the save went --------------------------------------

// What a save must keep of a note (owner, group, mode) and what shows its way
// (inode, links).
struct Facts {
    ino_t inode = 0;
    nlink_t links = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

// The facts of the file at `path` itself, not of what a link reaches.
Facts factsOf(const fs::path& path);

// The two ways a save can go, and `either` where a case may take both.
enum class Way { renamed, inPlace, either };

// A rename puts a file made while the note still stood, so another inode,
// under the note's name; a save in place keeps the note's inode.
void expectWay(Way way, ino_t before, const fs::path& note);

// A name the save made, with its random part shown as <hex>, so that a
// table can name it.
std::string shapeOf(const std::string& name);

// Names in a folder, as namesIn and FolderWatch give them.
using Names = std::vector<std::string>;

// The names made in a folder from now on, in order, each shaped by shapeOf.
class FolderWatch {
public:
    explicit FolderWatch(const fs::path& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    Names made();

private:
    int fd;
};

// ---- Owners, modes and another user ---------------------------------------------------

// chown as a check a test can assert, with the system's reason when it fails.
::testing::AssertionResult chowned(const fs::path& path, uid_t uid, gid_t gid);
// chmod as a check a test can assert, with the system's reason when it fails.
::testing::AssertionResult chmodded(const fs::path& path, mode_t mode);

// A user and group other than root's, which need not exist on the system.
inline constexpr uid_t someUser = 1234;
inline constexpr gid_t someGroup = 1234;
// The exit code of a child that could not become someUser: the test skips.
inline constexpr int couldNotBecomeTheUser = 2;

// Saves in a child process that runs as someUser (group someGroup and no
// other), as a user who is not root does: gives the child's exit code, 0
// when the save succeeded; its failure text is in the record.
int saveAsSomeUser(const std::string& path, const std::string& text, SharedRecord& record);

// ---- Extended attributes --------------------------------------------------------------

// Each extended attribute's name and value.
using Attributes = std::map<std::string, std::string>;

// Every extended attribute of the file at `path` itself, with its value.
Attributes attributesOf(const fs::path& path);

} // namespace store_test
