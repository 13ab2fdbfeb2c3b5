/*
 * Gives the save tests evidence of what a save did to the file system, and the setting they run
 * in. The program defines its own unlink and fsync, which report to hooks in file-level state and
 * then make the real system call; RemovalRecord and SyncWatch switch those hooks on when built and
 * off when destroyed, so they must stand before the save starts. The hooks hold one observer of
 * each kind at a time. The other helpers read inodes, modes, inotify events and extended
 * attributes directly, for comparison before and after a save.
 */
#include "save_observer_posix.h"

#include "store/note_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <iterator>
#include <regex>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace store_test {
namespace {

// The record of the RemovalRecord that lives, if one does.
SharedRecord* recording = nullptr;
int removalsToRefuse = 0;
std::function<void(const fs::path&, bool)> syncNoted;

// Turns the descriptor back into a path by reading its link under /proc/self/fd, since fsync is
// given no name.
void noteSync(int fd) {
    if (!syncNoted) {
        return;
    }
    struct stat info {};
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminating null, so the path is built from the returned length.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && fstat(fd, &info) == 0) {
        syncNoted(fs::path(std::string(target, static_cast<std::size_t>(length))),
                  S_ISDIR(info.st_mode));
    }
}

// Must run while the file still stands. Once all the record's slots are taken, further removals go
// unrecorded.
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
    // O_NOFOLLOW keeps a symbolic link's target from being recorded as the removed file's own
    // text.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        const ssize_t got = read(fd, file.bytes, sizeof file.bytes);
        // The size shrinks to what the array holds: a 700-byte file is recorded with its first 512
        // bytes and size 512.
        file.size = got < 0 ? file.size : std::min(file.size, static_cast<std::size_t>(got));
        close(fd);
    }
}

} // namespace
} // namespace store_test

