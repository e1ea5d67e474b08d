// Puts the kernels back on the instruction set that was active when the scope began, however the
// scope is left. Tests that compare the sets force each in turn, with ForceInstructionSet inside
// the scope or through the constructor that forces one; a failed ASSERT returns from the middle
// of such a loop, and without the guard the forced set would stay for every test after it.
#pragma once

#include "platform/cpu_features.h"

namespace test_support {

class ScopedInstructionSet {
public:
    ScopedInstructionSet() : saved_(ActiveInstructionSet()) {}
    // Also forces `set`; forced() is false (and nothing changed) when the machine cannot run it.
    explicit ScopedInstructionSet(InstructionSet set) : ScopedInstructionSet() { forced_ = ForceInstructionSet(set); }
    ~ScopedInstructionSet() { ForceInstructionSet(saved_); }
    ScopedInstructionSet(const ScopedInstructionSet&) = delete;
    ScopedInstructionSet& operator=(const ScopedInstructionSet&) = delete;

    bool forced() const { return forced_; }

private:
    InstructionSet saved_;
    bool forced_ = false;
};

}  // namespace test_support
