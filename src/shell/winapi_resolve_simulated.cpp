// Binds procedures from the simulated platform (winsim) on builds that are
// not for Windows: the same names, looked up in winsim's export table.
#include "shell/winapi.h"
#include "winsim/exports.h"
#include "winsim/last_error.h"

#include <cstdio>
#include <cstdlib>

namespace win {

void* resolveProcedure(const char* library, const char* procedure) {
    void* address = winsim::findExport(library, procedure);
    if (address == nullptr) {
        std::fprintf(stderr, "winsim exports no procedure %s from %s\n", procedure, library);
        std::abort(); // the program cannot go on without a procedure it binds
    }
    return address;
}

DWORD threadLastError() {
    return winsim::lastError();
}

void setThreadLastError(DWORD error) {
    winsim::setLastError(error);
}

} // namespace win
