// Kills, swaps and resets too big for one sample leave the rest of their work
// to the next samples. Every command after them must still find it done, and
// what plays meanwhile must hear the engine as if it had been done at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Disposal.h"
#include "support/EngineHarness.h"
#include "support/HostileScripts.h"

namespace
{
// A voice of g grows by 61 records a sample: after 60 it holds some 3,600,
// more than two samples' shares of leftover work end.
const std::string kGrowing = GrowingCallTree("g", 60);
constexpr int kGrowingSamples = 60;

// Renders while leftover work is left; the sample that finishes it runs the
// commands that waited. Answers the samples.
std::vector<float> RenderWhileLeftover(CEngineHarness& h)
{
    std::vector<float> out;
    while (h.engine.HasLeftoverWork() && out.size() < 1000)
    {
        float sample = 0.0f;
        h.engine.RenderSample(sample);
        out.push_back(sample);
    }
    return out;
}

TEST(LeftoverWork, AKillOfAHugeTreeEndsBeforeAnyLaterCommand)
{
    CEngineHarness h(kGrowing + "\nt = { @loop `9` }");
    h.Start("g");
    h.Render(kGrowingSamples);
    ASSERT_GT(h.engine.instanceRecords, 3000);

    h.engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    h.engine.PushCommand(CMD_PRINT_INSTANCES, "", 0, 0, 0);
    h.engine.PushCommand(CMD_START_VOICE, "t", 0, 60, 127);
    EXPECT_EQ(CEngineHarness::Quietly([&h] { h.engine.ProcessCommands(); }), "");
    EXPECT_TRUE(h.engine.voices.empty());
    ASSERT_TRUE(h.engine.HasLeftoverWork());

    std::vector<float> out;
    const std::string printed = CEngineHarness::Quietly([&] { out = RenderWhileLeftover(h); });
    ASSERT_FALSE(h.engine.HasLeftoverWork());
    ASSERT_GE(out.size(), 2u);
    // The killed voice never sounds again; the start waited for the kill.
    EXPECT_EQ(std::vector<float>(out.begin(), out.end() - 1), Repeated(0.0f, int(out.size()) - 1));
    EXPECT_EQ(out.back(), Mixed({1.0f}).front());
    EXPECT_EQ(printed, "*** ALL INSTANCES ***\nEnd of list\n\n");
    EXPECT_EQ(h.engine.instanceRecords, 2);
    EXPECT_EQ(CountRecords(h.engine), 2u);
}

TEST(LeftoverWork, AStartBehindTheKillPlaysTheRedefinitionItLetIn)
{
    CEngineHarness h(kGrowing);
    h.Start("g");
    h.Render(kGrowingSamples);
    h.CompileOk("leaf = { @loop `1` }");
    ASSERT_EQ(h.engine.pendingBoxes.count("leaf"), 1u);

    h.engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    h.engine.PushCommand(CMD_START_VOICE, "leaf", 0, 60, 127);
    h.engine.ProcessCommands();
    ASSERT_TRUE(h.engine.HasLeftoverWork());
    const std::vector<float> out = RenderWhileLeftover(h);
    EXPECT_TRUE(h.engine.pendingBoxes.empty());
    EXPECT_EQ(out.back(), Mixed({-1.0f}).front());
    EXPECT_EQ(h.engine.voices.size(), 1u);
}

// A start into a full group kills the old voice; when its tree outlasts the
// sample, the start waits for it, and starts the redefinition the kill let
// in.
TEST(LeftoverWork, AStartWhoseKillOverTheLimitOutlastsTheSampleStartsOnceTheTreeHasEnded)
{
    const std::string script = GrowingCallTree("g maxinst(1, 1)", 60);
    CEngineHarness h(script);
    const int32_t first = h.Start("g");
    h.Render(kGrowingSamples);
    CBox* old = h.Box("g");
    h.CompileOk(script);
    ASSERT_EQ(h.engine.pendingBoxes.count("g"), 1u);
    CBox* redefinition = h.engine.pendingBoxes.at("g");

    const int32_t second = h.Start("g");
    EXPECT_FALSE(h.HasVoice(second));
    ASSERT_TRUE(h.engine.HasLeftoverWork());
    RenderWhileLeftover(h);

    EXPECT_FALSE(h.HasVoice(first));
    ASSERT_TRUE(h.HasVoice(second));
    EXPECT_EQ(h.engine.FindVoice(second)->rootBox, redefinition);
    EXPECT_NE(redefinition, old);
    EXPECT_EQ(h.Box("g"), redefinition);
}

// When b's last instance ends, thousands of sequences of w still call the old
// b; the calls that start before they are relinked must start the new one.
TEST(LeftoverWork, CallsThatStartWhileASwapIsRelinkedPlayTheNewDefinition)
{
    constexpr int kCallers = 20;
    std::string script = "b = { @loop { `9` } }\nw = " + Repeat("{ b } ", 3000) + "\n";
    for (int i = 0; i < kCallers; ++i)
        script += "k" + std::to_string(i) + " = { `5` b }\n";
    CEngineHarness h(script);
    const int32_t played = h.Start("b");
    h.CompileOk("b = { @loop { `1` } }");
    CBox* old = h.Box("b");
    CBox* redefinition = h.engine.pendingBoxes.at("b");
    ASSERT_EQ(h.engine.anonymousBoxes.size(), 2u);
    for (int i = 0; i < kCallers; ++i)
        h.Start("k" + std::to_string(i));
    EXPECT_EQ(h.Render(1), Mixed({1.0f}));

    // Just enough of this sample's share to end the records of b's voice:
    // its swap finds none left to relink with.
    h.engine.leftoverWorkLeft = h.engine.FindVoice(played)->context.records * kPriceRecordEnd;
    h.Command(CMD_KILL_VOICE, played);
    EXPECT_EQ(h.Box("b"), redefinition);
    ASSERT_TRUE(h.engine.HasLeftoverWork());

    // Every caller starts b in this sample, some before their call is
    // relinked.
    EXPECT_EQ(h.Render(1), Mixed({-1.0f * kCallers}));
    int stillOld = 0;
    for (int i = 0; i < kCallers; ++i)
        stillOld +=
            h.Box("k" + std::to_string(i))->sequences.begin()->second->items.at(1).box == old;
    EXPECT_GT(stillOld, 0) << "every call was relinked before it started";

    RenderWhileLeftover(h);
    for (const auto& sequence : h.Box("w")->sequences)
        ASSERT_EQ(sequence.second->items.at(0).box, redefinition);
    // The old b's nested box has left the engine's list with it.
    EXPECT_EQ(h.engine.anonymousBoxes.size(), 1u);
    EXPECT_EQ(h.engine.anonymousBoxes.begin()->second->parentSequence->box, redefinition);
}

// The calls of b in w's one sequence, and how many of them call `box`.
size_t CallsOf(CEngineHarness& h, const CBox* box)
{
    size_t calls = 0;
    for (const SEQUENCE_ITEM& item : h.Box("w")->sequences.begin()->second->items)
        calls += item.type == ITEM_CALL && item.box == box;
    return calls;
}

// A run of more calls than one sample relinks goes over to the redefinition
// a part at a time; the index keeps every part, so the next redefinition,
// and the retirement of the caller, still find them all.
TEST(LeftoverWork, ALongRunOfCallsIsRelinkedInPartsThatTheIndexKeeps)
{
    constexpr size_t kCalls = 60000;
    CEngineHarness h("b = { @loop `9` }\nw = { " + Repeat("b ", kCalls) + "}\n");
    const int32_t played = h.Start("b");
    h.CompileOk("b = { @loop `1` }");
    CBox* second = h.engine.pendingBoxes.at("b");

    h.Command(CMD_KILL_VOICE, played);
    ASSERT_TRUE(h.engine.HasLeftoverWork());
    EXPECT_GT(RenderWhileLeftover(h).size(), 1u) << "relinked in one sample";
    EXPECT_EQ(CallsOf(h, second), kCalls);

    h.CompileOk("b = { @loop `2` }");
    EXPECT_EQ(CallsOf(h, h.Box("b")), kCalls);
    h.CompileOk("w = { }");
    h.CompileOk("b = { }");
    EXPECT_TRUE(h.engine.pendingBoxes.empty());
}

// A reset in the middle of a kill drops it: nothing of the model is left to
// find, the engine plays on, and the memory is freed over the next samples.
TEST(LeftoverWork, AResetDropsWhatAKillLeftAndFreesTheModelOverTheNextSamples)
{
    CEngineHarness h(kGrowing + "\n" + ChainOfAssigningBoxes(200, 8));
    h.Start("g");
    h.Start("g");
    h.Render(kGrowingSamples);
    h.engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    h.engine.ProcessCommands();
    ASSERT_TRUE(h.engine.HasLeftoverWork());

    CEngineHarness::Quietly([&h] { h.engine.Reset(); });
    EXPECT_FALSE(h.engine.HasLeftoverWork());
    EXPECT_TRUE(h.engine.boxes.empty());
    EXPECT_EQ(h.Box("g"), nullptr);
    EXPECT_TRUE(h.engine.anonymousBoxes.empty());
    EXPECT_EQ(h.engine.instanceRecords, 0);
    EXPECT_FALSE(h.engine.disposal->Empty());

    int samples = 0;
    for (; !h.engine.disposal->Empty() && samples < 1000; ++samples)
        h.Render(1);
    EXPECT_TRUE(h.engine.disposal->Empty());
    EXPECT_GT(samples, 1) << "freed in one sample: the model is too small for the test";

    h.CompileOk("t = { @loop `9` }");
    h.Start("t");
    EXPECT_EQ(h.Render(1), Mixed({1.0f}));
}

} // namespace
