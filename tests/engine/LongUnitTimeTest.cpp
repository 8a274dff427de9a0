// What a unit took over about the last second: nothing until a few stretches
// tell, every sample's time in full, and a slow spell moves it little.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LongUnitTime.h"
#include "WorkBudget.h"

namespace
{

constexpr int64_t kStretch = kVoicesWorkAverageSamples;

struct LONG_CASE
{
    const char* name;
    // Nanoseconds a unit in each stretch, one after the other, at 1,000
    // units a sample.
    std::vector<double> unitTimes;
    // The engine reset after this many stretches (-1: never).
    int restartAfter;
    double lowest;
    double highest;
};

class LongUnitTimeCase : public testing::TestWithParam<LONG_CASE>
{
};

TEST_P(LongUnitTimeCase, FollowsTheLastSecond)
{
    const LONG_CASE& c = GetParam();
    CLongUnitTime average;
    int64_t sample = 0;
    for (size_t stretch = 0; stretch < c.unitTimes.size(); ++stretch)
    {
        if (static_cast<int>(stretch) == c.restartAfter)
            average.Restart(sample);
        for (int64_t i = 0; i < kStretch; ++i)
        {
            average.Add(static_cast<int64_t>(c.unitTimes[stretch] * 1000.0), 1000);
            average.Settled(++sample);
        }
    }
    EXPECT_GE(average.Value(), c.lowest);
    EXPECT_LE(average.Value(), c.highest);
}

std::vector<double> Stretches(std::initializer_list<std::pair<int, double>> runs)
{
    std::vector<double> stretches;
    for (const auto& run : runs)
        stretches.insert(stretches.end(), static_cast<size_t>(run.first), run.second);
    return stretches;
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, LongUnitTimeCase,
    testing::Values(
        LONG_CASE{"NothingBeforeAFewStretches", Stretches({{7, 0.3}}), -1, 0.0, 0.0},
        LONG_CASE{"TheUnitTimeOnceTheyTell", Stretches({{8, 0.3}}), -1, 0.3, 0.3},
        // Three stretches of 25 ms at 1.7 times slower, after a second.
        LONG_CASE{"ASlowSpellMovesItLittle", Stretches({{96, 0.3}, {3, 0.51}}), -1, 0.3, 0.33},
        // Slow for good: most of the way there within a second.
        LONG_CASE{"ASlowerMachineInASecond", Stretches({{96, 0.3}, {96, 0.51}}), -1, 0.45, 0.51},
        LONG_CASE{"AResetStartsOver", Stretches({{96, 0.3}, {4, 0.51}}), 96, 0.0, 0.0}),
    [](const testing::TestParamInfo<LONG_CASE>& row) { return row.param.name; });

} // namespace
