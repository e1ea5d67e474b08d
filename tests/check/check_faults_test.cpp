// The checks against the check module: each fault makes its check report FAIL or WARN, and the
// module without faults passes every check.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/check/module_under_check.h"
#include "tools/check/check_runner.h"
#include "tools/setting.h"

namespace checktest {
namespace {

using checkmodule::Fault;
using lfxhost::check::State;
using lfxhost::check::StateName;

struct FaultCase {
    Fault fault;
    const char* check;
    State expected;
};

const FaultCase kFaultCases[] = {
    {Fault::ModuleLockLeak, "module", State::Fail},
    {Fault::AggregationAccepted, "com", State::Fail},
    {Fault::AggregationMiscounted, "com", State::Fail},
    {Fault::UnknownInterfaceLeftSet, "com", State::Fail},
    {Fault::ReferenceLeak, "com", State::Fail},
    {Fault::WrongClassId, "registration", State::Fail},
    {Fault::AnyInitializeSize, "initialize", State::Fail},
    {Fault::LockBeforeInitialize, "initialize", State::Warn},
    {Fault::UnhelpfulSuggestion, "formats", State::Warn},
    {Fault::OddFormatCode, "formats", State::Fail},
    {Fault::AcceptedMaskChanged, "formats", State::Fail},
    {Fault::AcceptedRateChanged, "formats", State::Fail},
    {Fault::SecondLockAccepted, "lock", State::Fail},
    {Fault::OverlapAccepted, "lock", State::Fail},
    {Fault::TouchingRefused, "lock", State::Fail},
    {Fault::LockLeak, "lock", State::Fail},
    {Fault::WrongFrameCount, "processing", State::Fail},
    {Fault::OutputNotWritten, "processing", State::Fail},
    {Fault::PastTheEnd, "processing", State::Fail},
    {Fault::MxcsrChanged, "processing", State::Fail},
    {Fault::StickyNan, "processing", State::Fail},
    {Fault::EmptyPeriodWritten, "processing", State::Fail},
    {Fault::EmptyPeriodSilent, "processing", State::Fail},
    {Fault::RealTimeAllocation, "realtime", State::Fail},
    {Fault::RealTimeLock, "realtime", State::Fail},
    {Fault::Slow, "timing", State::Fail},
    {Fault::LatencyUnderstated, "latency", State::Fail},
    {Fault::LatencyOverstated, "latency", State::Fail},
    {Fault::LatencyDrift, "latency", State::Warn},
    {Fault::StickyNan, "recovery", State::Fail},
    {Fault::SilentAfterBadInput, "recovery", State::Fail},
    {Fault::NotificationPoisons, "notifications", State::Fail},
    {Fault::ObjectLeak, "soak", State::Fail},
};

class CheckFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Checks that the fault makes its check report the expected state.
TEST_P(CheckFaultTest, ReportsTheFault) {
    const FaultCase& c = GetParam();
    ModuleUnderCheck module;
    std::string error;
    ASSERT_TRUE(module.Load(&error)) << error;
    const lfxhost::check::CheckEntry* check = FindCheck(c.check);
    ASSERT_NE(nullptr, check);
    SelectFault(c.fault);
    const lfxhost::check::Result result = lfxhost::check::RunGroup(*check, module.target());
    EXPECT_STREQ(StateName(c.expected), StateName(result.state)) << c.check << ": " << result.reason;
    EXPECT_FALSE(result.reason.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryFault, CheckFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name = checkmodule::FaultName(info.param.fault);
                             // A fault that a later group meets too is named with that group.
                             for (std::size_t i = 0; i < info.index; ++i) {
                                 if (kFaultCases[i].fault == info.param.fault) name += std::string("-") + info.param.check;
                             }
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

// The faults a group survives only in a child process: a crash and a call that never returns,
// and a change of the caller's floating-point mode, each with the words of its failure.
struct IsolatedCase {
    Fault fault;
    const char* check;
    const char* reason;
    // What the reason names the crash by, when it is one.
    const char* code = "";
};

#ifdef _WIN32
constexpr const char* kAccessViolation = "0xC0000005 EXCEPTION_ACCESS_VIOLATION";
constexpr const char* kStackOverflow = "0xC00000FD EXCEPTION_STACK_OVERFLOW";
constexpr const char* kAbort = "SIGABRT";
#else
constexpr const char* kAccessViolation = "SIGSEGV";
constexpr const char* kStackOverflow = "SIGSEGV";
constexpr const char* kAbort = "SIGABRT";
#endif

// The call time limit of these tests: short, so that the hang costs little.
constexpr double kShortCallTimeout = 0.3;

const IsolatedCase kIsolatedCases[] = {
    {Fault::CrashOnEightChannels, "lock", "the module crashed in APOProcess: ", kAccessViolation},
    {Fault::AbortOnEightChannels, "lock", "the module crashed in APOProcess: ", kAbort},
    {Fault::StackOverflowOnEightChannels, "lock", "the module crashed in APOProcess: ", kStackOverflow},
    {Fault::HangOnSixChannels, "lock", "LockForProcess did not return within 0.3 s"},
    {Fault::InitializeFlushToZero, "latency",
     "Initialize changed the caller's floating-point mode: MXCSR 0x1F80 -> 0x9F80"},
};

class IsolatedFaultTest : public ::testing::TestWithParam<IsolatedCase> {};

// Checks that the child reports the fault as its group's failure, in its words.
TEST_P(IsolatedFaultTest, FailsTheGroupInItsWords) {
    const IsolatedCase& c = GetParam();
    ModuleUnderCheck module;
    std::string error;
    ASSERT_TRUE(module.Load(&error)) << error;
    SelectFault(c.fault);
    const lfxhost::check::Result result =
        lfxhost::check::RunGroupIsolated(*FindCheck(c.check), &module.target(), module.isolation(kShortCallTimeout));
    EXPECT_STREQ("FAIL", StateName(result.state)) << result.reason;
    EXPECT_EQ(0u, result.reason.rfind(c.reason, 0)) << result.reason;
    EXPECT_NE(std::string::npos, result.reason.find(c.code)) << result.reason;
}

INSTANTIATE_TEST_SUITE_P(EveryFault, IsolatedFaultTest, ::testing::ValuesIn(kIsolatedCases),
                         [](const ::testing::TestParamInfo<IsolatedCase>& info) {
                             std::string name = checkmodule::FaultName(info.param.fault);
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

// Checks that a group whose module crashes fails alone: the next group still runs and passes.
TEST(CheckModuleTest, ACrashFailsOneGroupAndTheOthersRun) {
    ModuleUnderCheck module;
    std::string error;
    ASSERT_TRUE(module.Load(&error)) << error;
    SelectFault(Fault::CrashOnEightChannels);
    const lfxhost::check::Report report =
        lfxhost::check::RunChecks(&module.target(), [](lfxhost::check::Target*, std::string*) { return true; },
                                  {"lock", "latency"}, {}, module.isolation(lfxhost::check::kDefaultCallTimeout));
    ASSERT_EQ(2u, report.outcomes.size());
    EXPECT_EQ(State::Fail, report.outcomes[0].result.state) << report.outcomes[0].result.reason;
    EXPECT_EQ(State::Pass, report.outcomes[1].result.state) << report.outcomes[1].result.reason;
    EXPECT_EQ(1, report.failed);
}

// Checks that the module without a fault passes every check, run as the tool runs them.
TEST(CheckModuleTest, PassesEveryCheckWithoutFaults) {
    ModuleUnderCheck module;
    std::string error;
#ifndef _WIN32
    // A linked module is there before the first check; a DLL is loaded after the module check.
    ASSERT_TRUE(module.Load(&error)) << error;
#endif
    const lfxhost::check::Report report = lfxhost::check::RunChecks(
        &module.target(),
        [&module](lfxhost::check::Target* target, std::string* why) {
            return target->getClassObject != nullptr || module.Load(why);
        },
        {}, {});
    ASSERT_EQ(static_cast<std::size_t>(lfxhost::check::CheckCount()), report.outcomes.size());
    // The timing check measures the machine as much as the module: a test machine busy with other
    // tests can stall calls past the period, so its answer is not asserted here (the slow fault
    // proves that it fails a slow module).
    int timingFailed = 0;
    for (const lfxhost::check::CheckOutcome& outcome : report.outcomes) {
        if (std::string(outcome.check->name) == "timing") {
            timingFailed = outcome.result.state == State::Fail ? 1 : 0;
            continue;
        }
        EXPECT_EQ(State::Pass, outcome.result.state)
            << outcome.check->name << ": " << StateName(outcome.result.state) << " " << outcome.result.reason;
    }
    EXPECT_EQ(timingFailed, report.failed);
}

// Checks that the target's settings are in the store the checks initialize objects with: with
// system effects disabled there, the check module passes its input through without its delay,
// and the latency check measures and reports none.
TEST(CheckModuleTest, ObjectsAreInitializedWithTheTargetsSettings) {
    ModuleUnderCheck module;
    std::string error;
    ASSERT_TRUE(module.Load(&error)) << error;
    const lfxhost::check::CheckEntry* latency = FindCheck("latency");
    ASSERT_NE(nullptr, latency);
    lfxhost::check::Result result = latency->run(module.target());
    EXPECT_NE(std::string::npos, result.reason.find("arrives 32 frames later")) << result.reason;
    lfxhost::Setting disabled;
    ASSERT_TRUE(lfxhost::ParseSetting("PKEY_AudioEndpoint_Disable_SysFx=1", &disabled, &error)) << error;
    module.target().settings = {disabled};
    result = latency->run(module.target());
    EXPECT_STREQ("PASS", StateName(result.state)) << result.reason;
    EXPECT_NE(std::string::npos, result.reason.find("arrives 0 frames later, as GetLatency 0 (0 frames) says"))
        << result.reason;
}

// The figures of a timing result: "median M us, 99th percentile P us, maximum X us of a T us period".
struct TimingFigures {
    double median = 0;
    double percentile99 = 0;
    double maximum = 0;
    double period = 0;
};

bool ReadTimingFigures(const std::string& reason, TimingFigures* f) {
    return std::sscanf(reason.c_str(), "median %lf us, 99th percentile %lf us, maximum %lf us of a %lf us period",
                       &f->median, &f->percentile99, &f->maximum, &f->period) == 4;
}

// Checks the timing check's thresholds on a module whose calls take a fifth of the period: a 99th
// percentile above a tenth of the period warns, and a median or 99th percentile above the whole
// period fails. The check's own figures decide which is due, since a busy test machine can stall
// calls past the period (the check must then fail); on a quiet one the answer is WARN.
TEST(CheckModuleTest, TimingWarnsAboveATenthOfThePeriod) {
    ModuleUnderCheck module;
    std::string error;
    ASSERT_TRUE(module.Load(&error)) << error;
    SelectFault(Fault::Sluggish);
    const lfxhost::check::Result result = FindCheck("timing")->run(module.target());
    TimingFigures f;
    ASSERT_TRUE(ReadTimingFigures(result.reason, &f)) << result.reason;
    EXPECT_GT(f.percentile99, f.period / 10) << result.reason;
    const State expected = f.median > f.period || f.percentile99 > f.period ? State::Fail : State::Warn;
    EXPECT_STREQ(StateName(expected), StateName(result.state)) << result.reason;
}

// Checks that every check of the table is proved by at least one fault.
TEST(CheckModuleTest, EveryCheckHasAFault) {
    for (int i = 0; i < lfxhost::check::CheckCount(); ++i) {
        const std::string name = lfxhost::check::Checks()[i].name;
        bool proved = false;
        for (const FaultCase& c : kFaultCases) proved = proved || name == c.check;
        EXPECT_TRUE(proved) << name;
    }
}

}  // namespace
}  // namespace checktest
