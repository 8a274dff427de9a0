// A script that starts voices as fast as it can must not lock the host out:
// its starts queue apart from the host's commands, which get through within
// a few samples and can stop the flood.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "Engine.h"
#include "runtime/Voice.h"
#include "support/EngineHarness.h"

namespace
{
// The host's command waits at most behind the script's queued starts, which
// were pushed before it; some slack for the budget that those starts spend.
constexpr int kFewSamples = 4;
// Samples the flood runs before the host's command comes in.
constexpr int kFloodSamples = 8;

// Every flood script holds `tone`, the box the host starts; its release
// plays on for a second, so a released tone is still there to be seen.
constexpr const char* kTone = "tone = { @loop sqr(8) @release dur(~1) { @loop sqr(8) } }\n";

struct FLOOD
{
    const char* label;
    const char* script;
    const char* box; // started by the host to begin the flood
    int voices;      // that many times
    // Starts of a real box, refilled after every sample: a spawn item names
    // no box, but any start the script queues must leave the host room.
    bool refillWithRealStarts;
};

const FLOOD kFloods[] = {
    // A loop of spawn items ends its call after 256 of them; called again
    // every sample, it queues 64 of them every sample.
    {"SpawnLoop", "f = { @loop { @loop spawn } out(0.01) }\n", "f", 1, false},
    // Sounding voices that spawn once a sample each.
    {"SpawningVoices", "g = { @loop spawn out(0.01) }\n", "g", kScriptStartRingSize, false},
    {"RealStarts", "", "tone", 1, true},
};

class CFlood : public CEngineHarness
{
public:
    explicit CFlood(const FLOOD& kind) : flood(kind)
    {
        Quietly(
            [&]
            {
                CompileOk(std::string(kTone) + flood.script);
                toneId = Start("tone");
                for (int i = 0; i < flood.voices; ++i)
                    Start(flood.box);
            });
        Play(kFloodSamples);
    }

    void Refill()
    {
        if (flood.refillWithRealStarts)
            while (engine.PushScriptStart(CMD_SPAWN_VOICE, "tone") != 0)
            {
            }
    }

    // One sample, the script's ring refilled after it.
    void Sample()
    {
        float out = 0.0f;
        engine.RenderSample(out);
        Refill();
    }

    void Play(int samples)
    {
        Quietly(
            [&]
            {
                for (int i = 0; i < samples; ++i)
                    Sample();
            });
    }

    // Renders until done answers true; answers the samples it took, or
    // limit + 1 when it never did.
    int SamplesUntil(const std::function<bool()>& done, int limit)
    {
        int samples = 0;
        Quietly(
            [&]
            {
                while (samples <= limit && !done())
                {
                    Sample();
                    ++samples;
                }
            });
        return samples;
    }

    const FLOOD& flood;
    int32_t toneId = 0;
};

struct HOST_COMMAND
{
    const char* label;
    // Pushes the command and answers what shows it has run.
    std::function<std::function<bool()>(CFlood& h, int32_t* id)> push;
};

const HOST_COMMAND kHostCommands[] = {
    {"Compile",
     [](CFlood& h, int32_t* id)
     {
         *id = h.engine.PushCommand(CMD_COMPILE, "fixed = { out(0) }", 0, 0, 0);
         return [&h] { return h.Box("fixed") != nullptr; };
     }},
    {"Reset",
     [](CFlood& h, int32_t* id)
     {
         *id = h.engine.PushCommand(CMD_RESET, "", 0, 0, 0);
         return [&h] { return h.engine.boxes.empty() && h.engine.voices.empty(); };
     }},
    {"KillAll",
     [](CFlood& h, int32_t* id)
     {
         *id = h.engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
         const int32_t killId = *id;
         return [&h, killId]
         {
             for (const CVoice* voice : h.engine.voices)
                 if (IsEarlierCommandId(voice->context.voiceId, killId))
                     return false;
             return true;
         };
     }},
    {"Release",
     [](CFlood& h, int32_t* id)
     {
         *id = h.engine.PushCommand(CMD_RELEASE_VOICE, "", h.toneId, 0, 0);
         return [&h]
         {
             const CVoice* tone = h.engine.FindVoice(h.toneId);
             return tone != nullptr && tone->context.released != 0;
         };
     }},
    {"NoteStart",
     [](CFlood& h, int32_t* id)
     {
         *id = h.engine.PushCommand(CMD_START_VOICE, "tone", 0, 64, 100);
         const int32_t startId = *id;
         return [&h, startId] { return h.HasVoice(startId); };
     }},
};

class HostCommandDuringFlood
    : public ::testing::TestWithParam<std::tuple<const FLOOD*, const HOST_COMMAND*>>
{
};
} // namespace

TEST_P(HostCommandDuringFlood, GetsThroughWithinAFewSamples)
{
    const FLOOD& flood = *std::get<0>(GetParam());
    const HOST_COMMAND& command = *std::get<1>(GetParam());
    CFlood h(flood);
    ASSERT_TRUE(h.HasVoice(h.toneId));
    ASSERT_EQ(h.engine.scriptStarts.Count(), kScriptStartRingSize) << "the flood fills its ring";

    int32_t id = 0;
    const std::function<bool()> done = command.push(h, &id);
    ASSERT_NE(id, 0) << "the host's ring refused the command";
    EXPECT_LE(h.SamplesUntil(done, kFewSamples), kFewSamples);
}

