// Counts the program's calls into the simulated platform, per procedure.
// Only calls that come through the binding layer are counted: the platform's
// own internal use of a procedure is not the program calling it.
#pragma once

#include <string_view>

namespace winsim {

void recordCall(const char* procedure);
void clearCallLog();

// How often the program called a procedure through the binding layer.
int callCount(std::string_view procedure);

} // namespace winsim
