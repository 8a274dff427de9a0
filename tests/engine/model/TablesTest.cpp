/*
 * Checks the sine and note-frequency tables that InitLookupTables fills. Sine phase is in cycles,
 * so 0.25 gives 1, and whole cycles wrap in either direction; the note table gives 13.75 × 2^((n -
 * 9) / 12) Hz, with note 0 and negative indices giving 0 and indices above 255 clamped. The last
 * test reads both tables on one thread while two others construct engines.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <thread>
#include <vector>

#include "Engine.h"
#include "model/Tables.h"

TEST(SineTable, LookupWrapsAtWholeCycles)
{
    InitLookupTables();
    struct
    {
        float phase;
        double expected;
    } const cases[] = {
        {0.0f, 0.0},
        {0.25f, 1.0},
        {-0.25f, -1.0},
        {1.25f, 1.0},
        {-0.75f, 1.0},
        {0.75f, -1.0},
        {3.5f, std::sin(6.283185307 * 0.5)},
        // Outside the int32 range of phase * 65536, and NaN: entry 0.
        {40000.25f, 0.0},
        {-40000.25f, 0.0},
        {NAN, 0.0},
    };
    // For the out-of-range cases, 40000.25 × 65536 ≈ 2.62e9 exceeds INT32_MAX ≈ 2.15e9.
    for (const auto& c : cases)
        EXPECT_NEAR(LookupSine(c.phase), c.expected, 1e-12) << "phase " << c.phase;

    // Half a cycle uses the cut constant, not the full 2*pi.
    const double half = LookupSine(0.5f);
    // 6.283185307 × 0.5 = 3.1415926535 falls about 9e-11 short of pi, so the sine comes out near
    // 9e-11 rather than 0.
    EXPECT_GT(half, 8e-11);
    EXPECT_LT(half, 1e-10);
}

TEST(NoteTable, FrequenciesAndClampedIndices)
{
    InitLookupTables();
    EXPECT_EQ(GetNoteFrequency(69), 440.0);
    EXPECT_NEAR(GetNoteFrequency(60), 261.6256, 1e-4);
    EXPECT_DOUBLE_EQ(GetNoteFrequency(81), 880.0);
    EXPECT_DOUBLE_EQ(GetNoteFrequency(1), 13.75 * std::pow(2.0, -8.0 / 12.0));
    EXPECT_EQ(GetNoteFrequency(0), 0.0) << "not what the formula gives";
    EXPECT_DOUBLE_EQ(GetNoteFrequency(255), 13.75 * std::pow(2.0, 246.0 / 12.0));

    EXPECT_EQ(GetNoteFrequency(-1), 0.0);
    EXPECT_EQ(GetNoteFrequency(INT_MIN), 0.0);
    EXPECT_EQ(GetNoteFrequency(256), GetNoteFrequency(255));
    EXPECT_EQ(GetNoteFrequency(INT_MAX), GetNoteFrequency(255));
}

// Tables are filled once per process: engines made on other threads must not
// rewrite them while an audio thread reads them.
TEST(ConcurrentLookupTables, EngineConstructionDoesNotRaceReaders)
{
    // The first engine is built before the reader starts, so the reader sees filled tables; i %
    // 256 keeps note indices inside the table.
    CEngine first(48000);
    std::atomic<bool> stop{false};
    std::thread reader(
        [&]
        {
            double sum = 0;
            while (!stop.load())
                for (int i = 0; i < 1000; ++i)
                    sum += LookupSine(static_cast<float>(i) / 1000.0f) + GetNoteFrequency(i % 256);
            EXPECT_TRUE(std::isfinite(sum));
        });
    std::vector<std::thread> makers;
    for (int t = 0; t < 2; ++t)
        makers.emplace_back(
            []
            {
                for (int i = 0; i < 20; ++i)
                    CEngine engine(44100);
            });
    for (std::thread& maker : makers)
        maker.join();
    stop = true;
    reader.join();
}
