// What the recovery tests look at on disk: the private recovery folder of the
// test's profile, the records in it, records laid there as a window that died
// would have left them, and the writes the program makes.
#pragma once

#include "scenario.h"
#include "store/recovery/record.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace scenario {

// <profile>\AppData\Local\Vintrel Notes\Recovery, as the program finds it
// when LOCALAPPDATA is unset.
std::filesystem::path recoveryFolderIn(const std::filesystem::path& profile);

// The names in the folder ending in `suffix`, sorted; none when there is no folder.
std::vector<std::string> namesIn(const std::filesystem::path& folder, std::string_view suffix = "");

// The one record a window keeps there; fails the test when there is not
// exactly one whole record.
RecoveryRecord onlyRecordIn(const std::filesystem::path& folder);

// A record as a window that died left it: its bytes in "<id>.vnrec" and no
// one holding its mark. The folder is made private first.
void layAbandonedRecord(const std::filesystem::path& folder, const std::string& id,
                        const std::string& bytes);

// Sets the time the file was last written, in seconds since 1970.
void setLastWritten(const std::filesystem::path& path, std::int64_t seconds);

// Told of every write the program makes (the file's path and inode), before
// it is made, on whichever thread makes it, while a test puts watchedWrite in
// writeForSave's place.
extern std::function<void(const std::filesystem::path& file, ino_t inode)> beforeWrite;
ssize_t watchedWrite(int fd, const void* bytes, std::size_t count);

// The text a record holds, as the editor shows it (CR LF line ends).
std::string editorFormOf(const std::string& fileText);

// 14 December 2026, 23:58:20 UTC.
inline constexpr std::int64_t aKnownTime = 1797292700;

inline constexpr UINT noticeFlags = MB_ICONINFORMATION;
inline constexpr UINT warningFlags = MB_ICONWARNING;

// A scenario of unsaved text kept for after a kill: the recovery folder of
// the test's profile, times read in UTC, and a program that is killed.
class RecoveryScenario : public Scenario {
protected:
    void SetUp() override;

    std::filesystem::path folder() const { return recoveryFolderIn(profile()); }
    // The same as the program names it.
    std::string folderText() const {
        return profile().string() + "\\AppData\\Local\\Vintrel Notes\\Recovery";
    }

    // Runs the program until the user kills it; the program must not end otherwise.
    void runUntilKilled();

    // Once the record holds what the user typed (the writer is done), kills
    // the program; `seen` gets the record as it stood.
    void killOnceKept(RecoveryRecord& seen);

    std::string notePath(const std::string& name) const { return notesDirText() + "\\" + name; }

    // A record of unsaved text of the note `note` (untitled when empty),
    // written at aKnownTime.
    RecoveryRecord recordFor(const std::string& note, const std::string& text) const;

    static std::string restoredText(const std::string& name, const std::string& when);
};

} // namespace scenario
