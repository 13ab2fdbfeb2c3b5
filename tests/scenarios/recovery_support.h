// What the recovery tests look at on disk: the private recovery folder of the
// test's profile, the records in it, and records laid there as a window that
// died would have left them.
#pragma once

#include "store/recovery/record.h"

#include <filesystem>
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

// The text a record holds, as the editor shows it (CR LF line ends).
std::string editorFormOf(const std::string& fileText);

} // namespace scenario
