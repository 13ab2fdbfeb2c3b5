/*
 * Lays recovery records on disk, reads back what the program left there, and runs the program up
 * to a kill. A test queues the user's actions first; runUntilKilled then plays them and resets the
 * desktop, so what is queued next belongs to a new start. killOnceKept joins the two sides: it
 * reads the record from inside the run, once the writer is done, and only then lets the kill come.
 */
#include "recovery_support.h"

#include "editing/recovery.h"
#include "text/line_ends.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace scenario {

namespace fs = std::filesystem;

fs::path recoveryFolderIn(const fs::path& profile) {
    return profile / "AppData" / "Local" / "Vintrel Notes" / "Recovery";
}

std::vector<std::string> namesIn(const fs::path& folder, std::string_view suffix) {
    std::vector<std::string> names;
    std::error_code missing;
    // A folder that is not there sets the error code and gives an empty range, so the result is
    // empty and nothing is thrown.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, missing)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

RecoveryRecord onlyRecordIn(const fs::path& folder) {
    const std::vector<std::string> records = namesIn(folder, ".vnrec");
    if (records.size() != 1) {
        ADD_FAILURE() << "expected one record in " << folder << ", found " << records.size();
        // ADD_FAILURE does not stop the test, so the caller goes on with an empty record.
        return {};
    }
    const DecodedRecord decoded = decodeRecord(readBytes(folder / records.front()));
    EXPECT_EQ(decoded.reading, RecordReading::whole) << records.front();
    return decoded.record;
}

void layAbandonedRecord(const fs::path& folder, const std::string& id, const std::string& bytes) {
    fs::create_directories(folder);
    // Replaces whatever the umask left with access for the owner alone.
    fs::permissions(folder, fs::perms::owner_all);
    // The unnamed stream closes at the end of the statement, so the bytes are in the file when
    // this returns.
    std::ofstream(folder / (id + ".vnrec"), std::ios::binary) << bytes;
}

void setLastWritten(const fs::path& path, std::int64_t seconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds), 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::function<void(const fs::path& file, ino_t inode)> beforeWrite;

ssize_t watchedWrite(int fd, const void* bytes, std::size_t count) {
    struct stat info {};
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no ending null, so the path is built from the length it returns.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (beforeWrite && length > 0 && ::fstat(fd, &info) == 0) {
        beforeWrite(fs::path(std::string(target, static_cast<std::size_t>(length))), info.st_ino);
    }
    return ::write(fd, bytes, count);
}

std::string editorFormOf(const std::string& fileText) {
    return toEditorLineEnds(fileText);
}

void RecoveryScenario::SetUp() {
    Scenario::SetUp();
    // Times in the boxes are local: the tests read them in UTC.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

void RecoveryScenario::runUntilKilled() {
    bool killed = false;
    try {
        runProgram();
    } catch (const winsim::ProgramKilled&) {
        killed = true;
    }
    EXPECT_TRUE(killed) << "the program ended before the user killed it";
    winsim::resetDesktop();
}

void RecoveryScenario::killOnceKept(RecoveryRecord& seen) {
    // The step runs inside runUntilKilled below, so `seen` is not filled before that.
    user.step([this, &seen] {
        waitForRecoveryWrites();
        seen = onlyRecordIn(folder());
    });
    user.killProgram();
    runUntilKilled();
}

RecoveryRecord RecoveryScenario::recordFor(const std::string& note, const std::string& text) const {
    RecoveryRecord record;
    // An empty name must stay an empty path: notePath would turn it into the notes folder and a
    // backslash.
    record.notePath = note.empty() ? "" : notePath(note);
    record.text = text;
    record.writtenAt = aKnownTime;
    return record;
}

std::string RecoveryScenario::restoredText(const std::string& name, const std::string& when) {
    return "Vintrel Notes ended without saving your changes to \"" + name +
           "\". They are back, as they were at " + when + ", and not saved yet.";
}

} // namespace scenario
