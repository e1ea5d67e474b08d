#include "tools/host/module_call.h"

#include <xmmintrin.h>

#include <atomic>

namespace lfxhost {
namespace {

// The exception flags (bits 0 to 5) are status that any arithmetic sets; only the control bits
// belong to the caller.
constexpr std::uint32_t kMxcsrStatusFlags = 0x3F;

std::atomic<bool> g_watching{false};
std::atomic<const char*> g_current{nullptr};
std::atomic<std::uint64_t> g_sequence{0};
// The first change, written once by the thread that claims it.
std::atomic<bool> g_changeClaimed{false};
FloatingPointChange g_change;
std::atomic<bool> g_changeReady{false};

void RecordChange(const char* call, const FloatingPointMode& before, const FloatingPointMode& after) {
    if (g_changeClaimed.exchange(true)) return;
    g_change = {call, before, after};
    g_changeReady.store(true, std::memory_order_release);
}

}  // namespace

bool operator==(const FloatingPointMode& a, const FloatingPointMode& b) {
    return a.mxcsr == b.mxcsr && a.x87 == b.x87;
}

FloatingPointMode CurrentFloatingPointMode() {
    FloatingPointMode mode;
    mode.mxcsr = _mm_getcsr() & ~kMxcsrStatusFlags;
    std::uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    mode.x87 = word;
    return mode;
}

void RestoreFloatingPointMode(const FloatingPointMode& mode) {
    _mm_setcsr((_mm_getcsr() & kMxcsrStatusFlags) | mode.mxcsr);
    std::uint16_t word = mode.x87;
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}

ModuleCall::ModuleCall(const char* name)
    : name_(name), outer_(nullptr), watched_(g_watching.load(std::memory_order_relaxed)) {
    if (!watched_) return;
    mode_ = CurrentFloatingPointMode();
    outer_ = g_current.exchange(name_, std::memory_order_relaxed);
    g_sequence.fetch_add(1, std::memory_order_relaxed);
}

ModuleCall::~ModuleCall() {
    if (!watched_) return;
    g_sequence.fetch_add(1, std::memory_order_relaxed);
    g_current.store(outer_, std::memory_order_relaxed);
    const FloatingPointMode now = CurrentFloatingPointMode();
    if (now == mode_) return;
    RecordChange(name_, mode_, now);
    RestoreFloatingPointMode(mode_);
}

void WatchModuleCalls(bool on) {
    g_changeReady.store(false);
    g_changeClaimed.store(false);
    g_current.store(nullptr);
    g_watching.store(on);
}

const char* CurrentModuleCall() { return g_current.load(std::memory_order_relaxed); }

std::uint64_t ModuleCallSequence() { return g_sequence.load(std::memory_order_relaxed); }

FloatingPointChange FirstFloatingPointChange() {
    if (!g_changeReady.load(std::memory_order_acquire)) return {};
    return g_change;
}

}  // namespace lfxhost
