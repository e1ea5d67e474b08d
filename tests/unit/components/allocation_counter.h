// Counts the allocations made through operator new while a scope is open, to show that
// Process allocates nothing. The replacement operators live in allocation_counter.cpp and
// cover this test program only.
#pragma once

namespace component_tests {

class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    // Allocations since the scope opened.
    long Count() const;
};

}  // namespace component_tests
