// The sustained bound follows the time the engine's work takes, as its clock
// reads it, against real time at the host's rate. The clocks here follow the
// prices, scaled or with a single outlier, so nothing depends on the machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "WorkBudget.h"
#include "support/EngineHarness.h"
#include "support/RepeatText.h"

namespace
{

// Time as the prices tell it, times `factor` (a slower or faster machine);
// the reading `outlierAt` (counted from 1) lasts `outlier` instead, as when
// the thread is preempted. Where `processorFactor` is set, the thread's
// processor time runs at that factor of the prices, on each thread apart.
class CTestClock final : public CRenderClock
{
public:
    explicit CTestClock(double clockFactor, double ranFactor = 0.0)
        : factor(clockFactor), processorFactor(ranFactor)
    {
    }

    int64_t Now() override { return 0; }
    int64_t Since(int64_t, int64_t priced) override
    {
        threadTime += static_cast<int64_t>(static_cast<double>(priced) * processorFactor);
        const int64_t time = ++readings == outlierAt
                                 ? outlier
                                 : static_cast<int64_t>(static_cast<double>(priced) * factor);
        read += time;
        return time;
    }
    int64_t ThreadTime() override { return processorFactor > 0.0 ? threadTime : -1; }

    double factor;
    double processorFactor;
    int64_t readings = 0;
    int64_t outlierAt = -1;
    int64_t outlier = 0;
    int64_t read = 0; // all readings

private:
    static thread_local int64_t threadTime;
};

thread_local int64_t CTestClock::threadTime = 0;

// Sixty-four voices of three levels of two sequences: some 9,200 units a
// sample, 44 % of the real time of a sample at 48 kHz, on the full walk.
const std::string kTree = "leaf = { @loop sqr(100) } { @loop saw(150) }\n"
                          "mid = { @loop leaf } { @loop sqr(200) }\n"
                          "top = { @loop mid } { @loop saw(300) }\n"
                          "plain = { @loop out(1) }\n";

struct PLAY
{
    size_t voicesLeft;
    int32_t plain;
    std::string printed;
};

PLAY PlayTrees(CEngineHarness& h, CTestClock& clock, int voices, int samples)
{
    h.engine.SetRenderClock(&clock);
    PLAY play{0, h.Start("plain"), ""};
    for (int i = 0; i < voices; ++i)
        h.Start("top");
    play.printed = CEngineHarness::Quietly([&] { h.Render(samples); });
    play.voicesLeft = h.engine.voices.size();
    return play;
}

struct MACHINE_CASE
{
    const char* name;
    double factor;
    double processorFactor; // 0: the clock cannot tell the thread's time
    bool stopsVoices;
};

class MeasuredMachine : public testing::TestWithParam<MACHINE_CASE>
{
};

// Work the prices put at 44 % of real time fits on a machine as fast as the
// prices say, on one faster, and on one that takes 77 % of real time; on a
// machine where it takes longer than real time the latest voices stop until
// the rest fit. What the clock reads beyond the thread's processor time is
// the thread preempted, which stops nothing.
TEST_P(MeasuredMachine, StopsVoicesOnlyWhenTheWorkTakesLongerThanRealTime)
{
    const MACHINE_CASE& c = GetParam();
    CEngineHarness h(kTree);
    CTestClock clock(c.factor, c.processorFactor);
    const PLAY play = PlayTrees(h, clock, 64, 4800);
    EXPECT_EQ(play.voicesLeft < 65, c.stopsVoices) << play.printed.substr(0, 400);
    EXPECT_TRUE(h.HasVoice(play.plain)) << "the lightest, oldest voice plays on";
    if (c.stopsVoices)
    {
        EXPECT_NE(play.printed.find("stopped: the voices together did more work than real time "
                                    "allows, this one the most"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clock, MeasuredMachine,
    testing::Values(MACHINE_CASE{"FourTimesFaster", 0.25, 0.0, false},
                    MACHINE_CASE{"AsPriced", 1.0, 0.0, false},
                    MACHINE_CASE{"SlowerByThreeQuarters", 1.75, 0.0, false},
                    MACHINE_CASE{"TwoAndAHalfTimesSlower", 2.5, 0.0, true},
                    MACHINE_CASE{"ThreeTimesSlower", 3.0, 0.0, true},
                    MACHINE_CASE{"PreemptedTwoThirdsOfTheTime", 3.0, 1.0, false},
                    MACHINE_CASE{"PreemptedAndSlowerByThreeQuarters", 5.0, 1.75, false},
                    MACHINE_CASE{"PreemptedAndThreeTimesSlower", 5.0, 3.0, true},
                    MACHINE_CASE{"ThreeTimesSlowerAsTheThreadRuns", 3.0, 3.0, true}),
    [](const testing::TestParamInfo<MACHINE_CASE>& row) { return row.param.name; });

// What `clock` reads over the next `samples` samples, against their real
// time.
template <typename CLOCK> double ShareOfRealTime(CEngineHarness& h, const CLOCK& clock, int samples)
{
    const int64_t readBefore = clock.read;
    CEngineHarness::Quietly([&] { h.Render(samples); });
    return static_cast<double>(clock.read - readBefore) /
           static_cast<double>(static_cast<int64_t>(samples) * h.engine.GetSampleRealTime());
}

// Call trees whose leaves all end in the same sample, every 10 ms: that
// sample's work is many times the others'. Past real time on a slower
// machine, the voices stop until the rest fit their share of it, as what
// they take sustained tells, not until the burst fits, which would stop
// nearly all.
TEST(SustainedStops, CutWhatTheVoicesTakeNotTheirBurst)
{
    CEngineHarness h("leaf = dur(480) { @loop sqr(100) }\n"
                     "mid = { @loop leaf } { @loop sqr(200) }\n"
                     "top = { @loop mid } { @loop saw(300) }");
    CTestClock clock(4.0);
    h.engine.SetRenderClock(&clock);
    for (int i = 0; i < 200; ++i)
        h.engine.StartVoice("top", 16384 + i, 60, 1.0f, {});
    const std::string printed = CEngineHarness::Quietly([&] { h.Render(4800); });
    ASSERT_NE(printed.find("stopped"), std::string::npos);
    // What the voices left take over the next 10 ms.
    const double share = ShareOfRealTime(h, clock, 480);
    EXPECT_GT(share, 0.5) << h.engine.voices.size() << " voices left";
    EXPECT_LE(share, kRealTimePercent / 100.0) << h.engine.voices.size() << " voices left";
}

// The samples after a stop read slow (its own work, caches gone cold): the
// later samples of the same debt stop no more voices for that.
TEST(SustainedStops, SlowSamplesAfterAStopStopNoMore)
{
    CEngineHarness h(kTree);
    CTestClock clock(3.0);
    h.engine.SetRenderClock(&clock);
    for (int i = 0; i < 64; ++i)
        h.Start("top");
    int slowUntil = 0;
    const std::string printed = CEngineHarness::Quietly(
        [&]
        {
            for (int i = 0; i < 9600; ++i)
            {
                const size_t before = h.engine.voices.size();
                clock.factor = i < slowUntil ? 6.0 : 3.0;
                h.Render(1);
                if (h.engine.voices.size() < before)
                    slowUntil = i + 50;
            }
        });
    ASSERT_NE(printed.find("stopped"), std::string::npos);
    const double share = ShareOfRealTime(h, clock, 4800);
    EXPECT_GT(share, 0.6) << h.engine.voices.size() << " voices left";
    EXPECT_LE(share, kRealTimePercent / 100.0) << h.engine.voices.size() << " voices left";
}

// Sixty-four trees at 84 % of real time for half a second; then the machine
// runs 1.7 times slower for `spell` samples (or for good, where 0), as a
// shared machine does now and then; then 100 ms more. Answers the voices left
// and what they take over the next 100 ms.
struct SPELL
{
    size_t voicesLeft;
    double share;
};

SPELL PlayThroughASlowSpell(CEngineHarness& h, CTestClock& clock, int spell)
{
    constexpr double kFast = 1.9;
    constexpr double kSlow = kFast * 1.7;
    clock.factor = kFast;
    h.engine.SetRenderClock(&clock);
    for (int i = 0; i < 64; ++i)
        h.Start("top");
    CEngineHarness::Quietly(
        [&]
        {
            h.Render(24000);
            clock.factor = kSlow;
            h.Render(spell > 0 ? spell : 24000);
            clock.factor = spell > 0 ? kFast : kSlow;
            h.Render(4800);
        });
    return {h.engine.voices.size(), ShareOfRealTime(h, clock, 4800)};
}

// A spell of 25 ms takes more than the credit holds, and some voices stop;
// not as many as would fit the machine's speed in the spell: once it is fast
// again, the voices left take about the share a stop leaves them.
TEST(SlowSpell, OfTensOfMillisecondsStopsFewVoices)
{
    CEngineHarness h(kTree);
    CTestClock clock(1.0);
    const SPELL played = PlayThroughASlowSpell(h, clock, 1200);
    EXPECT_LT(played.voicesLeft, 64u);
    EXPECT_GT(played.share, 0.65) << played.voicesLeft << " voices left";
    EXPECT_LE(played.share, kRealTimePercent / 100.0) << played.voicesLeft << " voices left";
}

// Where the machine stays slow, the debt keeps growing and the voices stop
// until the rest fit, as for a machine slow from the start.
TEST(SlowSpell, ThatLastsStopsVoicesUntilTheRestFit)
{
    CEngineHarness h(kTree);
    CTestClock clock(1.0);
    const SPELL played = PlayThroughASlowSpell(h, clock, 0);
    EXPECT_GT(played.share, 0.6) << played.voicesLeft << " voices left";
    EXPECT_LE(played.share, kRealTimePercent / 100.0) << played.voicesLeft << " voices left";
}

// Time as the prices tell it, times a factor that depends on the sample:
// `heavy` in one sample of every `period` (in turn, or scattered at random),
// `light` in the others.
class CPatternClock final : public CRenderClock
{
public:
    CPatternClock(const CEngine& rendering, int64_t everyPeriod, bool atRandom, double heavyFactor,
                  double lightFactor)
        : engine(rendering), period(everyPeriod), scattered(atRandom), heavy(heavyFactor),
          light(lightFactor)
    {
    }
    int64_t Now() override { return 0; }
    int64_t Since(int64_t, int64_t priced) override
    {
        auto sample = static_cast<uint64_t>(engine.sampleCounter.load(std::memory_order_relaxed));
        if (scattered)
        {
            sample *= 0x9e3779b97f4a7c15u;
            sample ^= sample >> 29;
        }
        const double factor = sample % static_cast<uint64_t>(period) == 0 ? heavy : light;
        const auto time = static_cast<int64_t>(static_cast<double>(priced) * factor);
        read += time;
        return time;
    }
    int64_t read = 0; // all readings

private:
    const CEngine& engine;
    int64_t period;
    bool scattered;
    double heavy;
    double light;
};

struct PATTERN_CASE
{
    const char* name;
    int64_t period;
    bool scattered;
    double heavy;
    double light;
};

class SustainedPattern : public testing::TestWithParam<PATTERN_CASE>
{
};

// Sixty-four trees whose time the prices miss, more in some samples than in
// others: past real time, the voices stop until the rest fit their share of
// it, as what they take on average tells; no fewer stop, whatever the last
// samples read, and no more.
TEST_P(SustainedPattern, StopsVoicesByWhatTheyTakeOnAverage)
{
    const PATTERN_CASE& c = GetParam();
    CEngineHarness h(kTree);
    CPatternClock clock(h.engine, c.period, c.scattered, c.heavy, c.light);
    h.engine.SetRenderClock(&clock);
    for (int i = 0; i < 64; ++i)
        h.Start("top");
    const std::string printed = CEngineHarness::Quietly([&] { h.Render(9600); });
    ASSERT_NE(printed.find("stopped"), std::string::npos);
    const double share = ShareOfRealTime(h, clock, 4800);
    EXPECT_GT(share, 0.6) << h.engine.voices.size() << " voices left";
    EXPECT_LE(share, kRealTimePercent / 100.0) << h.engine.voices.size() << " voices left";
}

INSTANTIATE_TEST_SUITE_P(Clock, SustainedPattern,
                         testing::Values(
                             // Three times the prices on average; what the last samples tell
                             // leans to the lighter kind.
                             PATTERN_CASE{"AlternatingSamples", 2, false, 5.5, 0.5},
                             // Every fifth sample reads twice the others (preempted, or a burst
                             // of the machine's own), all through a long debt.
                             PATTERN_CASE{"EveryFifthSampleSlower", 5, false, 6.0, 3.0},
                             PATTERN_CASE{"HalfTheSamplesSlowerAtRandom", 2, true, 5.5, 0.5},
                             // One sample in fifty at random takes sixty times its price, more
                             // than any estimate lets a single reading count: only the credit
                             // sees all of it.
                             PATTERN_CASE{"RareBurstsAtRandom", 50, true, 60.0, 1.5},
                             PATTERN_CASE{"EvenlySlower", 1, false, 3.0, 3.0}),
                         [](const testing::TestParamInfo<PATTERN_CASE>& row)
                         { return row.param.name; });

// A host may render from one thread and then another: a thread's processor
// time tells nothing of the samples another rendered, so nothing is given
// back for them. Here a sample takes 1.32 times its real time.
TEST(ProcessorTime, OfOneThreadGivesNothingBackForAnothersSamples)
{
    CEngineHarness h(kTree);
    CTestClock clock(3.0, 3.0);
    h.engine.SetRenderClock(&clock);
    h.Start("plain");
    for (int i = 0; i < 64; ++i)
        h.Start("top");
    // Two threads take turns, 20 samples each, their processor times
    // running alike.
    std::mutex turnLock;
    std::condition_variable turnTaken;
    int turn = 0;
    const auto takeTurns = [&](int first)
    {
        for (int block = first; block < 240; block += 2)
        {
            std::unique_lock<std::mutex> lock(turnLock);
            turnTaken.wait(lock, [&] { return turn == block; });
            h.Render(20);
            ++turn;
            turnTaken.notify_all();
        }
    };
    const std::string printed = CEngineHarness::Quietly(
        [&]
        {
            std::thread other(takeTurns, 1);
            takeTurns(0);
            other.join();
        });
    EXPECT_LT(h.engine.voices.size(), 65u) << printed.substr(0, 400);
}

struct OUTLIER_CASE
{
    const char* name;
    int64_t outlier;
};

class OneOutlier : public testing::TestWithParam<OUTLIER_CASE>
{
};

// One sample that reads long (the thread preempted, a compile) takes at most
// kMaxSampleCharge out of the credit: with the voices at 44 % of real time
// none stops.
TEST_P(OneOutlier, StopsNoVoice)
{
    CEngineHarness h(kTree);
    CTestClock clock(1.0);
    clock.outlierAt = 1000;
    clock.outlier = GetParam().outlier;
    const PLAY play = PlayTrees(h, clock, 64, 4800);
    EXPECT_EQ(play.voicesLeft, 65u) << play.printed.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(Clock, OneOutlier,
                         testing::Values(OUTLIER_CASE{"FiveMilliseconds", 5 * 1000 * 1000},
                                         OUTLIER_CASE{"HalfASecond", 500 * 1000 * 1000},
                                         OUTLIER_CASE{"AMinute", 60LL * 1000 * 1000 * 1000}),
                         [](const testing::TestParamInfo<OUTLIER_CASE>& row)
                         { return row.param.name; });

struct RATE_CASE
{
    const char* name;
    int hostRate;
    int scriptRate;
    int64_t realTime; // of a sample, in ns
    bool stopsVoices;
};

class RealTimeRate : public testing::TestWithParam<RATE_CASE>
{
};

// A sample's real time comes from the host's rate: a script that sets a
// slower rate of its own gets no more time, and one that sets a faster rate
// no less.
TEST_P(RealTimeRate, IsTheHostsWhateverTheScriptSets)
{
    const RATE_CASE& c = GetParam();
    CEngineHarness h("", c.hostRate);
    h.engine.SetSampleRate(c.hostRate);
    h.CompileOk("samplerate(" + std::to_string(c.scriptRate) + ")\n" + kTree);
    EXPECT_EQ(h.engine.GetSampleRate(), c.scriptRate);
    EXPECT_EQ(h.engine.GetSampleRealTime(), c.realTime);
    CTestClock clock(1.0);
    const PLAY play = PlayTrees(h, clock, 64, 4800);
    EXPECT_EQ(play.voicesLeft < 65, c.stopsVoices) << play.printed.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RealTimeRate,
    testing::Values(RATE_CASE{"ScriptSlowerThanItsHost", 192000, 48000, 5208, true},
                    RATE_CASE{"ScriptFasterThanItsHost", 48000, 192000, 20833, false},
                    RATE_CASE{"ScriptRateOfOne", 192000, 1, 5208, true},
                    // No host plays slower than 8 kHz nor faster than
                    // 768 kHz: claims beyond give no more time, nor less.
                    RATE_CASE{"HostRateOfOne", 1, 48000, 125000, false},
                    RATE_CASE{"HostRateOfTwoMegahertz", 2000000, 48000, 1302, true}),
    [](const testing::TestParamInfo<RATE_CASE>& row) { return row.param.name; });

// The quick walk's share follows what a quick voice takes on the clock,
// where the voices are enough to matter: more than a quarter of those the
// estimate lets through (fewer are timed rarely, and fit whatever the
// estimate).
TEST(QuickWalk, LearnsWhatAVoiceTakesFromTheTimedSamples)
{
    for (const auto& [factor, voices] : {std::pair{0.25, 1000}, {1.0, 220}, {3.0, 220}})
    {
        CEngineHarness h("b = { @loop sqr(100) }");
        CTestClock clock(factor);
        h.engine.SetRenderClock(&clock);
        for (int i = 0; i < voices; ++i)
            h.Start("b");
        h.Render(48000);
        const double perVoice = kPriceQuickVoiceSample * factor;
        EXPECT_NEAR(h.engine.quickVoiceTime, perVoice, perVoice * 0.01) << factor;
        const int64_t refill = h.engine.GetSampleRealTime() * kRealTimePercent / 100;
        EXPECT_NEAR(static_cast<double>(h.engine.quickVoicesFree), refill / perVoice, 1.0)
            << factor;
    }
}

// A reset starts the sample counter again, and the timed samples with it.
TEST(QuickWalk, GoesOnLearningAfterAReset)
{
    CEngineHarness h("b = { @loop sqr(100) }");
    CTestClock clock(1.0);
    h.engine.SetRenderClock(&clock);
    h.Start("b");
    h.Render(5 * 48000);
    CEngineHarness::Quietly([&] { h.Command(CMD_RESET); });
    h.CompileOk("b = { @loop sqr(100) }");
    clock.factor = 3.0;
    for (int i = 0; i < 220; ++i)
        h.Start("b");
    h.Render(48000);
    EXPECT_NEAR(h.engine.quickVoiceTime, 3.0 * kPriceQuickVoiceSample, 1.0);
}

// The quick samples count nothing as they go: they are settled later, with
// the voices they had, not those a start adds after a long quiet stretch.
TEST(QuickWalk, SamplesAreSettledWithTheVoicesTheyHad)
{
    CEngineHarness h("b = { @loop sqr(100) }");
    h.Start("b");
    h.Render(48000);
    // 600 voices at the quick price take 77 % of real time.
    for (int i = 0; i < 600; ++i)
        h.Start("b");
    const std::string printed = CEngineHarness::Quietly([&] { h.Render(4800); });
    EXPECT_EQ(h.engine.voices.size(), 601u) << printed.substr(0, 400);
    EXPECT_GE(h.engine.workCredit, 0);
}

// Quick voices past what the core renders in real time go the full walk,
// which is timed, and the latest stop; those that fit play on.
TEST(QuickWalk, VoicesPastRealTimeStopOnASlowMachine)
{
    CEngineHarness h("b = { @loop sqr(100) }");
    CTestClock clock(3.0);
    h.engine.SetRenderClock(&clock);
    const int32_t first = h.Start("b");
    for (int i = 1; i < 600; ++i)
        h.Start("b");
    const std::string printed = CEngineHarness::Quietly([&] { h.Render(4800); });
    EXPECT_NE(printed.find("stopped"), std::string::npos);
    EXPECT_TRUE(h.HasVoice(first));
    // 72 units a voice against 18,750 of real time: 260 fit, and no fewer
    // than half of them are left.
    EXPECT_LE(h.engine.voices.size(), 261u);
    EXPECT_GE(h.engine.voices.size(), 130u);
}

// Thousands of voices past real time stop over a few samples, a bounded
// number in each, so that no sample spends milliseconds on stops.
TEST(QuickWalk, ThousandsOfVoicesStopOverSeveralSamples)
{
    CEngineHarness h("b = { @loop sqr(100) }");
    CTestClock clock(3.0);
    h.engine.SetRenderClock(&clock);
    for (int i = 0; i < 6000; ++i)
        h.engine.StartVoice("b", 16384 + i, 60, 1.0f, {});
    size_t mostInOneSample = 0;
    size_t samplesWithStops = 0;
    CEngineHarness::Quietly(
        [&]
        {
            for (int i = 0; i < 4800; ++i)
            {
                const size_t before = h.engine.voices.size();
                h.Render(1);
                const size_t stopped = before - h.engine.voices.size();
                mostInOneSample = std::max(mostInOneSample, stopped);
                samplesWithStops += stopped != 0 ? 1 : 0;
            }
        });
    EXPECT_EQ(mostInOneSample, kMaxStopsPerSample);
    EXPECT_GE(samplesWithStops, 6000 / kMaxStopsPerSample);
    EXPECT_LE(h.engine.voices.size(), 261u);
}

// Denormal floats are flushed by the engine itself, whoever drives it: they
// cost many times a normal float.
TEST(Denormals, AreFlushedToZeroWhileTheEngineWorks)
{
    CEngineHarness h("global(%d, 1)\nglobal(%e, 1)\n"
                     "folded = { %d = 0.0000001 * 0.0000001 * 0.0000001 * 0.0000001 * "
                     "0.0000001 * 0.0000001 }\n"
                     "computed = { %e = %e * 0.0000000000000000000001 "
                     "%e = %e * 0.0000000000000000000001 out(0) }");
    h.Start("folded");
    h.Start("computed");
    h.Render(2);
    EXPECT_EQ(h.Global('d'), 0.0f);
    EXPECT_EQ(h.Global('e'), 0.0f);
}

} // namespace
