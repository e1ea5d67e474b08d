// The checks of `lfxhost check`, in the order they run. A new check is one file with its
// function and one row here.
#include <iterator>

#include "tools/check/check.h"

namespace lfxhost::check {

Result ModuleCheck(const Target& target);
Result ComCheck(const Target& target);
Result RegistrationCheck(const Target& target);
Result InitializeCheck(const Target& target);
Result FormatMatrixCheck(const Target& target);
Result LockCheck(const Target& target);
Result ProcessingCheck(const Target& target);
Result RealTimeCheck(const Target& target);
Result TimingCheck(const Target& target);
Result LatencyCheck(const Target& target);
Result RecoveryCheck(const Target& target);
Result NotificationCheck(const Target& target);
Result SoakCheck(const Target& target);

namespace {

const CheckEntry kChecks[] = {
    {"module", &ModuleCheck, true},
    {"com", &ComCheck, false},
    {"registration", &RegistrationCheck, false},
    {"initialize", &InitializeCheck, false},
    {"formats", &FormatMatrixCheck, false},
    {"lock", &LockCheck, false},
    {"processing", &ProcessingCheck, false},
    {"realtime", &RealTimeCheck, false},
    {"timing", &TimingCheck, false},
    {"latency", &LatencyCheck, false},
    {"recovery", &RecoveryCheck, false},
    {"notifications", &NotificationCheck, false},
    {"soak", &SoakCheck, false},
};

}  // namespace

const CheckEntry* Checks() { return kChecks; }
int CheckCount() { return static_cast<int>(std::size(kChecks)); }

}  // namespace lfxhost::check
