// What a note's file is whatever its name (fsIdentityOf): kept with the open
// note, so that a file renamed by another program is found under its new
// name.
#pragma once

#include "store/fs.h"

#include <optional>
#include <string_view>

using NoteIdentity = std::optional<FsIdentity>;

// std::nullopt when nothing can be asked at the path. Never throws.
NoteIdentity noteIdentityOf(std::string_view path);
