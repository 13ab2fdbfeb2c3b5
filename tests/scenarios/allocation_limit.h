// Stands for memory running out: while a limit is set, every single request
// for more bytes than the limit fails with std::bad_alloc, as operator new
// does when the system has no room. Linked only into the program that tests
// running out of memory, as it replaces the global operator new.
#pragma once

#include <cstddef>

namespace scenario {

void limitAllocations(std::size_t largestBlock);
void liftAllocationLimit();

} // namespace scenario
