/*
 * Replaces the program's global operator new and delete: both forms of new go through allocate,
 * which holds the request against one shared limit, and every delete uses std::free because the
 * blocks come from std::malloc.
 */
#include "allocation_limit.h"

#include "winsim/call_log.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// The largest size_t stands for no limit, since no size compares greater.
std::atomic<std::size_t> largestBlock{std::numeric_limits<std::size_t>::max()};

void* allocate(std::size_t size) {
    if (size > largestBlock.load(std::memory_order_relaxed) && winsim::programCodeRunning()) {
        throw std::bad_alloc();
    }
    // malloc may return null for zero bytes, which operator new must not, so an empty request
    // takes one byte.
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

void liftAllocationLimit() {
    largestBlock = std::numeric_limits<std::size_t>::max();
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
