#include <gtest/gtest.h>

#include <string>

#include "Engine.h"
#include "model/Box.h"
#include "runtime/GroupRegistry.h"
#include "runtime/Voice.h"
#include "support/EngineHarness.h"

namespace
{
class EngineTest : public EngineHarnessTest
{
protected:
    // Compiles with the compile log kept off the console.
    void Compile(const std::string& script)
    {
        Quietly([&] { EngineHarnessTest::Compile(script); });
    }

    // Queues a voice start for the next sample.
    int32_t Start(const char* box) { return engine.PushCommand(CMD_START_VOICE, box, 0, 60, 127); }

    float Render(bool* sounded = nullptr)
    {
        float out = -1.0f;
        bool any = false;
        Quietly([&] { any = engine.RenderSample(out); });
        if (sounded != nullptr)
            *sounded = any;
        return out;
    }

    std::vector<int32_t> VoiceIds() const
    {
        std::vector<int32_t> ids;
        for (const CVoice* voice : engine.voices)
            ids.push_back(voice->context.voiceId);
        return ids;
    }
};
} // namespace

TEST_F(EngineTest, VoicesAreSummedAndDividedByTen)
{
    bool sounded = true;
    EXPECT_EQ(Render(&sounded), 0.0f);
    EXPECT_FALSE(sounded);

    Compile("one = { @loop out(1) }\nhalf = { @loop out(0.5) }");
    Start("one");
    EXPECT_FLOAT_EQ(Render(&sounded), 0.1f);
    EXPECT_TRUE(sounded);
    Start("half");
    EXPECT_FLOAT_EQ(Render(), 0.15f);
    EXPECT_EQ(engine.sampleCounter.load(), 3);
}

// Each voice is finite, but two near the top of the float range sum to
// infinity: that sample is left out like an infinite voice sample is.
TEST_F(EngineTest, TheMixStaysFiniteWhenVoicesSumPastTheFloatRange)
{
    const std::string huge = "3" + std::string(38, '0');
    Compile("up = { out(" + huge + ") out(" + huge + ") }\ndown = { out(-" + huge + ") out(-" +
            huge + ") }\nsmall = { @loop out(1) }");
    Start("small");
    for (const char* box : {"up", "down"})
    {
        SCOPED_TRACE(box);
        Start(box);
        Start(box);
        EXPECT_EQ(Render(), 0.0f);
        EXPECT_EQ(Render(), 0.0f);
        EXPECT_FLOAT_EQ(Render(), 0.1f) << "the rest plays on once they end";
        EXPECT_EQ(engine.voices.size(), 1u);
    }
}

TEST_F(EngineTest, EndedAndKilledVoicesLeaveTheListInOrder)
{
    Compile("one = { @loop out(1) }\nthree = { out(1) out(1) out(1) }");
    const int32_t a = Start("one");
    Start("three");
    const int32_t c = Start("one");
    const int32_t d = Start("one");
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(Render(), 0.4f);
    // The short voice ends in this walk; its sample is not used.
    EXPECT_FLOAT_EQ(Render(), 0.3f);
    EXPECT_EQ(VoiceIds(), (std::vector<int32_t>{a, c, d}));

    engine.PushCommand(CMD_KILL_VOICE, "", c, 0, 0);
    engine.PushCommand(CMD_RELEASE_VOICE, "", 12345, 0, 0); // no such voice
    EXPECT_FLOAT_EQ(Render(), 0.2f);
    EXPECT_EQ(VoiceIds(), (std::vector<int32_t>{a, d}));

    engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    EXPECT_EQ(Render(), 0.0f);
    EXPECT_TRUE(engine.voices.empty());
}

// Commands that an execution pushes run in the same drain, before the sample.
TEST_F(EngineTest, RunCommandsOfACompileSoundInTheSameSample)
{
    engine.PushCommand(CMD_COMPILE, "one = { @loop out(1) }\nrun(one)\nrun(one)", 0, 0, 0);
    EXPECT_FLOAT_EQ(Render(), 0.2f);
    EXPECT_EQ(engine.voices.size(), 2u);
}

TEST_F(EngineTest, QueuedParametersGoToTheNextStartOnly)
{
    Compile("p:%a = { @loop out(%a) }");
    engine.PushCommand(CMD_PUSH_PARAMETER, "3", 0, 0, 0);
    Start("nosuch"); // discards them all the same
    engine.PushCommand(CMD_PUSH_PARAMETER, "2", 0, 0, 0);
    Start("p");
    Start("p");
    EXPECT_FLOAT_EQ(Render(), 0.2f);
    EXPECT_TRUE(engine.pendingParameters.empty());
}