// The save removes what it made (a kept copy, a temporary file) with
// unlink(2). This program's own unlink is the one those calls reach: while a
// RemovalRecord lives it notes each file just before it goes, and it always
// removes the file as the C library's would.
extern "C" int unlink(const char* path) noexcept {
    // Noting comes before the refusal check, so each refused try takes a slot too: with two
    // refusals set, a caller that tries three times leaves three entries for one file.
    store_test::noteRemoval(path);
    if (store_test::removalsToRefuse > 0) {
        --store_test::removalsToRefuse;
        errno = EBUSY;
        return -1;
    }
    // Calling unlink here would re-enter this function, so the kernel is asked directly; syscall
    // sets errno on failure as the library's call does.
    return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

// The save stores files and folders with fsync(2), which likewise reaches this
// program's own: a SyncWatch is told of each.
extern "C" int fsync(int fd) {
    store_test::noteSync(fd);
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace store_test {

// ---- What the save removed -----------------------------------------------------------

RemovalRecord::RemovalRecord() {
    // A shared mapping lets the parent read what a child forked later writes. Anonymous memory
    // starts zeroed, so removedCount begins at 0.
    void* shared = mmap(nullptr, sizeof(SharedRecord), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(shared, MAP_FAILED) << std::strerror(errno);
    if (shared != MAP_FAILED) {
        record = static_cast<SharedRecord*>(shared);
        recording = record;
    }
}

RemovalRecord::~RemovalRecord() {
    // Cleared before the unmapping, so that a later unlink does not write into memory that is
    // gone.
    recording = nullptr;
    if (record != nullptr) {
        munmap(record, sizeof(SharedRecord));
    }
}

std::vector<RemovedFile> RemovalRecord::removed() const {
    std::vector<RemovedFile> files;
    for (std::size_t i = 0; record != nullptr && i < record->removedCount; ++i) {
        const RemovedFileRecord& file = record->removed[i];
        files.push_back(
            {file.path, std::string(file.bytes, file.size), file.uid, file.gid, file.mode});
    }
    return files;
}

void refuseRemovals(int count) {
    removalsToRefuse = count;
}

// ---- What the save stored on the device -----------------------------------------------

SyncWatch::SyncWatch(std::function<void(const fs::path& synced, bool folder)> noted) {
    syncNoted = std::move(noted);
}

SyncWatch::~SyncWatch() {
    syncNoted = nullptr;
}

// ---- The setting a save test runs in ---------------------------------------------------

TemporaryFolderSetting::TemporaryFolderSetting(const fs::path& folder) {
    // An unset TMPDIR leaves `saved` without a value, which keeps it distinct from one set to an
    // empty string.
    if (const char* value = std::getenv("TMPDIR")) {
        saved = value;
    }
    setEnvironment("TMPDIR", pathText(folder));
}

TemporaryFolderSetting::~TemporaryFolderSetting() {
    setEnvironment("TMPDIR", saved);
}

void SaveRuleTest::SetUp() {
    NotesTest::SetUp();
    // The count is global, so refusals an earlier test left unused would otherwise reach this one.
    refuseRemovals(0);
    fs::create_directories(temporary());
    temporaryFolderSetting.emplace(temporary());
}

void SaveRuleTest::TearDown() {
    temporaryFolderSetting.reset();
    NotesTest::TearDown();
}

// ---- The note's facts and the way the save went --------------------------------------

Facts factsOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << pathText(path) << ": " << std::strerror(errno);
    return {info.st_ino, info.st_nlink, info.st_uid, info.st_gid, info.st_mode & 07777};
}

// `before` must be read ahead of the save. With Way::either the inode is not compared, but factsOf
// still checks that the note exists.
void expectWay(Way way, ino_t before, const fs::path& note) {
    const ino_t after = factsOf(note).inode;
    if (way == Way::renamed) {
        EXPECT_NE(after, before) << "written in place, not renamed over";
    } else if (way == Way::inPlace) {
        EXPECT_EQ(after, before) << "renamed over, not written in place";
    }
}

std::string shapeOf(const std::string& name) {
    // For example, ".~vn0a1b2c3d.tmp" becomes ".~vn<hex>.tmp", while "note.md.bak" comes back
    // unchanged.
    static const std::regex madeName(R"(\.~vn[0-9a-f]{8}\.(tmp|bak))");
    std::smatch match;
    return std::regex_match(name, match, madeName) ? ".~vn<hex>." + match[1].str() : name;
}

// Non-blocking, so that made() ends when the queue is empty. IN_CREATE does not report a file
// renamed into place, so a rename over the note adds no name.
FolderWatch::FolderWatch(const fs::path& folder) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd >= 0) {
        EXPECT_GE(inotify_add_watch(fd, folder.c_str(), IN_CREATE), 0)
            << pathText(folder) << ": " << std::strerror(errno);
    }
}

FolderWatch::~FolderWatch() {
    if (fd >= 0) {
        close(fd);
    }
}

// Reading drains the queue: a second call gives only names made since the first.
Names FolderWatch::made() {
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
            // `len` counts the name with its null padding, so it, not the string's length, leads
            // to the next event.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// ---- Owners, modes and another user ---------------------------------------------------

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

int saveAsSomeUser(const std::string& path, const std::string& text, SharedRecord& record) {
    const pid_t child = fork();
    if (child == 0) {
        // The user id goes last: once root is given up, the process may no longer change its
        // groups.
        if (setgroups(0, nullptr) != 0 || setgid(someGroup) != 0 || setuid(someUser) != 0) {
            _exit(couldNotBecomeTheUser);
        }
        const WriteOutcome outcome = writeNote(path, text);
        std::snprintf(record.childFailureText, sizeof record.childFailureText, "%s",
                      outcome.failureText.c_str());
        // _exit skips the exit handlers and buffered output the child inherited from the test
        // program.
        _exit(outcome.ok ? 0 : 1);
    }
    int status = 0;
    // A failed fork or a child ended by a signal gives -1, apart from the child's own codes 0, 1
    // and 2.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// ---- Extended attributes --------------------------------------------------------------

Attributes attributesOf(const fs::path& path) {
    Attributes all;
    // A null buffer of size 0 asks only for the length needed. No attributes and a failed call
    // both give an empty map.
    const ssize_t size = llistxattr(path.c_str(), nullptr, 0);
    if (size <= 0) {
        return all;
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t listed = llistxattr(path.c_str(), names.data(), names.size());
    names.resize(listed < 0 ? 0 : static_cast<std::size_t>(listed));
    // The list is names each ended by a null: "user.a" and "user.b" start at 0 and 7, and the loop
    // ends at 14.
    for (std::size_t start = 0; start < names.size();) {
        const std::string name = names.c_str() + start;
        start += name.size() + 1;
        const ssize_t length = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        std::string value(length < 0 ? 0 : static_cast<std::size_t>(length), '\0');
        const ssize_t got = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        // A value that cannot be read is stored as empty, so its name still shows in a comparison.
        value.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        all[name] = value;
    }
    return all;
}

} // namespace store_test
