// Check 9, timing: the median, 99th percentile and maximum cost of APOProcess against the period.
// A module that needs more than a tenth of the period leaves the rest of the graph little room
// (WARN); one whose typical call takes longer than the period glitches (FAIL). The maximum alone
// only warns: one slow call can be the machine, not the module. The costs are wall-clock times of
// the calls, so a busy machine shows in them; a second round is taken when the first looks slow.
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "tools/check/check_support.h"
#include "tools/hresult_text.h"
#include "tools/statistics.h"

namespace lfxhost::check {
namespace {

constexpr int kWarmUpPeriods = 10;
constexpr int kPeriods = 100;

std::string Figures(const CostStatistics& costs, double periodUs) {
    char text[160];
    std::snprintf(text, sizeof text, "median %.1f us, 99th percentile %.1f us, maximum %.1f us of a %.0f us period",
                  costs.Median(), costs.Percentile(99.0), costs.Max(), periodUs);
    return text;
}

CostStatistics Round(Stream& stream, UINT32 frames) {
    for (int period = 0; period < kWarmUpPeriods; ++period) stream.Process(frames);
    CostStatistics costs;
    for (int period = 0; period < kPeriods; ++period) {
        const auto before = std::chrono::steady_clock::now();
        stream.Process(frames);
        costs.Add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
    }
    return costs;
}

}  // namespace

Result TimingCheck(const Target& target) {
    TestEndpoint endpoint;
    ApoDriver apo;
    FormatPair pair;
    std::string error;
    if (!CreateApoForFirstPair(target, endpoint, &apo, &pair, &error)) return Fail(error);
    const UINT32 frames = PeriodFrames(pair);
    Stream stream(apo, pair, frames);
    const HRESULT hr = stream.Lock();
    if (FAILED(hr)) return Fail("LockForProcess failed: " + HresultText(hr));
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * stream.inputChannels(); ++i) {
        stream.input()[i] = (i % 2 == 0 ? 0.1f : -0.1f);
    }
    const double periodUs = 1e6 * frames / pair.input.fFramesPerSecond;
    // A busy machine can stall a call or two; the better of two rounds stands for the module.
    CostStatistics costs = Round(stream, frames);
    if (costs.Percentile(99.0) > periodUs / 10) {
        CostStatistics again = Round(stream, frames);
        if (again.Percentile(99.0) < costs.Percentile(99.0)) costs = std::move(again);
    }
    const std::string figures = Figures(costs, periodUs);
    if (costs.Median() > periodUs || costs.Percentile(99.0) > periodUs) return Fail(figures);
    if (costs.Max() > periodUs || costs.Percentile(99.0) > periodUs / 10) return Warn(figures);
    return Pass(figures);
}

}  // namespace lfxhost::check
