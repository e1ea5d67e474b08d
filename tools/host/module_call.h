// Marks a call into the module under test, for the check verb's watch over it: which call is
// under way (a crash or a hang is reported by its name), and the floating-point mode before and
// after it. Nothing is recorded until WatchModuleCalls(true): the other verbs pay one load.
// A mark makes no allocation, takes no lock and makes no system call, so it may stand around
// APOProcess.
#pragma once

#include <cstdint>

namespace lfxhost {

// The floating-point mode a call must leave as it found it: the control bits of MXCSR (the
// sticky exception flags excluded) and the x87 control word.
struct FloatingPointMode {
    std::uint32_t mxcsr = 0;
    std::uint16_t x87 = 0;
};
bool operator==(const FloatingPointMode& a, const FloatingPointMode& b);
FloatingPointMode CurrentFloatingPointMode();
void RestoreFloatingPointMode(const FloatingPointMode& mode);

// The first call after which the mode was found changed (it is then restored).
struct FloatingPointChange {
    const char* call = nullptr;
    FloatingPointMode before;
    FloatingPointMode after;
};

class ModuleCall {
public:
    // `name` is a string literal naming the call, "APOProcess".
    explicit ModuleCall(const char* name);
    ~ModuleCall();
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;

private:
    const char* name_;
    const char* outer_;
    bool watched_;
    FloatingPointMode mode_;
};

// Starts or stops the watch and forgets an earlier change.
void WatchModuleCalls(bool on);
// The call under way on any thread, or null between calls.
const char* CurrentModuleCall();
// Grows by one at every start and end of a call: a watchdog that sees it still while a call is
// under way knows that call has not returned.
std::uint64_t ModuleCallSequence();
// The first change of the floating-point mode since the watch started; call is null for none.
FloatingPointChange FirstFloatingPointChange();

}  // namespace lfxhost