INSTANTIATE_TEST_SUITE_P(
    Floods, HostCommandDuringFlood,
    ::testing::Combine(::testing::Values(&kFloods[0], &kFloods[1], &kFloods[2]),
                       ::testing::Values(&kHostCommands[0], &kHostCommands[1], &kHostCommands[2],
                                         &kHostCommands[3], &kHostCommands[4])),
    [](const ::testing::TestParamInfo<HostCommandDuringFlood::ParamType>& param) {
        return std::string(std::get<0>(param.param)->label) + "_" + std::get<1>(param.param)->label;
    });

class StopDuringFlood : public ::testing::TestWithParam<const FLOOD*>
{
};

// The floods that spawn items make end with their voices: a stop ends them
// for good, nothing they queued before it starts anything after it.
TEST_P(StopDuringFlood, KillAllEndsTheFlood)
{
    CFlood h(*GetParam());
    ASSERT_NE(h.engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0), 0);
    h.Play(2 * kFewSamples);
    EXPECT_TRUE(h.engine.voices.empty());
    EXPECT_EQ(h.engine.scriptStarts.Count(), 0);
    EXPECT_EQ(h.engine.commands.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Floods, StopDuringFlood, ::testing::Values(&kFloods[0], &kFloods[1]),
                         [](const ::testing::TestParamInfo<const FLOOD*>& param)
                         { return std::string(param.param->label); });

struct RunCase
{
    const char* label;
    int runs;
    const FLOOD* during; // null: an idle engine
    size_t started;
};

class RunLines : public ::testing::TestWithParam<RunCase>
{
};

// A compile's `run` lines start their voices in the compile's own drain, as
// many as the script's ring holds, even while a spawn flood had filled it.
TEST_P(RunLines, StartInTheCompilesDrain)
{
    const RunCase& c = GetParam();
    FLOOD idle{"Idle", "", "tone", 0, false};
    CFlood h(c.during != nullptr ? *c.during : idle);
    std::string script = "one = { @loop out(0) }\n";
    for (int i = 0; i < c.runs; ++i)
        script += "run(one)\n";
    ASSERT_NE(h.engine.PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0), 0);
    h.Play(1); // the compile's sample

    size_t started = 0;
    for (const CVoice* voice : h.engine.voices)
        if (voice->rootBox == h.Box("one"))
            ++started;
    EXPECT_EQ(started, c.started);
}

INSTANTIATE_TEST_SUITE_P(Counts, RunLines,
                         ::testing::Values(RunCase{"SixtyThree", 63, nullptr, 63},
                                           RunCase{"SixtyFourDuringAFlood", 64, &kFloods[0], 64},
                                           RunCase{"BeyondTheRingIsLost", 65, nullptr, 64}),
                         [](const ::testing::TestParamInfo<RunCase>& param)
                         { return std::string(param.param.label); });

namespace
{
// The engine as a sample that ended 10 ms of work in debt leaves it.
void PutInDebt(CEngine& engine)
{
    engine.workCredit = -kWorkCredit;
    engine.quickVoicesFree = 0;
}
} // namespace

class HostCommandInDebt : public ::testing::TestWithParam<const HOST_COMMAND*>
{
};

// A debt (a kill of many records, voices over real time) holds back starts
// until the voices pay it back, but never the host's other commands: with
// all of them held, its ring filled and refused the next stop.
TEST_P(HostCommandInDebt, GetsThroughInItsFirstSample)
{
    FLOOD idle{"Idle", "", "tone", 0, false};
    CFlood h(idle);
    PutInDebt(h.engine);
    int32_t id = 0;
    const std::function<bool()> done = GetParam()->push(h, &id);
    ASSERT_NE(id, 0);
    EXPECT_EQ(h.SamplesUntil(done, 1), 1);
}

INSTANTIATE_TEST_SUITE_P(Commands, HostCommandInDebt,
                         ::testing::Values(&kHostCommands[0], &kHostCommands[1], &kHostCommands[2],
                                           &kHostCommands[3]),
                         [](const ::testing::TestParamInfo<const HOST_COMMAND*>& param)
                         { return std::string(param.param->label); });

TEST(StartInDebt, WaitsUntilTheVoicesHavePaidTheDebtBack)
{
    FLOOD idle{"Idle", "", "tone", 0, false};
    CFlood h(idle);
    PutInDebt(h.engine);
    const int32_t id = h.engine.PushCommand(CMD_START_VOICE, "tone", 0, 64, 100);
    ASSERT_NE(id, 0);
    const int64_t refill = h.engine.GetSampleRealTime() * kRealTimePercent / 100;
    const int samplesInDebt = static_cast<int>((kWorkCredit - kWorkPerEngine) / refill);
    EXPECT_GT(h.SamplesUntil([&h, id] { return h.HasVoice(id); }, samplesInDebt / 2),
              samplesInDebt / 2);
    EXPECT_LE(h.SamplesUntil([&h, id] { return h.HasVoice(id); }, samplesInDebt), samplesInDebt);
}
