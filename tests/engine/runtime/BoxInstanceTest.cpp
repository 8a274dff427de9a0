#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "runtime/GroupRegistry.h"
#include "InstanceIds.h"
#include "support/EngineHarness.h"

namespace
{
bool Released(CEngineHarness& h, int32_t voice)
{
    return h.engine.FindVoice(voice)->context.released == 1;
}
} // namespace

TEST(BoxInstance, TheFirstSequenceDecidesHowLongTheInstanceLasts)
{
    CEngineHarness h("b = dur(100) { @loop `7` } { @loop `9` }\n"
                     "c = { @loop `7` } { `9` }");
    const int32_t first = h.Start("b");
    EXPECT_EQ(h.Render(100), Repeated(1.5f, 100));
    h.Render(1);
    EXPECT_FALSE(h.HasVoice(first));

    // A later sequence that ends first simply falls silent.
    const int32_t second = h.Start("c");
    EXPECT_EQ(h.Render(3), Mixed({1.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(h.HasVoice(second));
}

TEST(BoxInstance, BoxesWithoutSequencesLeaveNoInstanceBehind)
{
    CEngineHarness h("e =\nb = { e `9` }");
    h.Start("e");
    h.Start("b");
    EXPECT_EQ(h.Render(1), Mixed({1.0f}));
    EXPECT_TRUE(h.engine.voices.size() == 1u);
    EXPECT_TRUE(h.Box("e")->instances.empty());
}

TEST(BoxInstance, IdsKeepRisingAcrossResets)
{
    CEngineHarness h("b = { @loop `9` }");
    h.Start("b");
    const int64_t before = h.Box("b")->instances.begin()->first;
    h.Command(CMD_RESET);
    h.CompileOk("b = { @loop `9` }");
    h.Start("b");
    EXPECT_GT(h.Box("b")->instances.begin()->first, before);
}

TEST(MaxInstances, OldestInstancesOfTheGroupGiveWay)
{
    struct CASE
    {
        const char* name;
        std::string script;
        std::vector<std::string> starts;
        std::vector<bool> released; // per started voice, after the last start
    };
    const std::string loop = " = { @loop `9` @release `5555` }\n";
    const std::vector<CASE> cases = {
        {"a third start releases the oldest",
         "b maxinst(2)" + loop,
         {"b", "b", "b"},
         {true, false, false}},
        {"boxes without a group share _default_",
         "a maxinst(1)" + loop + "b maxinst(1)" + loop,
         {"a", "b"},
         {true, false}},
        {"a named group counts only its members",
         "a maxinst(1) group(x)" + loop + "b maxinst(1)" + loop,
         {"a", "b"},
         {false, false}},
        {"a group named by a string",
         "a group(\"x\")" + loop + "b maxinst(1) group(x)" + loop,
         {"a", "b"},
         {true, false}},
        {"a released voice still counts",
         "b maxinst(1)" + loop,
         {"b", "b", "b"},
         {true, true, false}},
        {"child instances count",
         "b maxinst(2)" + loop + "c = { @loop b }\n",
         {"c", "c", "b"},
         {true, false, false}},
        {"no limit", "b maxinst(0)" + loop, {"b", "b"}, {false, false}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEngineHarness h(c.script);
        std::vector<int32_t> voices;
        for (const std::string& start : c.starts)
        {
            voices.push_back(h.Start(start));
            h.Render(1);
        }
        for (size_t i = 0; i < voices.size(); ++i)
            EXPECT_EQ(Released(h, voices[i]), c.released[i]) << "voice " << i;
    }
}

TEST(MaxInstances, KillOverLimitStopsTheVictimAtOnce)
{
    CEngineHarness h("b maxinst(1, 1) = { @loop `9` }");
    const int32_t first = h.Start("b");
    EXPECT_EQ(h.Render(1), Mixed({1.0f}));
    const int32_t second = h.Start("b");
    EXPECT_TRUE(h.engine.FindVoice(first)->context.killed);
    EXPECT_EQ(h.Box("b")->instances.size(), 1u);
    EXPECT_EQ(h.Render(1), Mixed({1.0f})); // the killed voice renders nothing more
    EXPECT_FALSE(h.HasVoice(first));
    EXPECT_TRUE(h.HasVoice(second));
}

TEST(MaxInstances, TheOldestIsChosenByIdPastTheInt32Range)
{
    CEngineHarness h("b maxinst(2) = { @loop `9` @release `5555` }");
    // Jump the process-wide counter (forward only) to just below 2^31.
    const int64_t nearLimit = static_cast<int64_t>(INT32_MAX) - 2;
    if (nextInstanceId.load() < nearLimit)
        nextInstanceId.store(nearLimit);
    const int32_t first = h.Start("b");
    const int32_t second = h.Start("b");
    h.Start("b");
    EXPECT_TRUE(Released(h, first));
    EXPECT_FALSE(Released(h, second));
}

TEST(GroupRegistry, NamesMapToIdsFromTheInstanceCounter)
{
    CGroupRegistry groups;
    const int64_t counter = nextInstanceId.load();
    const int64_t x = groups.GetGroupId("x");
    EXPECT_GE(x, counter);
    EXPECT_EQ(groups.GetGroupId("x"), x);
    EXPECT_GT(groups.GetGroupId("y"), x);
    EXPECT_TRUE(groups.GetMembers(x).empty());

    auto* a = reinterpret_cast<CBox*>(0x10);
    auto* b = reinterpret_cast<CBox*>(0x20);
    groups.AddMember(x, a);
    groups.AddMember(x, b);
    groups.AddMember(x, a);
    groups.RemoveMember(x, a);
    EXPECT_EQ(groups.GetMembers(x), (std::vector<CBox*>{b, a})); // first occurrence only
    groups.RemoveMember(12345, a);                               // unknown group: nothing

    groups.Clear();
    EXPECT_TRUE(groups.groupIds.empty());
    EXPECT_TRUE(groups.members.empty());
    EXPECT_GT(groups.GetGroupId("x"), x); // never reused
}
