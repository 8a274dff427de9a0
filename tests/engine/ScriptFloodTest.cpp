// A script that starts voices as fast as it can must not lock the host out:
// its starts queue apart from the host's commands, which get through within
// a few samples and can stop the flood, and within a block however deep the
// engine's debt. A compile's `run` lines have room of their own.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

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
// What a host command may wait, however deep the debt: one block of 512
// samples at 48 kHz.
constexpr int kBlock = 512;
// The `run` lines of the fault that was seen: queued while the engine was in
// debt, they held a kill-all back for 40 blocks.
constexpr int kQueuedRuns = 63;

// The engine as a sample that ended 10 ms of work in debt leaves it.
void PutInDebt(CEngine& engine)
{
    engine.workCredit = -kWorkCredit;
    engine.quickVoicesFree = 0;
}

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
    // Put back in deep debt after every sample, as by voices that keep it
    // from being paid back.
    bool inDebt = false;
};

const FLOOD kFloods[] = {
    // A loop of spawn items ends its call after 256 of them; called again
    // every sample, it queues 64 of them every sample.
    {"SpawnLoop", "f = { @loop { @loop spawn } out(0.01) }\n", "f", 1, false},
    // Sounding voices that spawn once a sample each.
    {"SpawningVoices", "g = { @loop spawn out(0.01) }\n", "g", kSpawnQueueSize, false},
    {"RealStarts", "", "tone", 1, true},
    {"SpawnLoopInDebt", "f = { @loop { @loop spawn } out(0.01) }\n", "f", 1, false, true},
};
const FLOOD kIdle{"Idle", "", "tone", 0, false};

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
        if (flood.inDebt)
            PutInDebt(engine);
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
    ASSERT_EQ(h.engine.scriptStarts.Count(), kSpawnQueueSize) << "the flood fills its ring";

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

// Lines of the log that report a `run` line which found no room.
int CountNotQueued(const std::string& log)
{
    int count = 0;
    for (size_t at = log.find("runs waiting to start"); at != std::string::npos;
         at = log.find("runs waiting to start", at + 1))
        ++count;
    return count;
}

struct RunCase
{
    const char* label;
    int runs;
    const FLOOD* during; // null: an idle engine
    int samples;         // played after the compile is pushed
    size_t started;
    int notQueued; // lines the compile log reports
};

class RunLines : public ::testing::TestWithParam<RunCase>
{
};

// A compile's `run` lines all start, in the order of the lines, whatever the
// script's spawns fill and however deep the debt; lines past the room they
// have are reported in the compile log. On an idle engine they start in the
// compile's own drain.
TEST_P(RunLines, AllStartInOrderOrAreReported)
{
    const RunCase& c = GetParam();
    CFlood h(c.during != nullptr ? *c.during : kIdle);
    std::string script = "one = { @loop out(0) }\n";
    for (int i = 0; i < c.runs; ++i)
        script += "run(one)\n";
    const int32_t id = h.engine.PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0);
    ASSERT_NE(id, 0);
    h.Play(c.samples);

    std::vector<int32_t> started;
    for (const CVoice* voice : h.engine.voices)
        if (voice->rootBox == h.Box("one"))
            started.push_back(voice->context.voiceId);
    EXPECT_EQ(started.size(), c.started);
    for (size_t i = 1; i < started.size(); ++i)
        EXPECT_TRUE(IsEarlierCommandId(started[i - 1], started[i]));

    std::string log;
    ENGINE_MESSAGE message;
    while (h.engine.PopMessage(message))
        if (message.kind == MSG_REPLY && message.replyId == id)
            log = message.text;
    EXPECT_TRUE(CEngineHarness::Succeeded(log)) << log;
    EXPECT_EQ(CountNotQueued(log), c.notQueued) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RunLines,
    ::testing::Values(
        RunCase{"SixtyThreeOnAnIdleEngine", 63, nullptr, 1, 63, 0},
        RunCase{"SixtyThreeAfterASpawnLoop", 63, &kFloods[0], kBlock, 63, 0},
        RunCase{"SixtyThreeAfterASpawnLoopInDebt", 63, &kFloods[3], kBlock, 63, 0},
        RunCase{"AllTheRoomInDebt", kRunQueueSize, &kFloods[3], kBlock, kRunQueueSize, 0},
        RunCase{"BeyondTheRoomIsReported", kRunQueueSize + 5, nullptr, kBlock, kRunQueueSize, 5}),
    [](const ::testing::TestParamInfo<RunCase>& param) { return std::string(param.param.label); });

