/*
 * Tests the voice runtime through the engine harness: a voice context's value stack, how start
 * text and queued parameter commands fill a box's parameters, the note and velocity variables, and
 * the release and kill commands. Each engine test compiles a script and starts a voice with the
 * harness, which drains the command at once. It then renders samples and compares them with Mixed,
 * which divides each voice sample by 10.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineHarness.h"
#include "runtime/Voice.h"

TEST(VoiceStack, HoldsTheLast256ValuesPushed)
{
    VOICE_CONTEXT context;
    // Fills the stack to exactly its 256-value depth, so the next push is the first one over it.
    for (int i = 1; i <= 256; ++i)
        context.Push(static_cast<float>(i));
    testing::internal::CaptureStdout();
    // The 257th value is only warned about and dropped. The pops below prove this, since they
    // begin at 256.
    context.Push(257.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Max stack depth reached\n");
    for (int i = 256; i >= 1; --i)
        EXPECT_EQ(context.Pop(), static_cast<float>(i));
    // Popping an empty stack answers 0 rather than failing, and a push afterwards still works.
    EXPECT_EQ(context.Pop(), 0.0f);
    context.Push(5.0f);
    EXPECT_EQ(context.Pop(), 5.0f);
}

TEST(Voice, StartTextArgumentsAndQueuedParametersReachTheLetters)
{
    struct CASE
    {
        std::string start;
        std::vector<std::string> queued;
        float a;
        float b;
    };
    // The a and b of each case are the two rendered samples. For example, "b:5" gives one value
    // for two parameters, so %b gets 5 and %a stays 0.
    const std::vector<CASE> cases = {
        {"b:2:3", {}, 2, 3},     {"b:5", {}, 0, 5},     // fewer values go to the last letters
        {"b", {}, 0, 0},         {"b:abc:7", {}, 0, 7}, // an identifier pushes nothing
        {"b:1:2:3", {}, 2, 3},                          // the earliest stay on the stack
        {"b:1", {"4"}, 1, 4},                           // queued values follow the start text's
        {"b", {"4", "x"}, 4, 0},                        // text that is no number gives 0
        {"b:c4:%z", {}, 183, 0},                        // a note's period; an unset global reads 0
        {"b:7:-3:5", {}, 0, 7},                         // a minus ends the list early
        {"[b:6]", {}, 0, 6},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.start);
        // A fresh harness for each case keeps one case's queued parameters and voices from
        // reaching the next case.
        CEngineHarness h("b:%a:%b = { out(%a) out(%b) }");
        for (const std::string& value : c.queued)
            h.engine.PushCommand(CMD_PUSH_PARAMETER, value.c_str(), 0, 0, 0);
        h.Start(c.start);
        EXPECT_EQ(h.Render(2), Mixed({c.a, c.b}));
    }
}

TEST(Voice, NoteAndVelocityAreTheVoiceVariables)
{
    CEngineHarness h("b = { out(%n) out(%v) }");
    h.Start("b", 60, 127);
    // Velocity 127 reads as 1 and velocity 64 reads as 64/127, so %v is the velocity divided by
    // 127.
    EXPECT_EQ(h.Render(2), Mixed({60.0f, 1.0f}));
    h.Start("b", 64, 64);
    EXPECT_EQ(h.Render(2), Mixed({64.0f, 64.0f / 127.0f}));
}

TEST(Voice, UnknownBoxStartsNothingAndDropsTheQueuedParameters)
{
    CEngineHarness h("b:%a = { out(%a) }");
    h.engine.PushCommand(CMD_PUSH_PARAMETER, "4", 0, 0, 0);
    h.Start("nobox");
    EXPECT_TRUE(h.engine.voices.empty());
    // The "4" queued before the failed start is gone, so %a of this voice reads 0.
    h.Start("b");
    EXPECT_EQ(h.Render(1), Mixed({0.0f}));
}

TEST(Voice, KillEndsTheWholeCallTreeAtOnce)
{
    // Box i loops a blockquote forever and b loops calls of i, so one voice of b holds instances
    // of both boxes.
    CEngineHarness h("i = { @loop `9` }\nb = { @loop i }");
    const int32_t voice = h.Start("b");
    h.Render(1);
    h.Command(CMD_KILL_VOICE, voice);
    EXPECT_TRUE(h.Box("i")->instances.empty());
    EXPECT_TRUE(h.Box("b")->instances.empty());
    h.Command(CMD_RELEASE_VOICE, voice); // only marks the killed voice
    h.Command(CMD_KILL_VOICE, voice);    // not ended twice
    EXPECT_EQ(h.Render(1), Mixed({0.0f}));
    EXPECT_FALSE(h.HasVoice(voice));
}

TEST(Voice, ReleaseAndKillOfUnknownIdsChangeNothing)
{
    CEngineHarness h("b = { @loop `9` }");
    const int32_t voice = h.Start("b");
    h.Command(CMD_RELEASE_VOICE, voice + 1000);
    h.Command(CMD_KILL_VOICE, voice + 1000);
    EXPECT_EQ(h.Render(1), Mixed({1.0f}));
    EXPECT_EQ(h.engine.FindVoice(voice)->context.released, 0);
}

TEST(Voice, ReleaseAllAndKillAll)
{
    CEngineHarness h("b = { @loop `9` @release `5` }");
    const int32_t first = h.Start("b");
    const int32_t second = h.Start("b");
    h.Render(1);
    h.Command(CMD_RELEASE_ALL);
    // A release only marks each voice; the voices stay until the kill below.
    EXPECT_EQ(h.engine.FindVoice(first)->context.released, 1);
    EXPECT_EQ(h.engine.FindVoice(second)->context.released, 1);
    h.Command(CMD_KILL_ALL);
    EXPECT_TRUE(h.engine.voices.empty());
    EXPECT_TRUE(h.Box("b")->instances.empty());
}
