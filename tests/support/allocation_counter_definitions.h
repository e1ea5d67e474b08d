// The replaced global operators new and delete behind AllocationCounter, and the counter itself.
// Include this from exactly one source file per test program: replacement operators may not be
// inline, so a second copy fails to link. Keeping them in a file of their own also keeps them out
// of sight of the code they count, so the compiler cannot pair an inlined delete with the
// allocation it frees.
//
// Every form of new and delete that a program reaches without an alignment argument is replaced
// and all of them use malloc and free, so the sanitizers never see a block allocated by one family
// and freed by another.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/support/allocation_counter.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_allocatedBytes{0};

// Counts the request while a counter runs and returns the block, or nullptr when out of memory.
void* CountedAllocate(std::size_t size) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        g_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    }
    return std::malloc(size != 0 ? size : 1);
}

void* CountedAllocateOrThrow(std::size_t size) {
    void* block = CountedAllocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocateOrThrow(size); }
void* operator new[](std::size_t size) { return CountedAllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace test_support {

AllocationCounter::AllocationCounter() {
    g_allocations = 0;
    g_allocatedBytes = 0;
    g_counting = true;
}

AllocationCounter::~AllocationCounter() {
    if (running_) Stop();
}

AllocationTally AllocationCounter::Stop() {
    g_counting = false;
    running_ = false;
    return {g_allocations.load(), g_allocatedBytes.load()};
}

}  // namespace test_support
