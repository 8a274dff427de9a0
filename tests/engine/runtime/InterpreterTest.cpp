/*
 * These tests cover the sequence interpreter through CEngineHarness. The play cases render a
 * script and compare the voice's samples with item levels divided by ten. One sample later, the
 * voice and b's instances must be gone. Other tests check that each sample item reaches its
 * oscillator and that oscillator state is shared down calls unless a box is own. They also cover
 * noise5 register seeding, release handling, print and unknown items, spawn, the call-depth limit,
 * the per-voice work bound, and how non-finite samples are kept out of the mix.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "InstanceIds.h"
#include "model/Box.h"
#include "support/EngineHarness.h"
#include "support/RepeatText.h"
#include "model/Sequence.h"
#include "model/SequenceInstance.h"
#include "runtime/Oscillators.h"

namespace
{
// A script whose box `b` plays `expected` and then ends.
struct PLAY_CASE
{
    const char* name;
    std::string script;
    std::string start;
    // Written as item levels; ExpectPlaysAndEnds divides them by ten.
    std::vector<float> expected; // voice samples
};

// Renders exactly as many samples as expected, then one more that must be silent and must find the
// voice gone. The instance check always looks at box b, which every case names as its root.
void ExpectPlaysAndEnds(const PLAY_CASE& c)
{
    SCOPED_TRACE(c.name);
    CEngineHarness h(c.script);
    const int32_t voice = h.Start(c.start);
    std::vector<float> expected;
    for (float sample : c.expected)
        expected.push_back(sample / 10.0f);
    EXPECT_EQ(h.Render(static_cast<int>(expected.size())), expected);
    EXPECT_EQ(h.Render(1), Mixed({0.0f})) << "ends in the call that reaches its end";
    EXPECT_FALSE(h.HasVoice(voice));
    EXPECT_TRUE(h.Box("b")->instances.empty());
}
} // namespace

TEST(Interpreter, GainFadesAndVolume)
{
    // fadein(10) adds 1/10 in single precision: ten steps overshoot 1, and
    // the next gain step sets the target.
    std::vector<float> tenth;
    // The gain is summed in float, as the engine's fade does, so the expected values carry the
    // same rounding.
    float gain = 0.0f;
    for (int i = 0; i < 10; ++i)
        tenth.push_back(gain += 1.0f / 10.0f);
    ASSERT_GT(tenth.back(), 1.0f);
    // The eleventh `9` is played at exactly 1.0, the target.
    tenth.push_back(1.0f);
    // From a gain of 0.5, fadeout(3) still steps by a quarter: 0.5 - 0.25 = 0.25, then 0. The fade
    // reaches 0 on the second sample instead of scaling its step to the starting gain.
    const float fadeStep = -1.0f / 4.0f;
    const std::vector<PLAY_CASE> cases = {
        {"fadeout(3) from 1",
         "b = { fadeout(3) `999999` }",
         "b",
         {0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f}},
        {"fadein(4) from 0",
         "b = { vol(0) fadein(4) `99999` }",
         "b",
         {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
        {"fadein(10) overshoots once", "b = { vol(0) fadein(10) " + Repeat("`9`", 11) + " }", "b",
         tenth},
        {"the step does not depend on the gain",
         "b = { vol(0.5) fadeout(3) `999` }",
         "b",
         {0.5f + fadeStep, 0.5f + fadeStep + fadeStep, 0.0f}},
        {"vol stops a fade",
         "b = { fadeout(3) `99` vol(0.5) `99` }",
         "b",
         {0.75f, 0.5f, 0.5f, 0.5f}},
        {"a fade-in over 0 samples jumps", "b = { vol(0) fadein(0) `99` }", "b", {1.0f, 1.0f}},
        {"a fade-out over -1 samples jumps", "b = { fadeout(-1) `99` }", "b", {0.0f, 0.0f}},
        {"fadein from full gain stays", "b = { fadein(2) `999` }", "b", {1.0f, 1.0f, 1.0f}},
        {"the caller's gain scales a call",
         "i = { fadeout(1) `999` }\nb = { vol(0.5) i }",
         "b",
         {0.25f, 0.0f, 0.0f}},
        {"levels",
         "b = { `123456789` }",
         "b",
         {-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
    };
    for (const PLAY_CASE& c : cases)
        ExpectPlaysAndEnds(c);
}

TEST(Interpreter, DurationsLoopsAndConditions)
{
    // Under dur(100), ten `9` samples are followed by 90 samples of silence.
    std::vector<float> tenThenPadding(100, 0.0f);
    std::fill(tenThenPadding.begin(), tenThenPadding.begin() + 10, 1.0f);
    // Start texts such as "b:3" pass 3 as the box's parameter. In the -inf case, 1e20 * 1e20
    // overflows float, so %d becomes -inf and the inner dur plays `99` as if it had no duration.
    // The loop of assignments alone ends because it passes the 256-item bound that the next two
    // cases test.
    const std::vector<PLAY_CASE> cases = {
        {"dur pads with silence", "b = dur(100) { `9999999999` }", "b", tenThenPadding},
        {"dur cuts a loop", "b = dur(5) { @loop `9` }", "b", {1, 1, 1, 1, 1}},
        {"no dur, no loop", "b = { `99` }", "b", {1, 1}},
        {"an empty sequence ends at once", "b = { }", "b", {}},
        {"an empty sequence with dur is silence", "b = dur(3) { }", "b", {0, 0, 0}},
        // Any duration below 0 is none, down to -inf, whose count is INT64_MIN.
        {"a duration far below 0 is none",
         "b = dur(-1" + Repeat("0", 30) + ") { `99` }",
         "b",
         {1, 1}},
        {"a duration of -inf is none",
         "b = { %d = 0 - 1" + Repeat("0", 20) + " * 1" + Repeat("0", 20) +
             " dur(%d) { `99` } `1` }",
         "b",
         {1, 1, -1}},
        // Durations are evaluated before the parameters are popped.
        {"dur of an own parameter reads 0", "b:%d = dur(%d) { `9` }", "b:5", {}},
        {"if(0) ends before the first sample", "b = if(0) { `9` }", "b", {}},
        {"while ends the loop at its loop point",
         "b:%k = while(%k) { @loop `9` %k = %k - 1 }",
         "b:3",
         {1, 1, 1}},
        {"a loop without samples gives up", "b = { @loop %a = 1 }", "b", {}},
        {"255 non-sample items are allowed", "b = { " + Repeat("%a = 1 ", 255) + "`9` }", "b", {1}},
        {"the 256th non-sample item ends the call",
         "b = { " + Repeat("%a = 1 ", 256) + "`9` }",
         "b",
         {}},
        {"consecutive calls join without a gap",
         "i = { `9` }\nj = { `1` }\nb = { i j }",
         "b",
         {1, -1}},
        {"a box without sequences is skipped", "e =\nb = { e `9` }", "b", {1}},
        // The second instance may reuse the first one's record.
        {"every call starts a fresh instance", "i = { `9` vol(0.5) }\nb = { i i }", "b", {1, 1}},
    };
    for (const PLAY_CASE& c : cases)
        ExpectPlaysAndEnds(c);
}

// The boxes panel sends its parameter texts as they are typed.
TEST(Interpreter, APanelParameterOfMinusInfinityIsNoDuration)
{
    // The looping l plays -1.0 throughout and sets off b in the mix. Its voice must survive b's
    // end.
    CEngineHarness h("b:%d = { dur(%d) { `99` } }\nl = { @loop `1` }");
    const int32_t other = h.Start("l");
    // The parameter text is queued before the start of b, which takes it as %d.
    h.engine.PushCommand(CMD_PUSH_PARAMETER, "-inf", 0, 0, 0);
    const int32_t voice = h.Start("b");
    // b's 1.0 cancels l's -1.0 for two samples; on the third, only l is heard.
    EXPECT_EQ(h.Render(3), Mixed({1.0f - 1.0f, 1.0f - 1.0f, -1.0f}));
    EXPECT_FALSE(h.HasVoice(voice)) << "ends like a sequence without a duration";
    EXPECT_TRUE(h.HasVoice(other));
}

// Every sample kind reaches its own oscillator: the voice plays what the
// oscillator called directly gives from the same register and random seed.
TEST(Interpreter, EachSampleItemPlaysItsOwnOscillator)
{
    using REFERENCE = float (*)(OSCILLATOR_STATE&);
    const struct
    {
        const char* item;
        REFERENCE reference;
    } cases[] = {
        {"sqr(6)", [](OSCILLATOR_STATE& s) { return RenderSquare(s, 6); }},
        {"saw(6)", [](OSCILLATOR_STATE& s) { return RenderSaw(s, 6); }},
        {"`7`", [](OSCILLATOR_STATE&) { return 0.5f; }},
        {"out(0.25)", [](OSCILLATOR_STATE&) { return 0.25f; }},
        {"?", [](OSCILLATOR_STATE&) { return RenderWhiteNoise(); }},
        {"noise5(6)", [](OSCILLATOR_STATE& s) { return RenderNoise5(s, 6); }},
        {"noise17e(6)", [](OSCILLATOR_STATE& s) { return RenderNoise17e(s, 6); }},
    };
    constexpr int kSamples = 24;
    constexpr unsigned kSeed = 7;
    constexpr uint8_t kRegister = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        // The reference run repeats the voice's conditions: the same lfsr register, set by
        // SetLastNoise5Value before the start, and the same rand seed for `?`.
        CEngineHarness h(std::string("b = { @loop ") + c.item + " }");
        SetLastNoise5Value(kRegister);
        h.Start("b");
        // The seed is set after Start and right before rendering, so that the voice and the
        // reference draw the same rand values.
        std::srand(kSeed);
        const std::vector<float> played = h.Render(kSamples);

        OSCILLATOR_STATE state;
        state.lfsr = kRegister;
        std::srand(kSeed);
        std::vector<float> expected;
        for (int i = 0; i < kSamples; ++i)
            expected.push_back(c.reference(state) / 10.0f);
        EXPECT_EQ(played, expected);
    }
}

TEST(Interpreter, OscillatorStateIsSharedDownTheCallsUnlessOwn)
{
    // sqr(4) steps through 1, 1, -1, -1. Where a sequence continues the caller's state, the
    // sequence of values picks up where the caller stopped; where it is own, it starts again at 1.
    const std::string sqr4 = "sqr(4) ";
    const std::vector<PLAY_CASE> cases = {
        {"shared through a call",
         "i = { " + Repeat(sqr4, 2) + "}\nb = { " + Repeat(sqr4, 3) + "i }",
         "b",
         {1, 1, -1, -1, 1}},
        {"own starts a fresh state",
         "i = { own " + Repeat(sqr4, 2) + "}\nb = { " + Repeat(sqr4, 3) + "i }",
         "b",
         {1, 1, -1, 1, 1}},
        {"own reaches what the owner calls",
         "l = { " + Repeat(sqr4, 2) + "}\nm = { own " + Repeat(sqr4, 2) + "l }\nb = { " +
             Repeat(sqr4, 3) + "m }",
         "b",
         {1, 1, -1, 1, 1, -1, -1}},
        {"sequences of the root box have their own states",
         "b = { " + Repeat(sqr4, 4) + "} { " + Repeat(sqr4, 4) + "}",
         "b",
         {2, 2, -2, -2}},
    };
    for (const PLAY_CASE& c : cases)
        ExpectPlaysAndEnds(c);
}

TEST(Interpreter, NewSequenceInstancesSeedTheirRegisterFromTheLastNoise5Value)
{
    CEngineHarness h("n = { noise5(4) noise5(4) }\nb = { @loop `5` }");
    h.Start("n");
    h.Render(1);
    // After the first sample, the last noise5 value is that of n's first noise5 item.
    const uint8_t last = GetLastNoise5Value();
    h.Start("b");
    // The new instance of b takes this value as the starting register of its first sequence.
    const BOX_INSTANCE_DATA& instance = h.Box("b")->instances.begin()->second;
    EXPECT_EQ(instance.firstSequenceRecord->oscillator.lfsr, last);
}

TEST(Interpreter, ReleaseLeavesTheLoopAndPlaysTheReleasePart)
{
    struct CASE
    {
        const char* name;
        std::string script;
        std::vector<float> beforeRelease;
        std::vector<float> afterRelease; // then the voice ends
    };
    // In the "passed up" case, the release leaves i's loop and plays i's `9`, then b goes on with
    // `3`. In the case with no loop, `999` simply plays on.
    const std::vector<CASE> cases = {
        {"own loop", "b = { @loop `7` @release `91` }", {0.5f, 0.5f, 0.5f}, {1.0f, -1.0f}},
        {"passed up to the calling box",
         "i = { @loop `7` @release `9` }\nb = { i `3` }",
         {0.5f, 0.5f},
         {1.0f, -0.5f}},
        {"a release before any loop is seen at once",
         "i = { @loop `7` @release `3` }\nb = { i }",
         {},
         {0.5f, -0.5f}},
        {"no loop: nothing changes", "b = { `999` }", {1.0f}, {1.0f, 1.0f}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEngineHarness h(c.script);
        const int32_t voice = h.Start("b");
        std::vector<float> before;
        for (float sample : c.beforeRelease)
            before.push_back(sample / 10.0f);
        EXPECT_EQ(h.Render(static_cast<int>(before.size())), before);
        h.Command(CMD_RELEASE_VOICE, voice);
        // The second release of the same voice must not change what follows.
        h.Command(CMD_RELEASE_VOICE, voice); // a second note-off changes nothing
        std::vector<float> after;
        for (float sample : c.afterRelease)
            after.push_back(sample / 10.0f);
        EXPECT_EQ(h.Render(static_cast<int>(after.size())), after);
        // The voice ends in the sample after its last item.
        h.Render(1);
        EXPECT_FALSE(h.HasVoice(voice));
    }
}

TEST(Interpreter, ALoopingBoxOverALoopingInnerBoxKeepsLoopingAfterRelease)
{
    // The outer box claims the release first; its loop waits in the call of
    // an inner box that never hears of the release.
    CEngineHarness h("i = { @loop `7` @release `9` }\nb = { @loop i @release `3` }");
    const int32_t voice = h.Start("b");
    h.Render(2);
    h.Command(CMD_RELEASE_VOICE, voice);
    // The inner loop of `7` keeps playing at 0.5 for all 1000 samples, and the voice does not end.
    EXPECT_EQ(h.Render(1000), Repeated(0.5f, 1000));
    EXPECT_TRUE(h.HasVoice(voice));
}

TEST(Interpreter, PrintWritesTheValueAndUnknownItemsWarn)
{
    CEngineHarness h("b = { print(1.5) `9` %a = 2 `9` }");
    // A type the compiler never produces.
    h.Box("b")->sequences.begin()->second->items[2].type = 7;
    h.Start("b");
    testing::internal::CaptureStdout();
    h.Render(3);
    // print writes its value with six decimals, then the unknown item prints its warning.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1.500000\nWarning: SEQUENCE_ITEM type 7 not implemented\n");
}

TEST(Interpreter, SpawnQueuesAStartThatNamesNoBox)
{
    CEngineHarness h("b = { spawn `99` }");
    h.Start("b");
    h.Render(1);
    // Checked before At so that an empty queue is never read.
    ASSERT_EQ(h.engine.scriptStarts.Count(), 1);
    const int slot = h.engine.scriptStarts.ReadIndex();
    EXPECT_EQ(h.engine.scriptStarts.At(slot).type, CMD_SPAWN_VOICE);
    // The queued start names "[spawn]", which on the next render fails the box-name parse and
    // starts no voice.
    EXPECT_STREQ(h.engine.scriptStarts.At(slot).name, "[spawn]");

    testing::internal::CaptureStdout();
    h.Render(1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("A box name expected after '['\n"), std::string::npos) << printed;
    EXPECT_EQ(h.engine.voices.size(), 1u);
}

TEST(Interpreter, DepthLimitSilencesTheEngineUntilCompileOrReset)
{
    for (const int clearing : {CMD_COMPILE, CMD_RESET})
    {
        SCOPED_TRACE(clearing == CMD_COMPILE ? "compile" : "reset");
        // Box r calls itself without end, and s loops at full level.
        CEngineHarness h("s = { @loop `9` }\nr = { r }");
        const int32_t steady = h.Start("s");
        h.Start("r");
        testing::internal::CaptureStdout();
        // s sounds before r reaches the limit in the same sample.
        EXPECT_EQ(h.Render(1), Mixed({1.0f}));
        // The counter is read once the limit is hit, so the check below shows that no sample is
        // counted while the engine is silenced.
        const int64_t counter = h.engine.sampleCounter.load();
        EXPECT_EQ(h.Render(3), Repeated(0.0f, 3));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: Max depth reached\n");
        EXPECT_EQ(h.engine.sampleCounter.load(), counter);
        // The steady voice is kept and sounds again once a compile clears the state.
        EXPECT_TRUE(h.HasVoice(steady));

        if (clearing == CMD_COMPILE)
        {
            h.CompileOk("x = { }");
            EXPECT_EQ(h.Render(2), Repeated(1.0f, 2)); // s plays on
        }
        else
        {
            h.Command(CMD_RESET);
            EXPECT_FALSE(h.engine.depthExceeded);
        }
    }
}

TEST(Interpreter, InstancesRefusedUnderTheDepthMarkAreEnded)
{
    // The second call of every level starts a child after the mark is set.
    CEngineHarness h("r = { r r }");
    const int32_t voice = h.Start("r");
    testing::internal::CaptureStdout();
    h.Render(1);
    // Only clears the captured warning.
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(h.HasVoice(voice));
    // Every instance refused past the mark is ended, so neither the box nor any of its sequences
    // keeps one.
    EXPECT_TRUE(h.Box("r")->instances.empty());
    for (const auto& sequence : h.Box("r")->sequences)
        EXPECT_TRUE(sequence.second->instances.empty());
}

TEST(Interpreter, OneVoiceRunsBoundedWorkPerSample)
{
    // Each level loops over calls of a level below that ends at once: the
    // per-call bound of 256 multiplies to 256^3 items in one sample.
    const std::string script = "global(%g, 0)\n"
                               "c = { " +
                               Repeat("%g = %g + 1 ", 255) +
                               "}\n"
                               "b = { @loop c }\n"
                               "a = { @loop b }\n";
    // Each call of c makes 255 assignments, just under the per-call bound. Counting them in %g
    // shows work adding up across the levels.
    CEngineHarness h(script);
    const int32_t voice = h.Start("a");
    testing::internal::CaptureStdout();
    h.Render(1);
    const std::string printed = testing::internal::GetCapturedStdout();
    // More than 256 items shows the work crossed calls. At most kWorkPerVoice shows the voice was
    // stopped at its budget.
    const float items = h.engine.FindSlot('g')->Get();
    EXPECT_GT(items, 256.0f);
    EXPECT_LE(items, static_cast<float>(kWorkPerVoice));
    EXPECT_NE(printed.find("too much work in one sample"), std::string::npos) << printed;
    EXPECT_FALSE(h.HasVoice(voice)) << "stopped when its budget runs out";
}

TEST(Interpreter, NoInfiniteSampleReachesTheMix)
{
    // 99999 to the ninth power is about 1e45, which overflows float to infinity. Both the out(%x)
    // sample and `9` at vol(%x) must reach the mix as 0.
    CEngineHarness h("b = { %x = 99999 * 99999 * 99999 * 99999 * 99999 * 99999 * 99999 * 99999 "
                     "* 99999 out(%x) vol(%x) `9` }");
    h.Start("b");
    EXPECT_EQ(h.Render(2), Repeated(0.0f, 2));
}
