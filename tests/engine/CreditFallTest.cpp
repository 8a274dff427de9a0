// How fast the credit falls, over two stretches of samples: only a fall that
// both stretches show counts, and a stop starts the count over.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CreditFall.h"
#include "WorkBudget.h"

namespace
{

constexpr int64_t kStretch = kVoicesWorkAverageSamples;

struct FALL_CASE
{
    const char* name;
    // The credit's change a sample in each stretch, one after the other.
    std::vector<int64_t> changes;
    // Voices stopped after this many stretches (-1: none).
    int restartAfter;
    double fall;
};

class CreditFallCase : public testing::TestWithParam<FALL_CASE>
{
};

TEST_P(CreditFallCase, TellsTheFallBothStretchesShow)
{
    const FALL_CASE& c = GetParam();
    CCreditFall fall;
    int64_t sample = 0;
    int64_t credit = kWorkCredit;
    for (size_t stretch = 0; stretch < c.changes.size(); ++stretch)
    {
        if (static_cast<int>(stretch) == c.restartAfter)
            fall.Restart(sample, credit);
        for (int64_t i = 0; i < kStretch; ++i)
            fall.Settled(++sample, credit += c.changes[stretch]);
    }
    EXPECT_DOUBLE_EQ(fall.Sustained(), c.fall);
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, CreditFallCase,
    testing::Values(FALL_CASE{"OneStretchIsNotEnough", {-300}, -1, 0.0},
                    FALL_CASE{"TheSmallerOfTwoFalls", {-300, -100}, -1, 100.0},
                    FALL_CASE{"OnlyTheLastTwoCount", {50, -300, -200}, -1, 200.0},
                    // A burst: the credit falls in one stretch and comes back in the next.
                    FALL_CASE{"ABurstThenPaidBack", {-900, 40}, -1, 0.0},
                    FALL_CASE{"ARiseBeforeAFall", {40, -900}, -1, 0.0},
                    FALL_CASE{"AStopStartsOver", {-300, -300, -300}, 2, 0.0},
                    FALL_CASE{"TwoStretchesAfterAStop", {-300, -200, -100}, 1, 100.0}),
    [](const testing::TestParamInfo<FALL_CASE>& row) { return row.param.name; });

} // namespace
