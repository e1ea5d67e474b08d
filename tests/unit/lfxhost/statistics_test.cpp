#include "tools/statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks peak, RMS and the clipping count per channel; a sample of exactly full scale is not clipped.
TEST(StatisticsTest, SignalLevelsPerChannel) {
    lfxhost::SignalStatistics levels(2);
    const float first[] = {0.5f, -1.0f, -0.5f, 2.0f};
    const float second[] = {0.5f, 0.0f};
    levels.Add(first, 2);
    levels.Add(second, 1);
    EXPECT_EQ(levels.frames(), 3u);
    EXPECT_EQ(levels.Peak(0), 0.5);
    EXPECT_EQ(levels.Peak(1), 2.0);
    EXPECT_DOUBLE_EQ(levels.Rms(0), 0.5);
    EXPECT_DOUBLE_EQ(levels.Rms(1), std::sqrt(5.0 / 3.0));
    EXPECT_EQ(levels.clippedSamples(), 1u);

    EXPECT_EQ(lfxhost::ToDbfs(1.0), 0.0);
    EXPECT_NEAR(lfxhost::ToDbfs(0.5), -6.0206, 1e-4);
    EXPECT_EQ(lfxhost::ToDbfs(0.0), -INFINITY);
    EXPECT_EQ(lfxhost::SignalStatistics(1).Rms(0), 0.0);
}

// Checks the median of odd and even counts, the nearest-rank 99th percentile and the maximum.
TEST(StatisticsTest, CostMedianPercentileAndMaximum) {
    lfxhost::CostStatistics costs;
    EXPECT_EQ(costs.Median(), 0.0);
    EXPECT_EQ(costs.Percentile(99), 0.0);
    for (int v : {5, 1, 4, 2, 3}) costs.Add(v);
    EXPECT_EQ(costs.Median(), 3.0);
    EXPECT_EQ(costs.Percentile(99), 5.0);
    costs.Add(100);
    EXPECT_EQ(costs.Median(), 3.5);
    EXPECT_EQ(costs.Max(), 100.0);

    lfxhost::CostStatistics hundred;
    for (int v = 100; v >= 1; --v) hundred.Add(v);
    EXPECT_EQ(hundred.Percentile(99), 99.0);
    EXPECT_EQ(hundred.Percentile(100), 100.0);
    EXPECT_EQ(hundred.Percentile(0), 1.0);
}

// Checks that a run longer than the kept costs keeps its memory bounded and its figures close:
// the maximum exact, the median of an even sample of all calls.
TEST(StatisticsTest, LongRunsKeepAnEvenSample) {
    lfxhost::CostStatistics costs;
    constexpr int kCalls = 300001;
    // A rising ramp: a sample biased to any part of the run shows in the median.
    for (int i = 0; i < kCalls; ++i) costs.Add(static_cast<double>(i));
    EXPECT_EQ(costs.count(), static_cast<std::size_t>(kCalls));
    EXPECT_EQ(costs.Max(), kCalls - 1.0);
    EXPECT_NEAR(costs.Median(), kCalls / 2.0, kCalls * 0.01);
    EXPECT_NEAR(costs.Percentile(99), kCalls * 0.99, kCalls * 0.01);
}

}  // namespace
