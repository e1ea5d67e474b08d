// The instruction set that the copy, mix and filter kernels run on. It is chosen once per
// process, the first time a kernel asks, from what the processor and the operating system
// support, so every kernel of a process uses the same set. Every set gives the same results bit
// for bit; the plain reference loops stay callable so tests and benchmarks can force each set
// and compare it with them.
#pragma once

#include <atomic>
#include <cstdint>

enum class InstructionSet : std::uint32_t {
    kPlain = 0,  // the plain reference loops, as the compiler builds them for baseline x86-64
    kSse2 = 1,   // hand-written SSE2 kernels, which every x86-64 processor runs
    kAvx2 = 2,   // AVX2 kernels, where the processor has AVX2 and the system saves its registers
};
constexpr std::uint32_t kInstructionSetCount = 3;

// The widest set this machine runs.
InstructionSet SupportedInstructionSet();

// The active set's number, or kInstructionSetCount before the first kernel asked; and the first
// ask. Only for ActiveInstructionSet, which reads the number inline.
extern std::atomic<std::uint32_t> activeInstructionSet;
InstructionSet ChooseActiveInstructionSet();

// The set kernels dispatch to: SupportedInstructionSet unless forced. Real-time safe: after the
// first call it is one relaxed load, inline, since every period of every kernel asks.
inline InstructionSet ActiveInstructionSet() {
    const std::uint32_t set = activeInstructionSet.load(std::memory_order_relaxed);
    if (set >= kInstructionSetCount) return ChooseActiveInstructionSet();
    return static_cast<InstructionSet>(set);
}

// Makes every kernel of the process use `set` from now on; false (and no change) when the
// machine cannot run it. For tests and benchmarks, which compare the sets with each other.
bool ForceInstructionSet(InstructionSet set);

// "plain", "sse2" or "avx2", for reports such as the host tool's summary.
const char* InstructionSetName(InstructionSet set);
inline const char* ActiveInstructionSetName() { return InstructionSetName(ActiveInstructionSet()); }

// Picks the kernel of the active set from a table with one entry per set, in enum order.
template <class Kernel>
Kernel SelectKernel(const Kernel (&table)[kInstructionSetCount]) {
    return table[static_cast<std::uint32_t>(ActiveInstructionSet())];
}

// The same, for a caller that asked ActiveInstructionSet before, so the set is chosen: one
// relaxed load and no test, where a period's fixed cost counts.
template <class Kernel>
Kernel SelectChosenKernel(const Kernel (&table)[kInstructionSetCount]) {
    return table[activeInstructionSet.load(std::memory_order_relaxed)];
}

// Compiles one function for AVX2 without raising the baseline of anything else in its file; only
// ever called after ActiveInstructionSet said kAvx2.
#if defined(__GNUC__)
#define ZAVO_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define ZAVO_TARGET_AVX2
#endif
