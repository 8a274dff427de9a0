// The engine's work over time: what the language allows one voice is never cut
// by a budget, and no script keeps the engine's work above real time for
// longer than the credit's burst.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Voice.h"
#include "WorkBudget.h"
#include "support/EngineHarness.h"
#include "support/HostileScripts.h"
#include "support/RepeatText.h"

namespace
{

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The largest float, 3.4e38, and a denormal, 1e-42, for the globals %h and %d.
const std::string kLargest = "1000000 * 1000000 * 1000000 * 1000000 * 1000000 * 1000000 * 340";
const std::string kDenormal = "0.0000001 * 0.0000001 * 0.0000001 * 0.0000001 * 0.0000001 * "
                              "0.0000001";
const std::string kExtremes =
    "global(%h, 0)\nglobal(%d, 0)\nx = { %h = " + kLargest + " %d = " + kDenormal + " }\n";

// Boxes <prefix>0 to <prefix><levels-1>, each level looping calls of the one
// below, the lowest given.
std::string Chain(const char* prefix, int levels, const std::string& leaf)
{
    std::string script = std::string(prefix) + "0 = " + leaf + "\n";
    for (int level = 1; level < levels; ++level)
        script += prefix + std::to_string(level) + " = { @loop " + prefix +
                  std::to_string(level - 1) + " }\n";
    return script;
}

struct LIMIT_CASE
{
    const char* name;
    std::string script;
    const char* start;
    int samples;
    const char* line; // printed this many times
    size_t count;
};

class SpecLimit : public testing::TestWithParam<LIMIT_CASE>
{
};

TEST_P(SpecLimit, IsReachedBeforeAnyBudgetStopsTheVoice)
{
    const LIMIT_CASE& c = GetParam();
    CEngineHarness h(kExtremes + c.script);
    h.Start("x");
    h.Render(1);
    h.Start(c.start);
    const std::string printed = CEngineHarness::Quietly([&] { h.Render(c.samples); });
    EXPECT_EQ(CountOf(printed, c.line), c.count) << printed.substr(0, 400);
    EXPECT_EQ(printed.find("stopped"), std::string::npos) << printed.substr(0, 400);
    EXPECT_EQ(printed.find("Max depth"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    WorkBudget, SpecLimit,
    testing::Values(
        // 256 non-sample items per call, then the call ends.
        LIMIT_CASE{"PrintsOfOne", "pl = { @loop print(1) }", "pl", 2, "1.000000\n", 256},
        LIMIT_CASE{"PrintsOfTheLargestStartParameter", "pa:%a = { @loop print(%a) }", "pa:%h", 2,
                   ".000000\n", 256},
        LIMIT_CASE{"PrintsOverThreeSamples", "pz = dur(3) { } { @loop print(1) }", "pz", 4,
                   "1.000000\n", 768},
        LIMIT_CASE{"PrintsOfTheSlowestRemainder", "pf = { @loop print(%h \\ %d) }", "pf", 2, "\n",
                   256},
        // Twelve levels, the deepest printing the largest value 255 times in
        // every sample.
        LIMIT_CASE{"PrintsTwelveLevelsDown",
                   Chain("lv", 12, "{ @loop " + Repeat("print(%h) ", 255) + "out(0) }"), "lv11", 3,
                   ".000000\n", 3 * 255},
        // 256 stack values; the 257th push warns, once.
        LIMIT_CASE{"FullStack",
                   "st = { " + Repeat("push(1) ", 200) + "out(0) " + Repeat("push(1) ", 57) +
                       "@loop out(0) }",
                   "st", 3, "Max stack depth reached", 1}),
    [](const testing::TestParamInfo<LIMIT_CASE>& row) { return row.param.name; });

// --- Sustained work ---

constexpr int kWindow = 480; // 10 ms at 48 kHz

struct SUSTAINED_CASE
{
    const char* name;
    std::string script;
    const char* box; // started `voices` times through the ring, as it takes them
    int voices;
    int samples;
    bool plainPlaysOn = true;
    // Host commands pushed before the sample of that number.
    std::function<void(CEngine&, int)> host = nullptr;
};

class SustainedWork : public testing::TestWithParam<SUSTAINED_CASE>
{
};

// The records of voices that have left the list (killed or stopped), whose
// trees the next samples end.
int64_t RecordsLeftToEnd(const CEngine& engine)
{
    int64_t listed = 0;
    for (const CVoice* voice : engine.voices)
        listed += voice->context.records;
    return engine.instanceRecords - listed;
}

// Each sample's work is what the credit lost beyond the sample's real time:
// while the credit stays full, the work is at most that real time. No 10 ms
// stretch may run over its real time by more than the credit, the burst of
// one sample, and the ends of the trees a kill or a stop leaves to the next
// samples (a bounded share in each).
TEST_P(SustainedWork, StaysWithinRealTimeBeyondTheCredit)
{
    const SUSTAINED_CASE& c = GetParam();
    CEngineHarness h("plain = { @loop out(1) }\n" + c.script);
    const int32_t plain = h.Start("plain");
    // Real time is the host's: a script's rate of its own changes nothing.
    const int64_t realTime = h.engine.GetSampleRealTime();

    std::vector<int64_t> work;
    int64_t mostLeftToEnd = 0;
    int started = 0;
    const std::string printed = CEngineHarness::Quietly(
        [&]
        {
            for (int i = 0; i < c.samples; ++i)
            {
                while (started < c.voices &&
                       h.engine.PushCommand(CMD_START_VOICE, c.box, 0, 60, 127) != 0)
                    ++started;
                if (c.host)
                    c.host(h.engine, i);
                const int64_t credit = h.engine.workCredit;
                float out = 0.0f;
                h.engine.RenderSample(out);
                work.push_back(credit + realTime - h.engine.workCredit);
                mostLeftToEnd = std::max(mostLeftToEnd, RecordsLeftToEnd(h.engine));
            }
        });

    int64_t worstExcess = 0;
    int64_t windowWork = 0;
    for (size_t i = 0; i < work.size(); ++i)
    {
        windowWork += work[i];
        if (i >= kWindow)
            windowWork -= work[i - kWindow];
        worstExcess = std::max(worstExcess, windowWork - kWindow * realTime);
    }
    // Beyond the credit: a sample's budget, a start that began within it,
    // the messages of the voices the debt stopped and the records of killed
    // or stopped voices, ended over the samples after.
    EXPECT_LE(worstExcess, kWorkCredit + 2 * kWorkPerEngine +
                               (kStopMessagesPerSample + 1) * kPriceStop +
                               mostLeftToEnd * kPriceRecordEnd)
        << printed.substr(0, 600);
    EXPECT_GT(worstExcess, 0) << "the case puts the engine over real time";
    EXPECT_EQ(h.HasVoice(plain), c.plainPlaysOn) << "the lightest, oldest voice plays on";
}

// Boxes m0, m1, ... with a limit of one in the group g, each a looping square
// that plays a second more once released.
std::string GroupOfBoxes(int boxes)
{
    std::string script = "tail = dur(~1) { @loop sqr(100) }\n";
    for (int i = 0; i < boxes; ++i)
        script +=
            "m" + std::to_string(i) + " maxinst(1) group(g) = { @loop sqr(100) @release tail }\n";
    return script;
}

INSTANTIATE_TEST_SUITE_P(
    WorkBudget, SustainedWork,
    testing::Values(
        // Every spawn names no box: a failed start, 100 of them a sample.
        SUSTAINED_CASE{"FailedStartsFlooding", "f = { @loop " + Repeat("spawn ", 100) + "out(0) }",
                       "f", 1, 2400},
        SUSTAINED_CASE{"PrintsOfTheLargestValue",
                       kExtremes + "p = { @loop " + Repeat("print(%h) ", 240) + "out(0) }", "p", 1,
                       2400, true,
                       [](CEngine& engine, int sample)
                       {
                           if (sample == 0)
                               engine.PushCommand(CMD_START_VOICE, "x", 0, 60, 127);
                       }},
        SUSTAINED_CASE{"SlowRemainders",
                       kExtremes + "r = { @loop " + Repeat("%a = %h \\ %d ", 250) + "out(0) }", "r",
                       1, 2400, true,
                       [](CEngine& engine, int sample)
                       {
                           if (sample == 0)
                               engine.PushCommand(CMD_START_VOICE, "x", 0, 60, 127);
                       }},
        // A sample is priced as at least 48 kHz: a rate of 1 gives no more time.
        SUSTAINED_CASE{"SlowRemaindersAtARateOfOne",
                       "samplerate(1)\n" + kExtremes + "r = { @loop " +
                           Repeat("%a = %h \\ %d ", 250) + "out(0) }",
                       "r", 1, 2400, true,
                       [](CEngine& engine, int sample)
                       {
                           if (sample == 0)
                               engine.PushCommand(CMD_START_VOICE, "x", 0, 60, 127);
                       }},
        SUSTAINED_CASE{"ThousandsOfQuickVoices", "b = { @loop sqr(100) }", "b", 6000, 2400},
        // A host's note runs within a block of its push however deep the
        // debt. Every note releases again every voice still in its release:
        // a crowd that grows by a voice a sample, walked at every start.
        SUSTAINED_CASE{"StartsIntoAGroupOf20000Boxes", GroupOfBoxes(20000), "m1", 0, 2400, true,
                       [](CEngine& engine, int sample) {
                           engine.PushCommand(CMD_START_VOICE, sample % 2 != 0 ? "m0" : "m1", 0, 60,
                                              127);
                       }},
        SUSTAINED_CASE{"KillAllOfManyRecords", FanOut(8, 3), "q2", 30, 2400, false,
                       [](CEngine& engine, int sample)
                       {
                           if (sample == 1200)
                               engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
                       }},
        SUSTAINED_CASE{"ResetOfManyRecords", FanOut(8, 3), "q2", 30, 2400, false,
                       [](CEngine& engine, int sample)
                       {
                           if (sample == 1200)
                               engine.PushCommand(CMD_RESET, "", 0, 0, 0);
                       }},
        // A sequence joins every sample, with a box of 61 records, until the
        // voice holds 3,722.
        SUSTAINED_CASE{"EightVoicesGrowingToJustUnderTheirRecordLimit", GrowingCallTree("g", 60),
                       "g", 8, 2400},
        // Sixty looping calls of a box whose first sequence ends after a
        // sample: three records made and ended by each, every sample.
        SUSTAINED_CASE{"FanOutRemadeEverySample",
                       "r = { out(0) } { @loop sqr(100) }\nf = " + Repeat("{ @loop r } ", 60), "f",
                       1, 2400},
        SUSTAINED_CASE{"FortyVoicesOfAFourByFourByFourFanOut", FanOut(4, 4), "q3", 40, 2400},
        SUSTAINED_CASE{"TwelveLevelsOfSlowRemaindersInManyVoices",
                       kExtremes +
                           Chain("lv", 12, "{ @loop " + Repeat("%a = %h \\ %d ", 20) + "out(0) }"),
                       "lv11", 8, 2400, true,
                       [](CEngine& engine, int sample)
                       {
                           if (sample == 0)
                               engine.PushCommand(CMD_START_VOICE, "x", 0, 60, 127);
                       }}),
    [](const testing::TestParamInfo<SUSTAINED_CASE>& row) { return row.param.name; });

// Two producers push starts of a cheap voice as fast as the ring takes them
// while the audio thread renders: the ring holds them back, every start runs
// once, and none is stopped.
TEST(ConcurrentStarts, EveryStartOfTwoProducersRunsOnce)
{
    constexpr int kStartsEach = 20000;
    CEngineHarness h("global(%g, 0)\ninc = { %g = %g + 1 }");
    std::atomic<int> producing{2};
    const auto produce = [&]
    {
        for (int i = 0; i < kStartsEach; ++i)
            while (h.engine.PushCommand(CMD_START_VOICE, "inc", 0, 60, 127) == 0)
                std::this_thread::yield();
        producing.fetch_sub(1);
    };
    testing::internal::CaptureStdout();
    std::thread one(produce);
    std::thread two(produce);
    float out = 0.0f;
    while (producing.load() > 0 || h.engine.commands.Count() > 0 || !h.engine.voices.empty())
        h.engine.RenderSample(out);
    one.join();
    two.join();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(h.Global('g'), 2.0f * kStartsEach);
    EXPECT_EQ(printed.find("stopped"), std::string::npos) << printed.substr(0, 400);
}

} // namespace
