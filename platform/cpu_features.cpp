#include "platform/cpu_features.h"

#include <atomic>

namespace {

InstructionSet Detect() {
#if defined(__GNUC__)
    // Reads the processor's feature words once (cpuid and, for AVX2, the operating system's
    // register-saving flags); safe to call before or after the runtime's own start-up.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return InstructionSet::kAvx2;
#endif
    return InstructionSet::kSse2;
}

}  // namespace

// No function-local static: its guard may wait on a lock, and the first caller can be the
// real-time thread. Detecting again is cheap, and the runtime reads the feature words only once.
InstructionSet SupportedInstructionSet() { return Detect(); }

// Not yet chosen: any value past the last set. Constant-initialised, so no load-time order
// matters.
std::atomic<std::uint32_t> activeInstructionSet{kInstructionSetCount};

// Chosen on first use. Two threads that race here store the same value.
InstructionSet ChooseActiveInstructionSet() {
    const InstructionSet set = SupportedInstructionSet();
    activeInstructionSet.store(static_cast<std::uint32_t>(set), std::memory_order_relaxed);
    return set;
}

bool ForceInstructionSet(InstructionSet set) {
    if (static_cast<std::uint32_t>(set) > static_cast<std::uint32_t>(SupportedInstructionSet())) return false;
    activeInstructionSet.store(static_cast<std::uint32_t>(set), std::memory_order_relaxed);
    return true;
}

const char* InstructionSetName(InstructionSet set) {
    static const char* const kNames[kInstructionSetCount] = {"plain", "sse2", "avx2"};
    const auto index = static_cast<std::uint32_t>(set);
    return index < kInstructionSetCount ? kNames[index] : "unknown";
}
