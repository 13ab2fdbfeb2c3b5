// A file's owner and access rules in the Windows backend's save: read as
// text that two files can be compared by, rebuilt into a DACL to give another
// file, and the test of whether the system keeps rules as they are given.
#pragma once

#include "store/windows/support.h"

#include <string>
#include <vector>

// What GetKernelObjectSecurity tells of a file: its owner and group as SID
// bytes, and its access rules as text. The text's first byte says whether
// there is a DACL, whether it is protected and whether it is a NULL DACL
// (everyone may do everything), which an empty one (nobody may do anything)
// must never be taken for; the ACEs follow as bytes.
struct SecurityText {
    bool ok = false;
    std::string owner;
    std::string access;
};
// Not ok, with the last error set, when the system does not tell (READ_CONTROL
// refused, a volume that answers no security query).
SecurityText securityOf(HANDLE file);

// A DACL rebuilt from an access text, with room for its ACEs.
struct Dacl {
    // A list that could not be rebuilt is given to no file: a descriptor
    // without it would read as a NULL DACL.
    bool valid = true;
    bool present = false;
    bool isProtected = false;
    std::vector<BYTE> list; // empty for a NULL DACL
};
Dacl daclOf(const std::string& access);

// A descriptor that names `dacl` and its protection alone; it points into
// `dacl`, which must outlive it. False for a DACL that is not valid.
bool describeDacl(SECURITY_DESCRIPTOR& descriptor, const Dacl& dacl);

// Gives the open file `dacl`, through its handle (WRITE_DAC).
bool setDacl(HANDLE file, const Dacl& dacl);

// Whether the system keeps access rules as they are given, tried on the open
// file, whose rules it changes. `owner` is the file's owner as securityOf
// tells it.
bool keepsAccessAsGiven(HANDLE file, const std::string& owner);

// Gives the file at `path` the owner and group in `owner` (securityOf's
// form), where the system lets it: the comparison afterwards tells.
void carryOwner(const std::string& path, std::string owner);
