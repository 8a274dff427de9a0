/*
 * Checks the oscillator functions by calling each one repeatedly with a period and an
 * OSCILLATOR_STATE, then comparing the samples it produced and what the state holds afterwards.
 * Square, saw, noise5 and noise17e keep a per-state counter and pick their values per period.
 * Noise5 also shares its register through a process-wide last value, which the tests set and read
 * with SetLastNoise5Value and GetLastNoise5Value. Noise17e and white noise draw from std::rand, so
 * those tests seed it before rendering.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "InstanceIds.h"
#include "runtime/Oscillators.h"

namespace
{
using OSCILLATOR = float (*)(OSCILLATOR_STATE&, int64_t);

// Calls the oscillator count times with one period, so the state carries its counter from call to
// call; the vector holds the samples in order.
std::vector<float> Sweep(OSCILLATOR oscillator, OSCILLATOR_STATE& state, int64_t period, int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back(oscillator(state, period));
    return out;
}
} // namespace

TEST(Oscillator, SquareIsPositiveForTheFirstHalfOfItsPeriod)
{
    OSCILLATOR_STATE state;
    // With period 8 the half is 4: counters 0 to 3 give 1, counters 4 to 7 give -1, and the ninth
    // sample wraps back to 1.
    EXPECT_EQ(Sweep(RenderSquare, state, 8, 9),
              (std::vector<float>{1, 1, 1, 1, -1, -1, -1, -1, 1}));
    EXPECT_EQ(state.period, 8);
    EXPECT_EQ(state.half, 4);
}

TEST(Oscillator, SawRisesFromZeroToJustUnderTwo)
{
    OSCILLATOR_STATE state;
    // The saw steps by 2 / period, so period 4 gives 0, 0.5, 1 and 1.5, then wraps to 0 on the
    // fifth sample.
    EXPECT_EQ(Sweep(RenderSaw, state, 4, 5), (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 0.0f}));
}

TEST(Oscillator, PeriodOfOneGivesMinusOneSquareAndAFiniteSaw)
{
    OSCILLATOR_STATE square;
    // With period 1 the half is 0, so no sample falls in the positive half.
    EXPECT_EQ(Sweep(RenderSquare, square, 1, 3), (std::vector<float>{-1, -1, -1}));
    OSCILLATOR_STATE saw;
    EXPECT_EQ(Sweep(RenderSaw, saw, 1, 3), (std::vector<float>{0, 0, 0}));
}

TEST(Oscillator, PeriodZeroOutputsZeroAndKeepsThePeriod)
{
    struct CASE
    {
        OSCILLATOR oscillator;
        int64_t counterAfter; // the saw and the square still advance
    };
    for (const CASE& c : {CASE{RenderSaw, 1}, CASE{RenderSquare, 1}, CASE{RenderNoise5, 0},
                          CASE{RenderNoise17e, 0}})
    {
        OSCILLATOR_STATE state;
        state.lfsr = 5;
        // Non-default values in the register and the shared value show that a zero period leaves
        // both alone.
        SetLastNoise5Value(9);
        EXPECT_EQ(c.oscillator(state, 0), 0.0f);
        // After a zero period the state reads period 480 and half 240.
        EXPECT_EQ(state.period, 480);
        EXPECT_EQ(state.half, 240);
        EXPECT_EQ(state.counter, c.counterAfter);
        EXPECT_EQ(state.lfsr, 5);
        EXPECT_EQ(GetLastNoise5Value(), 9);
    }
}

TEST(Oscillator, NewPeriodTakesEffectWithoutRestartingTheCounter)
{
    OSCILLATOR_STATE state;
    Sweep(RenderSaw, state, 8, 6); // counter now 6
    // Beyond the new period: one out-of-range value, then the wrap.
    EXPECT_EQ(Sweep(RenderSaw, state, 4, 3), (std::vector<float>{3.0f, 0.0f, 0.5f}));
}

TEST(Oscillator, Noise5RegisterRunsItsCycleFromZero)
{
    std::vector<int> values;
    std::set<int> distinct;
    uint8_t value = 0;
    for (int i = 0; i < 31; ++i)
    {
        value = StepNoise5Register(value);
        values.push_back(value);
        distinct.insert(value);
    }
    // From 0 the register reaches 31 distinct values and is back at 0 on the 31st step; 31 itself
    // never appears.
    EXPECT_EQ(std::vector<int>(values.begin(), values.begin() + 12),
              (std::vector<int>{16, 24, 28, 14, 7, 19, 9, 4, 2, 17, 8, 20}));
    EXPECT_EQ(distinct.size(), 31u);
    EXPECT_EQ(value, 0); // back at the start after 31 steps
    EXPECT_EQ(distinct.count(31), 0u);
}

TEST(Oscillator, Noise5RegisterNeverLocksUp)
{
    // noise17e can leave any byte in a shared register; whatever it is, the
    // register must not stick at one value.
    for (int start = 0; start < 256; ++start)
    {
        uint8_t value = static_cast<uint8_t>(start);
        for (int i = 0; i < 8; ++i)
            value = StepNoise5Register(value);
        // Only the ninth step from each start byte is checked, against the value after the eighth.
        EXPECT_NE(StepNoise5Register(value), value) << "from " << start;
    }
}

TEST(Oscillator, Noise5LatchesOneSignPerPeriod)
{
    OSCILLATOR_STATE state; // register 0, counter 0
    std::vector<float> expected;
    for (float sign : {-1.0f, 1.0f, -1.0f, -1.0f, -1.0f, 1.0f})
        expected.insert(expected.end(), 4, sign);
    EXPECT_EQ(Sweep(RenderNoise5, state, 4, 24), expected);
}

TEST(Oscillator, Noise5PublishesItsRegisterForNewInstances)
{
    OSCILLATOR_STATE state;
    state.lfsr = 16;
    RenderNoise5(state, 4);
    // One step from 16 gives 24, the cycle test's second value, and the same value becomes the
    // shared last value.
    EXPECT_EQ(state.lfsr, 24);
    EXPECT_EQ(GetLastNoise5Value(), 24);
}

TEST(Oscillator, Noise17eTakesItsSignFromRandInTheFirstHalf)
{
    std::srand(1234);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i)
        draws.push_back(std::rand() % 256);

    // Reseeding with the same seed makes the renderer's rand calls repeat the recorded draws, one
    // draw per sample.
    std::srand(1234);
    SetLastNoise5Value(3);
    OSCILLATOR_STATE state;
    const std::vector<float> out = Sweep(RenderNoise17e, state, 4, 8);
    EXPECT_EQ(state.lfsr, draws[7]); // every sample stores its draw
    EXPECT_EQ(GetLastNoise5Value(), 3);
    for (int period = 0; period < 2; ++period)
    {
        // Each period's sign is the low bit of its first draw. Later draws in that period change
        // only lfsr.
        const float sign = (draws[4 * period] & 1) != 0 ? 1.0f : -1.0f;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[4 * period + i], sign) << "sample " << 4 * period + i;
    }
}

TEST(Oscillator, WhiteNoiseStaysWithinItsRange)
{
    std::srand(99);
    float lowest = 1.0f;
    float highest = -1.0f;
    for (int i = 0; i < 100000; ++i)
    {
        const float value = RenderWhiteNoise();
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    // With seed 99, 100000 draws reach both ends of the range: -1 and 511/512.
    EXPECT_EQ(lowest, -1.0f);
    EXPECT_EQ(highest, 511.0f / 512.0f);
}
