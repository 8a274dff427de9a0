#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/GroupRegistry.h"
#include "support/EngineHarness.h"

TEST(Redefinition, WaitsForTheLastInstanceThenServesTheNameAndEveryCall)
{
    CEngineHarness h("b = { `9999` }\nc = { b }");
    h.Start("b");
    EXPECT_EQ(h.Render(1), Mixed({1.0f}));
    CBox* old = h.Box("b");
    h.CompileOk("b = { `1111` }");
    EXPECT_EQ(h.Box("b"), old);
    EXPECT_EQ(h.engine.pendingBoxes.count("b"), 1u);

    h.Start("b"); // still the old definition
    EXPECT_EQ(h.Render(4), Mixed({2.0f, 2.0f, 2.0f, 1.0f}));
    EXPECT_EQ(h.engine.pendingBoxes.count("b"), 1u);
    h.Render(1); // the last old instance ends here
    EXPECT_TRUE(h.engine.pendingBoxes.empty());
    EXPECT_TRUE(h.engine.voices.empty());

    h.Start("c"); // its call now reaches the new definition
    EXPECT_EQ(h.Render(4), Repeated(-1.0f, 4));
}

TEST(Redefinition, AnIdleBoxIsReplacedDuringTheCompile)
{
    CEngineHarness h("b = { `9` }");
    h.CompileOk("b = { `1` }");
    EXPECT_TRUE(h.engine.pendingBoxes.empty());
    h.Start("b");
    EXPECT_EQ(h.Render(1), Mixed({-1.0f}));
}

TEST(Redefinition, CallsOfABoxReplacedTwiceInOneCompileReachTheLastDefinition)
{
    CEngineHarness h("i = { `9` }\nu = { i }");
    // v is compiled while the second definition is live; u and the new i
    // itself call the first.
    h.Compile("i = { `5` i }\nv = { i }\ni = { `1` }");
    for (const char* caller : {"u", "v"})
    {
        h.Start(caller);
        EXPECT_EQ(h.Render(2), Mixed({-1.0f, 0.0f})) << caller;
    }
}

TEST(Redefinition, ReplacingAnIdleMarkedBoxLeavesAWaitingMarkedOneInCharge)
{
    CEngineHarness h("a* = { }\np = { @loop `9` }");
    h.Start("p");
    // a's replacement leaves no marked box live; the marked p waits, and
    // its mark still decides that only marked boxes are listed.
    h.Compile("a = { }\np* = { @loop `1` }");
    EXPECT_EQ(h.engine.boxList, "[\n]\n");
}

TEST(Redefinition, ACalledBoxIsSwappedBetweenTwoCallsInOneSample)
{
    CEngineHarness h("i = { `99` }\no = { i i }");
    h.Start("o");
    EXPECT_EQ(h.Render(1), Mixed({1.0f}));
    h.CompileOk("i = { `11` }");
    EXPECT_EQ(h.Render(3), Mixed({1.0f, -1.0f, -1.0f}));
}

TEST(Redefinition, KillAllLetsAWaitingRedefinitionIn)
{
    CEngineHarness h("b = { @loop `9` }");
    h.Start("b");
    h.CompileOk("b = { @loop `1` }");
    EXPECT_EQ(h.engine.pendingBoxes.size(), 1u);
    h.Command(CMD_KILL_ALL);
    EXPECT_TRUE(h.engine.pendingBoxes.empty());
    h.Start("b");
    EXPECT_EQ(h.Render(1), Mixed({-1.0f}));
}

TEST(Redefinition, AKillOverTheLimitThatSwapsTheBoxStartsTheNewDefinition)
{
    CEngineHarness h("a maxinst(1, 1) group(g) = { @loop `9` }\n"
                     "b group(g) = { @loop `9` }\n"
                     "x = { a }");
    // Calls are not limited: two instances of a, then one of b, in group g.
    for (const char* start : {"x", "x", "b"})
    {
        h.Start(start);
        h.Render(1);
    }
    h.CompileOk("a maxinst(1, 1) group(g) = { @loop `1` }");
    ASSERT_EQ(h.engine.pendingBoxes.size(), 1u);

    // Killing both callers of a lets its redefinition in (deleting the box
    // being started) before the walk reaches b.
    h.Start("a");
    EXPECT_TRUE(h.engine.pendingBoxes.empty());
    EXPECT_EQ(h.Render(1), Mixed({-1.0f}));
    EXPECT_EQ(h.engine.voices.size(), 1u);
    EXPECT_EQ(h.engine.GetGroups()->GetMembers(h.Box("a")->groupId),
              (std::vector<CBox*>{h.Box("b"), h.Box("a")}));
}

TEST(Redefinition, TheReleaseOwnerNeverMistakesANewBoxForADeletedOne)
{
    // i claims the release and ends at once; it is then replaced twice while
    // o waits, so the box o calls next may sit at the deleted box's address.
    CEngineHarness h("i = { @loop }\nw = dur(20) { }\no = { i w i w }");
    const int32_t voice = h.Start("o");
    h.Render(1);
    h.CompileOk("i = { @loop `7` @release `9` }");
    h.CompileOk("i = { @loop `7` @release `9` }");
    h.Render(20);
    h.Command(CMD_RELEASE_VOICE, voice);
    // Nothing names the new i as release owner: it keeps looping.
    EXPECT_EQ(h.Render(100), Repeated(0.5f, 100));
    EXPECT_TRUE(h.HasVoice(voice));
}
