/*
 * Replaces the global operator new and delete with malloc and free, and makes chosen requests
 * throw first. The functions in scenario only store thresholds in atomics, which allocate reads at
 * each request on whatever thread makes it. A threshold at the largest size_t is off, since no
 * size exceeds it.
 */
#include "allocation_limit.h"

#include "winsim/call_log.h"
#include "winsim/user.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>

namespace {

// Constant-initialized, so requests made by static constructors before main already find the
// limits off.
std::atomic<std::size_t> largestBlock{std::numeric_limits<std::size_t>::max()};
std::atomic<std::size_t> largestBlockBeside{std::numeric_limits<std::size_t>::max()};
std::atomic<std::thread::id> exemptThread{};
std::atomic<std::size_t> endAbove{std::numeric_limits<std::size_t>::max()};

void* allocate(std::size_t size) {
    // The size is compared first, so programCodeRunning is asked only about requests above the
    // threshold. With 1000 set, 1000 bytes pass and 1001 do not.
    if (size > endAbove.load(std::memory_order_relaxed) && winsim::programCodeRunning()) {
        endAbove = std::numeric_limits<std::size_t>::max(); // it ends once
        throw winsim::ProgramKilled{};
    }
    if (size > largestBlock.load(std::memory_order_relaxed) && winsim::programCodeRunning()) {
        throw std::bad_alloc();
    }
    if (size > largestBlockBeside.load(std::memory_order_relaxed) &&
        std::this_thread::get_id() != exemptThread.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for failure here.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

} // namespace

namespace scenario {

void limitAllocations(std::size_t largest) {
    largestBlock = largest;
}

void limitAllocationsBesideThisThread(std::size_t largest) {
    exemptThread = std::this_thread::get_id();
    largestBlockBeside = largest;
}

void endProgramAtAllocationAbove(std::size_t largest) {
    endAbove = largest;
}

// exemptThread can stay, as it is read only once a size exceeds largestBlockBeside.
void liftAllocationLimit() {
    endAbove = std::numeric_limits<std::size_t>::max();
    largestBlock = std::numeric_limits<std::size_t>::max();
    largestBlockBeside = std::numeric_limits<std::size_t>::max();
}

} // namespace scenario

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