// The processor queues compile, reset and kill-all in one block: the reset
// undoes the compile and empties both rings, so nothing behind it runs and
// nothing of the compile reaches the reader.
TEST_F(EngineTest, ResetBehindACompileDiscardsItsMessagesAndLaterCommands)
{
    engine.PushCommand(CMD_COMPILE, "one = { @loop out(1) }\nrun(one)\nmidikey(60, 60, one)", 0, 0,
                       0);
    engine.PushCommand(CMD_RESET, "", 0, 0, 0);
    engine.PushCommand(CMD_PUSH_PARAMETER, "7", 0, 0, 0);
    engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    EXPECT_EQ(Render(), 0.0f);

    EXPECT_TRUE(engine.boxes.empty());
    EXPECT_TRUE(engine.voices.empty());
    EXPECT_EQ(engine.GetBoxForNote(60), "");
    EXPECT_EQ(engine.messages.Count(), 0);
    EXPECT_EQ(engine.commands.Count(), 0);
    EXPECT_TRUE(engine.pendingParameters.empty());
    EXPECT_NE(engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0), 0);
}

TEST_F(EngineTest, ResetForgetsTheScriptButKeepsGlobalsRateAndParameters)
{
    Compile("samplerate(22050)\nbpm(90)\nglobal(%g, 5)\nccvar(1, M)\n"
            "lead* maxinst(2) = { @loop out(1) }\nold = { @loop out(1) }\n"
            "midikey(60, 61, lead)\npckey(q, lead)");
    Start("old");
    Render();
    Compile("old = { out(1) }"); // waits for the playing definition
    ASSERT_EQ(engine.pendingBoxes.size(), 1u);
    engine.PushCommand(CMD_PUSH_PARAMETER, "3", 0, 0, 0);
    Render();
    CVoiceDescription* voiceDescription = engine.voiceDescription;

    EXPECT_EQ(Quietly([this] { engine.Reset(); }), "Engine reset\n");

    EXPECT_TRUE(engine.voices.empty());
    EXPECT_TRUE(engine.boxes.empty());
    EXPECT_TRUE(engine.pendingBoxes.empty());
    EXPECT_TRUE(engine.anonymousBoxes.empty());
    EXPECT_TRUE(engine.noteBindings.empty());
    EXPECT_TRUE(engine.keyBindings.empty());
    EXPECT_TRUE(engine.controllerBindings.empty());
    EXPECT_TRUE(engine.groups->groupIds.empty());
    EXPECT_FALSE(engine.anyBoxShownInPanel);
    EXPECT_EQ(engine.sampleCounter.load(), 0);
    EXPECT_EQ(engine.beatsPerMinute, 120.0f);

    EXPECT_EQ(engine.sampleRate, 22050);
    EXPECT_EQ(engine.FindSlot('g')->Get(), 5.0f);
    EXPECT_NE(engine.FindSlot('M'), nullptr);
    EXPECT_EQ(engine.pendingParameters, std::vector<float>{3.0f});
    EXPECT_EQ(engine.voiceDescription, voiceDescription);
}

// A render that reaches the nesting limit silences the engine, leaving the
// voices after it untouched, until a compile; that compile's own sample
// renders normally.
TEST_F(EngineTest, DepthLimitSilencesUntilTheNextCompile)
{
    Compile("one = { @loop out(1) }\ndeep = { @loop deep }");
    Start("one");
    const int32_t deep = Start("deep");
    Start("one");

    EXPECT_FLOAT_EQ(Render(), 0.1f) << "the voice after the deep one is not rendered";
    EXPECT_TRUE(engine.depthExceeded);
    const int64_t counter = engine.sampleCounter.load();
    const size_t voices = engine.voices.size();
    bool sounded = true;
    EXPECT_EQ(Render(&sounded), 0.0f);
    EXPECT_FALSE(sounded);
    EXPECT_EQ(engine.sampleCounter.load(), counter);
    EXPECT_EQ(engine.voices.size(), voices);

    engine.PushCommand(CMD_KILL_VOICE, "", deep, 0, 0);
    engine.PushCommand(CMD_COMPILE, "", 0, 0, 0);
    EXPECT_FLOAT_EQ(Render(), 0.2f);
    EXPECT_FALSE(engine.depthExceeded);
    EXPECT_EQ(engine.sampleCounter.load(), counter + 1);
}
