// What only the stand-in can show of the recovery folder: its mode and owner,
// a mark that a killed process lets go of, a record stored on the device
// before it takes the old one's place and its new name after, and a record
// removed once the program that held it a moment lets go.
#include "record_slot_fixture.h"
#include "save_observer_posix.h"
#include "store_fixture.h"

#include "store/fs.h"
#include "store/posix/support.h"
#include "store/recovery/files.h"

#include <csignal>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace store_test {
namespace {

using PrivateFolderPosixTest = StoreTest;

// The mode of the path itself: a link is not followed.
mode_t ownModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST_F(PrivateFolderPosixTest, IsTheUsersAloneAndAWiderOneIsNarrowed) {
    const fs::path folder = root / "Local" / "Recovery";
    ASSERT_TRUE(fsCreatePrivateFolder(pathText(folder)).ok);
    EXPECT_EQ(ownModeOf(folder), 0700u);
    fs::permissions(folder, fs::perms::all);
    ASSERT_TRUE(fsCreatePrivateFolder(pathText(folder)).ok);
    EXPECT_EQ(ownModeOf(folder), 0700u);
}

// Whoever owns the folder may change its mode, whatever it is.
TEST_F(PrivateFolderPosixTest, AFolderAnotherUserOwnsIsRefused) {
    const fs::path folder = root / "Recovery";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(::chown(folder.c_str(), 1234, 1234), 0) << "the tests run as root";
    const FsStatus made = fsCreatePrivateFolder(pathText(folder));
    EXPECT_FALSE(made.ok);
    EXPECT_EQ(made.code, errorAccessDenied);
}

TEST_F(PrivateFolderPosixTest, ALinkOrAReadOnlyParentIsRefused) {
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", root / "link");
    fs::permissions(root / "elsewhere", fs::perms::all);
    EXPECT_FALSE(fsCreatePrivateFolder(pathText(root / "link")).ok);
    EXPECT_EQ(ownModeOf(root / "elsewhere"), 0777u) << "what the link reaches is left as it was";

    fs::create_directories(root / "readonly");
    fs::permissions(root / "readonly", fs::perms::owner_write, fs::perm_options::remove);
    const FsStatus made = fsCreatePrivateFolder(pathText(root / "readonly" / "Recovery"));
    EXPECT_FALSE(made.ok);
    EXPECT_EQ(made.code, errorAccessDenied);
}

using HeldFilePosixTest = StoreTest;

// A process holds the mark; it cannot be taken while the process lives, and
// can once it was killed, however it ended.
TEST_F(HeldFilePosixTest, AKilledHolderLetsGoOfIt) {
    const std::string path = pathText(root / "window.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FsHeldFile held = fsHoldFile(path);
        const char answer = held.status.ok ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        pause(); // until killed
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(fsHoldFile(path).status.code, errorSharingViolation);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    FsHeldFile taken = fsHoldFile(path);
    EXPECT_TRUE(taken.status.ok);
    fsReleaseHeldFile(taken);
    close(ready[0]);
    close(ready[1]);
}

// The mark's holder lets go of it (removing its name) just after another
// opened it and before that one locks it: the other must not take the old,
// nameless file for the mark, or a third would take the new one as well.
FsHeldFile letGoOfInBetween;
int lockAfterTheHolderLetsGo(int fd, int operation) {
    if (letGoOfInBetween.handle != -1) {
        fsReleaseHeldFile(letGoOfInBetween);
    }
    return ::flock(fd, operation);
}

TEST_F(HeldFilePosixTest, AMarkLetGoOfBetweenOpeningAndLockingIsTakenAfresh) {
    const std::string path = pathText(root / "window.lock");
    letGoOfInBetween = fsHoldFile(path);
    ASSERT_TRUE(letGoOfInBetween.status.ok);
    lockForHold = lockAfterTheHolderLetsGo;
    FsHeldFile second = fsHoldFile(path);
    lockForHold = ::flock;
    ASSERT_TRUE(second.status.ok);
    const FsHeldFile third = fsHoldFile(path);
    EXPECT_FALSE(third.status.ok) << "two holders of one mark";
    EXPECT_EQ(third.status.code, errorSharingViolation);
    fsReleaseHeldFile(second);
}

using RecordPosixTest = RecordSlotTest;

TEST_F(RecordPosixTest, IsStoredBeforeItsRenameAndTheRenameIsStoredAfter) {
    std::vector<std::string> stored;
    {
        const SyncWatch watch([&](const fs::path& synced, bool isFolder) {
            if (!isFolder) {
                stored.push_back(synced.filename().string());
            } else if (synced == folder) {
                // The folder's entries, once the record is in its place.
                stored.push_back(fs::exists(folder / (slot.id + ".vnrec")) &&
                                         !fs::exists(folder / (slot.id + ".tmp"))
                                     ? "the folder, renamed"
                                     : "the folder, not yet renamed");
            }
        });
        ASSERT_TRUE(writeRecord(pathText(folder), slot.id, "a record").ok);
    }
    EXPECT_EQ(stored, (std::vector<std::string>{slot.id + ".tmp", "the folder, renamed"}));
}

// A scanner or a backup agent holds a record a moment (its removal refused
// twice, as Windows refuses it with a sharing violation): the removal waits
// for it, and the record goes rather than staying behind, dropped.
TEST_F(RecordPosixTest, ARecordHeldAMomentIsRemovedOnceItIsLetGo) {
    ASSERT_TRUE(writeRecord(folderText(), slot.id, "a record").ok);
    refuseRemovals(2);
    const FsStatus removed = removeRecord(slot);
    refuseRemovals(0);
    EXPECT_TRUE(removed.ok) << removed.message;
    EXPECT_FALSE(fs::exists(slotFile(".vnrec")));
}

// Mode 0600 whatever the umask and whatever its folder lets in.
TEST_F(RecordPosixTest, IsTheUsersAloneWhateverItsFolder) {
    fs::permissions(folder, fs::perms::all);
    const mode_t umaskBefore = ::umask(0);
    const bool written = writeRecord(pathText(folder), slot.id, "a record").ok;
    ::umask(umaskBefore);
    ASSERT_TRUE(written);
    EXPECT_EQ(ownModeOf(folder / (slot.id + ".vnrec")), 0600u);
}

// Whether any descriptor of this process reaches the file, also once its name
// is gone (Linux then shows it as "<path> (deleted)").
bool heldOpen(const fs::path& file) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code unreadable;
        const std::string reached = fs::read_symlink(entry.path(), unreadable).string();
        if (reached == file.string() || reached == file.string() + " (deleted)") {
            return true;
        }
    }
    return false;
}

TEST_F(RecordPosixTest, AnExceptionWhileWritingLeavesNoFileOpenAndTheRecordBefore) {
    ASSERT_TRUE(writeRecord(pathText(folder), slot.id, "the record before").ok);
    writeForSave = [](int, const void*, std::size_t) -> ssize_t { throw std::bad_alloc(); };
    EXPECT_THROW((void)writeRecord(pathText(folder), slot.id, "the next"), std::bad_alloc);
    writeForSave = ::write;
    EXPECT_FALSE(heldOpen(folder / (slot.id + ".tmp")));
    EXPECT_FALSE(fs::exists(folder / (slot.id + ".tmp")));
    EXPECT_EQ(readBytes(folder / (slot.id + ".vnrec")), "the record before");
}

} // namespace
} // namespace store_test
