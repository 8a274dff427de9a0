// Scripts that would freeze the host or exhaust its memory: the voice that
// runs them is stopped with a message, nothing of it stays behind, and the
// other voices play on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorkBudget.h"
#include "model/Sequence.h"
#include "support/EngineHarness.h"
#include "support/HostileScripts.h"
#include "support/RepeatText.h"

namespace
{

const char* const kPlain = "plain = { @loop out(1) }\n";

// Renders with the console captured; answers what was printed.
std::string RenderQuietly(CEngineHarness& h, int count, std::vector<float>* out = nullptr)
{
    testing::internal::CaptureStdout();
    std::vector<float> samples = h.Render(count);
    if (out != nullptr)
        *out = samples;
    return testing::internal::GetCapturedStdout();
}

struct HOSTILE_CASE
{
    const char* name;
    std::string script; // defines `hostile`
    const char* message;
    int samples = 1; // until the stop
};

class HostileScript : public testing::TestWithParam<HOSTILE_CASE>
{
};

const char* const kTooMuchWork = "stopped: too much work in one sample";

TEST_P(HostileScript, IsStoppedWhileTheOtherVoicePlaysOn)
{
    const HOSTILE_CASE& c = GetParam();
    CEngineHarness h(kPlain + c.script);
    const int32_t plain = h.Start("plain");
    const int32_t hostile = h.Start("hostile");

    std::vector<float> out;
    const std::string printed = RenderQuietly(h, c.samples, &out);
    EXPECT_NE(printed.find("WARNING: Voice " + std::to_string(hostile) + " of box 'hostile' " +
                           c.message),
              std::string::npos)
        << printed;
    EXPECT_FALSE(h.HasVoice(hostile));
    EXPECT_TRUE(h.HasVoice(plain));
    EXPECT_EQ(out.back(), 0.1f) << "the sample of the stop is the plain voice's alone";
    EXPECT_EQ(h.Render(10), Repeated(1.0f, 10));
    EXPECT_EQ(CountRecords(h.engine), 2u) << "the plain voice's box and sequence";
    EXPECT_EQ(h.engine.instanceRecords, 2);

    // Nothing lasting: the box starts and is stopped again.
    const int32_t again = h.Start("hostile");
    EXPECT_TRUE(h.HasVoice(again));
    EXPECT_NE(RenderQuietly(h, c.samples).find(c.message), std::string::npos);
    EXPECT_FALSE(h.HasVoice(again));
    EXPECT_EQ(h.Render(1), Repeated(1.0f, 1));
}

INSTANTIATE_TEST_SUITE_P(
    WorkBudget, HostileScript,
    testing::Values(
        HOSTILE_CASE{"FanOutOfEightOnSixLevels", FanOut(8, 6) + "hostile = { @loop q5 }",
                     kTooMuchWork},
        HOSTILE_CASE{"FanOutOfFourOnElevenLevels", FanOut(4, 11) + "hostile = { @loop q10 }",
                     kTooMuchWork},
        HOSTILE_CASE{"TwoThousandEmptySequences",
                     "e = " + Repeat("{ } ", 2000) + "\nhostile = { @loop sqr(10) } { @loop e }",
                     kTooMuchWork},
        HOSTILE_CASE{"EmptyCallsInALoop",
                     "e = { }\nx = { @loop e }\nhostile = { @loop sqr(10) } { @loop x }",
                     kTooMuchWork},
        HOSTILE_CASE{"ThousandTermAssignments",
                     "c = { @loop %a = %a" + Repeat(" + %a", 999) +
                         " }\nhostile = { @loop sqr(10) } { @loop c }",
                     kTooMuchWork},
        // Each call prints its 256 lines and ends; the loop calls again.
        HOSTILE_CASE{"PrintsInALoopOfCalls",
                     "p = { @loop print(1) }\nhostile = { @loop sqr(10) } { @loop p }",
                     kTooMuchWork},
        // A sequence joins every sample: each new one calls a box of 20
        // looping calls, within the sample's budget, until the voice holds
        // too many records.
        HOSTILE_CASE{"SlowlyGrowingCallTree", GrowingCallTree("hostile", 100),
                     "stopped: more than 4096 box and sequence instances in one voice", 80}),
    [](const testing::TestParamInfo<HOSTILE_CASE>& row) { return row.param.name; });

// A voice well within its own budget, but a sixth of a sample's real time.
const std::string kHeavy = "heavy = { @loop out(0) } { @loop %a = %a + 1 }\n";

TEST(WorkBudget, VoicesTogetherOverRealTimeLoseTheHeaviestUntilTheRestFit)
{
    CEngineHarness h(kPlain + kHeavy);
    const int32_t plain = h.Start("plain");
    std::vector<int32_t> heavy;
    for (int i = 0; i < 16; ++i)
        heavy.push_back(h.Start("heavy"));

    // The credit carries them for some 10 ms of audio first.
    const std::string printed = RenderQuietly(h, 1000);
    EXPECT_NE(printed.find("of box 'heavy' stopped: the voices together did more work than real "
                           "time allows, this one the most"),
              std::string::npos)
        << printed;
    EXPECT_TRUE(h.HasVoice(plain));
    size_t left = 0;
    for (int32_t id : heavy)
        left += h.HasVoice(id) ? 1 : 0;
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, heavy.size());
    EXPECT_FALSE(h.HasVoice(heavy.back())) << "among equals the latest started goes first";
    EXPECT_TRUE(h.HasVoice(heavy.front()));
    EXPECT_EQ(h.Render(20), Repeated(1.0f, 20)) << "every voice left renders every sample";
    EXPECT_EQ(RenderQuietly(h, 2000), "") << "no more stops once the rest fit";
}

