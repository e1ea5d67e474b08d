// Counts the allocations this test program makes between two points. The replaced global
// operators new and delete live in allocation_count.cpp, out of sight of the code they count, so
// the compiler cannot pair an inlined delete with the allocation it frees.
#pragma once

#include <cstddef>

namespace wave_test {

struct Counted {
    std::size_t allocations = 0;
    std::size_t bytes = 0;
};

// Counts from construction until Stop.
class AllocationCount {
public:
    AllocationCount();
    Counted Stop();
};

}  // namespace wave_test
