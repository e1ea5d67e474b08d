/*
 * Replaces global new and delete with versions over malloc and free; the new side bumps an atomic
 * count, from whichever thread, while the flag is set.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<int> count{0};
}  // namespace

void StartCountingAllocations() {
    // Zeroed before the flag goes up, so no allocation counted on another thread is wiped.
    count = 0;
    counting = true;
}

int StopCountingAllocations() {
    counting = false;
    return count.load();
}

void* operator new(std::size_t size) {
    if (counting.load()) ++count;
    // malloc(0) may return null, which would throw here, so size 0 asks for 1 byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting.load()) ++count;
    return std::malloc(size == 0 ? 1 : size);
}
// Forwards, so an array request counts once.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
