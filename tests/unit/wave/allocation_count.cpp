/*
 * Routes the global operators new and delete to malloc and free and, while a program-wide flag is
 * on, adds up calls and requested bytes from all threads, so two AllocationCount spans must not
 * overlap: starting the second zeroes the first's totals.
 */
#include "tests/unit/wave/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_allocatedBytes{0};

void* CountedAllocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        g_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would pass for exhausted memory below; the byte total still
    // grows by 0.
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace

void* operator new(std::size_t size) {
    return CountedAllocate(size);
}

void* operator new[](std::size_t size) {
    return CountedAllocate(size);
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

namespace wave_test {

AllocationCount::AllocationCount() {
    g_allocations = 0;
    g_allocatedBytes = 0;
    // Switched on last, so the resets cannot wipe anything already counted.
    g_counting = true;
}

Counted AllocationCount::Stop() {
    g_counting = false;
    return {g_allocations.load(), g_allocatedBytes.load()};
}

}  // namespace wave_test
