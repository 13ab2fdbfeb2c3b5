// The simulated system libraries' export table.
#pragma once

namespace winsim {

// The address of a simulated procedure, by library ("user32.dll", any case)
// and exported name ("SendMessageW"); null when there is no such export.
void* findExport(const char* library, const char* procedure);

} // namespace winsim
