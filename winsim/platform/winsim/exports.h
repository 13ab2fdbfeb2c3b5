// The simulated system libraries' export table.
#pragma once

namespace winsim {

// The address of a simulated procedure, by library ("user32.dll", any case)
// and exported name ("SendMessageW"); null when there is no such export.
// The first lookup in a library loads it, as LoadLibraryW does, and that
// may change the thread's last error.
void* findExport(const char* library, const char* procedure);

// Every library counts as not yet loaded, as in a new process; addresses
// already found stay good.
void forgetLoadedLibraries();

} // namespace winsim