class HostCommandInDebt : public ::testing::TestWithParam<const HOST_COMMAND*>
{
};

// A debt (a kill of many records, voices over real time) holds back starts
// until the voices pay it back, but never the host's other commands: with
// all of them held, its ring filled and refused the next stop.
TEST_P(HostCommandInDebt, GetsThroughInItsFirstSample)
{
    CFlood h(kIdle);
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

class HostCommandBehindRuns : public ::testing::TestWithParam<const HOST_COMMAND*>
{
};

// `run` starts queued behind a full share of spawns while the engine is deep
// in a debt that its voices never pay back: a host command pushed after them
// takes them along in push order, and gets through within a block.
TEST_P(HostCommandBehindRuns, GetsThroughWithinABlockInPushOrder)
{
    CFlood h(kFloods[3]);
    ASSERT_EQ(h.engine.scriptStarts.Count(), kSpawnQueueSize) << "the flood fills its share";
    for (int i = 0; i < kQueuedRuns; ++i)
        ASSERT_NE(h.engine.PushScriptStart(CMD_START_VOICE, "tone"), 0);
    int32_t id = 0;
    const std::function<bool()> done = GetParam()->push(h, &id);
    ASSERT_NE(id, 0);
    EXPECT_LE(h.SamplesUntil(done, kBlock), kBlock);
    EXPECT_EQ(h.engine.scriptStarts.Runs(), 0) << "the runs queued before it went first";
}

INSTANTIATE_TEST_SUITE_P(Commands, HostCommandBehindRuns,
                         ::testing::Values(&kHostCommands[0], &kHostCommands[1], &kHostCommands[2],
                                           &kHostCommands[3], &kHostCommands[4]),
                         [](const ::testing::TestParamInfo<const HOST_COMMAND*>& param)
                         { return std::string(param.param->label); });

// The host's note waits for the voices to pay the debt back, as a stream of
// costly notes must, yet never past its block.
TEST(StartInDebt, TheHostsNoteWaitsButNotPastItsBlock)
{
    const FLOOD idleInDebt{"IdleInDebt", "", "tone", 0, false, true};
    CFlood h(idleInDebt);
    const int32_t id = h.engine.PushCommand(CMD_START_VOICE, "tone", 0, 64, 100);
    ASSERT_NE(id, 0);
    const int samples = h.SamplesUntil([&h, id] { return h.HasVoice(id); }, kBlock);
    EXPECT_GT(samples, kBlock / 2);
    EXPECT_LE(samples, kBlock);
}

// The script's own spawns, with nothing else queued, wait until the voices
// have paid the debt back.
TEST(StartInDebt, ASpawnWaitsUntilTheVoicesHavePaidTheDebtBack)
{
    CFlood h(kIdle);
    PutInDebt(h.engine);
    const int32_t id = h.engine.PushScriptStart(CMD_SPAWN_VOICE, "tone");
    ASSERT_NE(id, 0);
    const int64_t refill = h.engine.GetSampleRealTime() * kRealTimePercent / 100;
    const int samplesInDebt = static_cast<int>((kWorkCredit - kWorkPerEngine) / refill);
    EXPECT_GT(h.SamplesUntil([&h, id] { return h.HasVoice(id); }, samplesInDebt / 2),
              samplesInDebt / 2);
    EXPECT_LE(h.SamplesUntil([&h, id] { return h.HasVoice(id); }, samplesInDebt), samplesInDebt);
}
