// Stands for memory running out: while a limit is set, every single request
// the program's own code makes for more bytes than the limit fails with
// std::bad_alloc, as operator new does when the system has no room. The
// simulated platform's requests never fail: a system short of memory fails
// its calls and throws nothing into the program. Linked only into the program
// that tests running out of memory, as it replaces the global operator new.
#pragma once

#include <cstddef>

namespace scenario {

void limitAllocations(std::size_t largestBlock);
// The same for every request made on any thread but the calling one (the
// record writer's), whoever's code makes it.
void limitAllocationsBesideThisThread(std::size_t largestBlock);
// The program's process ends at its own code's first request for more bytes
// than this, as a process the system ends while it takes in a large file:
// ProgramKilled comes out of the program, as User::killProgram has it.
void endProgramAtAllocationAbove(std::size_t largestBlock);
// Lifts the limits, and the end, set above.
void liftAllocationLimit();

} // namespace scenario
