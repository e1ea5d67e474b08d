// Counts the allocations a test program makes through the global operator new between two points,
// to show that a path allocates nothing or that its memory does not grow with its input.
//
// The counting operators are replaced for the whole program, so their definitions come from
// allocation_counter_definitions.h, which exactly one source file of each test program that uses
// the counter includes. They cannot live in tests/support as a .cpp: that folder is a library
// linked into every test program, and most programs do not want them.
#pragma once

#include <cstddef>

namespace test_support {

struct AllocationTally {
    std::size_t allocations = 0;
    std::size_t bytes = 0;
};

// Starts counting from zero when constructed and stops at Stop or, if Stop was not called, at
// destruction. Only one counter may be running at a time, since the tally is global.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Stops counting and returns what was allocated since construction.
    AllocationTally Stop();

private:
    bool running_ = true;
};

}  // namespace test_support
