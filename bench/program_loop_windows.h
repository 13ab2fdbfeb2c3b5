// What the program's message loop does, for the benches under Wine that hold
// the program's own window and time it between keys: the window is handed
// what it is sent (its timers among them) and, while the notes folder is
// watched, told when the watch is signalled.
#pragma once

#include <chrono>

void runProgramUntil(std::chrono::steady_clock::time_point until);
