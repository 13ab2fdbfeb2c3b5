// The simulated system procedures, one for each entry of the binding layer's
// procedure list. They are declared from the same list, so each definition must
// carry exactly the signature the program calls it with: a definition with any
// other signature would be a different function and leave this one undefined.
#pragma once

#include "shell/winapi.h"

namespace winsim {

#define VN_WINSIM_DECLARE(library, name, signature)                                                \
    using name##Signature = signature;                                                             \
    name##Signature name;
VN_WIN32_PROCEDURES(VN_WINSIM_DECLARE)
#undef VN_WINSIM_DECLARE

} // namespace winsim