TEST(WorkBudget, ABurstOfStartsWaitsInsteadOfStopping)
{
    // 64 voices whose call trees are all made in their first sample spend
    // more than one sample's budget: some wait a sample, none is stopped.
    CEngineHarness h("leaf = { @loop sqr(100) } { @loop saw(150) }\n"
                     "mid = { @loop leaf } { @loop sqr(200) }\n"
                     "top = { @loop mid } { @loop saw(300) }");
    for (int i = 0; i < 64; ++i)
        h.engine.PushCommand(CMD_START_VOICE, "top", 0, 60, 127);
    EXPECT_EQ(RenderQuietly(h, 16), "");
    EXPECT_EQ(h.engine.voices.size(), 64u);
    EXPECT_EQ(h.engine.instanceRecords, 64 * 9);
}

TEST(WorkBudget, StartsOverALimitAreRefused)
{
    struct REFUSED_CASE
    {
        std::string script; // defines `b`
        int32_t recordsHeldElsewhere;
        const char* message;
    };
    const REFUSED_CASE cases[] = {
        {"b = " + Repeat("{ @loop sqr(10) } ", kWorkPerVoice / kPriceRecord), 0,
         "stopped: too much work in one sample"},
        // As if other voices held all but one record: a voice of b needs two.
        {"b = { @loop sqr(10) }", kMaxRecordsPerEngine - 1,
         "stopped: more than 65536 box and sequence instances in all voices"},
    };
    for (const REFUSED_CASE& c : cases)
    {
        CEngineHarness h(c.script);
        h.engine.instanceRecords = c.recordsHeldElsewhere;
        testing::internal::CaptureStdout();
        const int32_t refused = h.Start("b");
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(h.HasVoice(refused));
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_EQ(h.engine.instanceRecords, c.recordsHeldElsewhere) << "nothing left behind";
        EXPECT_EQ(CountRecords(h.engine), 0u);
        h.engine.instanceRecords = 0;
    }
}

TEST(WorkBudget, RecordsAreCountedPerVoiceAndEndWithTheirInstances)
{
    CEngineHarness h("leaf = { @loop sqr(100) }\nb = { leaf leaf } { @loop sqr(10) }\n");
    const int32_t voice = h.Start("b");
    EXPECT_EQ(h.engine.FindVoice(voice)->context.records, 3);
    h.Render(1);
    EXPECT_EQ(h.engine.FindVoice(voice)->context.records, 5) << "the first leaf joined";
    h.Command(CMD_KILL_VOICE, voice);
    EXPECT_EQ(h.engine.instanceRecords, 0);
}
} // namespace
