/*
 * These tests cover the lifetime of box instances and the maxinst limit on each group.
 * CEngineHarness compiles a script, starts voices by box name and renders mixed samples. The
 * instance tests check that the first sequence decides an instance's length, that a box without
 * sequences keeps no instance, and that ids keep rising after a reset. The MaxInstances cases
 * check which instances are released or killed when a start goes over a group's limit, and how the
 * group's count follows joins, leaves, redefinitions and resets. The last test works on a
 * CGroupRegistry alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "runtime/GroupRegistry.h"
#include "InstanceIds.h"
#include "support/EngineHarness.h"

namespace
{
// Reads the released flag of a voice's context. The result of FindVoice is used without a check,
// so callers must ask only about voices that still exist.
bool Released(CEngineHarness& h, int32_t voice)
{
    return h.engine.FindVoice(voice)->context.released == 1;
}
} // namespace

TEST(BoxInstance, TheFirstSequenceDecidesHowLongTheInstanceLasts)
{
    // The levels `7` and `9` play 0.5 and 1.0. Under dur(100), both looping sequences of b sound
    // together, so the mix is 1.5 for exactly 100 samples.
    CEngineHarness h("b = dur(100) { @loop `7` } { @loop `9` }\n"
                     "c = { @loop `7` } { `9` }");
    const int32_t first = h.Start("b");
    EXPECT_EQ(h.Render(100), Repeated(1.5f, 100));
    // Ending takes one more render after the 100 samples of dur.
    h.Render(1);
    EXPECT_FALSE(h.HasVoice(first));

    // A later sequence that ends first simply falls silent.
    const int32_t second = h.Start("c");
    // The one-item second sequence of c adds 1.0 to the first sample only. After that only the
    // looping `7` is heard, and the voice lives on because the first sequence still loops.
    EXPECT_EQ(h.Render(3), Mixed({1.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(h.HasVoice(second));
}

TEST(BoxInstance, BoxesWithoutSequencesLeaveNoInstanceBehind)
{
    // Box e is both started on its own and called by b. It adds no sound and leaves no voice or
    // instance, so only b's voice and b's 1.0 remain.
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
    // The key of a box's instance map is its instance id.
    const int64_t before = h.Box("b")->instances.begin()->first;
    h.Command(CMD_RESET);
    h.CompileOk("b = { @loop `9` }");
    h.Start("b");
    // The id taken after the reset is larger, so the reset does not restart the counter.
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
    // The four-sample release part keeps a released voice alive through the single renders below,
    // so Released can still read it.
    const std::string loop = " = { @loop `9` @release `5555` }\n";
    // With the "child instances" case, each start of c makes a b instance that counts in b's
    // group. The third start, of b itself, goes over maxinst(2), and the voice of the first c
    // gives way.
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
        {"the oldest, already released, gives way again before a younger one",
         "b maxinst(2)" + loop,
         {"b", "b", "b", "b"},
         {true, true, false, false}},
    };
    // Each case gets a fresh harness. Each start is followed by one rendered sample, and the
    // released flags are compared only after the last start.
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

// The group's count and its oldest instances as boxes join, leave, are
// redefined and reset while their instances play.
TEST(MaxInstances, TheGroupFollowsItsMembersAndTheirInstances)
{
    // Each case runs its own steps on a fresh engine. It then records each started voice's state
    // and the count that group g reports.
    struct CASE
    {
        const char* name;
        std::string script;
        std::function<void(CEngineHarness&, std::vector<int32_t>&)> steps;
        // Per voice started by the steps: 'p' playing, 'r' released, '-' gone.
        const char* states;
        int64_t count; // the instances group g counts at the end
    };
    const std::string loop = " = { @loop `9` @release `5555` }\n";
    // Starts a box, records its voice id and renders one sample.
    const auto play = [](CEngineHarness& h, std::vector<int32_t>& voices, const char* box)
    {
        voices.push_back(h.Start(box));
        h.Render(1);
    };
    const std::vector<CASE> cases = {
        {"a box that joined twice counts its instances twice",
         "b maxinst(2) group(g)" + loop + "a group(g)" + loop,
         [&](CEngineHarness& h, std::vector<int32_t>& voices)
         {
             // Box a already joined g through its script, so this join lists it twice. The four
             // instances b, a, b, b then count 4 + 1 = 5, and the limit of 2 releases the first
             // two.
             h.Box("a")->JoinGroup("g");
             for (const char* box : {"b", "a", "b", "b"})
                 play(h, voices, box);
         },
         "rrpp", 5},
        {"a box that joins again while it plays counts its instance twice",
         "b maxinst(2) group(g)" + loop + "a group(g)" + loop,
         [&](CEngineHarness& h, std::vector<int32_t>& voices)
         {
             play(h, voices, "a");
             // Joining again counts a's playing instance a second time. The start of b brings the
             // count to 3, which is over the limit of 1, and a gives way.
             h.Box("a")->JoinGroup("g");
             play(h, voices, "b");
         },
         "rp", 3},
        {"a box that left while it plays neither counts nor gives way",
         "b maxinst(1) group(g)" + loop + "a group(g)" + loop,
         [&](CEngineHarness& h, std::vector<int32_t>& voices)
         {
             play(h, voices, "a");
             // Once it has left, a is neither counted nor chosen to give way. The second start of
             // b releases the first b, and the two b instances make the count of 2.
             h.Box("a")->LeaveGroup();
             play(h, voices, "b");
             play(h, voices, "b");
         },
         "prp", 2},
        {"a kill counts the victim's later instances",
         "b maxinst(2, 1) group(g) = { @loop `9` }\nc group(g) = { @loop b }\n"
         "x group(g) = { @loop `9` }\n",
         [&](CEngineHarness& h, std::vector<int32_t>& voices)
         {
             // The start of b makes four instances in g: c, c's child b, x, and the new b. With
             // kill on, c is removed at once together with its child. That leaves x and b playing,
             // with a count of 2.
             for (const char* box : {"c", "x", "b"})
                 play(h, voices, box);
         },
         "-pp", 2},
        {"a member redefined while it plays gives way, then its successor counts",
         "b maxinst(1) group(g)" + loop + "a group(g)" + loop,
         [&](CEngineHarness& h, std::vector<int32_t>& voices)
         {
             play(h, voices, "a");
             // Redefining a leaves the playing old a in place. The start of b then goes over
             // maxinst(1) and releases that old instance.
             h.CompileOk("a group(g) = { @loop `1` @release `5555` }");
             play(h, voices, "b");
             h.Render(4); // the old a's release ends and its successor takes its place
             // The new a and both b instances count, for 3. The last start of b releases the new a
             // and the first b.
             play(h, voices, "a");
             play(h, voices, "b");
         },
         "-rrp", 3},
        {"a reset empties the group", "b maxinst(1) group(g)" + loop,
         [&](CEngineHarness& h, std::vector<int32_t>& voices)
         {
             play(h, voices, "b");
             play(h, voices, "b");
             // Without the emptying done by the reset, the two gone b voices would still count and
             // the final count would be 4, not 2.
             h.Command(CMD_RESET);
             h.CompileOk("b maxinst(1) group(g)" + loop);
             play(h, voices, "b");
             play(h, voices, "b");
         },
         "--rp", 2},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEngineHarness h(c.script);
        std::vector<int32_t> voices;
        // Quietly runs the steps and captures what they print.
        CEngineHarness::Quietly([&] { c.steps(h, voices); });
        std::string states;
        for (int32_t voice : voices)
            states += !h.HasVoice(voice) ? '-' : Released(h, voice) ? 'r' : 'p';
        EXPECT_EQ(states, c.states);
        CGroupRegistry* groups = h.engine.GetGroups();
        EXPECT_EQ(groups->GetInstanceCount(groups->GetGroupId("g")), c.count);
    }
}

// A thousand members share g, but only m0 and m500 have instances. The check from m999 finds those
// two and releases the oldest, m0.
TEST(MaxInstances, AStartVisitsTheOldestInstancesNotTheMembers)
{
    std::string script;
    for (int i = 0; i < 1000; ++i)
        script += "m" + std::to_string(i) + " maxinst(2) group(g) = { @loop `9` }\n";
    CEngineHarness h(script);
    const int32_t oldest = h.Start("m0");
    h.Start("m500");
    EXPECT_EQ(h.Box("m999")->EnforceMaxInstances(), 1);
    EXPECT_TRUE(Released(h, oldest));
    // The released m0 still counts, so the second check gives the same answer.
    EXPECT_EQ(h.Box("m999")->EnforceMaxInstances(), 1); // released, it still counts
}

TEST(MaxInstances, KillOverLimitStopsTheVictimAtOnce)
{
    // The second argument of maxinst asks for a kill rather than a release.
    CEngineHarness h("b maxinst(1, 1) = { @loop `9` }");
    const int32_t first = h.Start("b");
    EXPECT_EQ(h.Render(1), Mixed({1.0f}));
    const int32_t second = h.Start("b");
    EXPECT_TRUE(h.engine.FindVoice(first)->context.killed);
    // The killed instance is removed from the box at the moment of the start, before any render.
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
    // The counter is shared by the whole process and only moves forward, so it is raised only when
    // earlier tests have not already passed this point.
    if (nextInstanceId.load() < nearLimit)
        nextInstanceId.store(nearLimit);
    const int32_t first = h.Start("b");
    const int32_t second = h.Start("b");
    h.Start("b");
    // The start order has to win even when the ids reach past INT32_MAX: the first voice is
    // released and the second is not.
    EXPECT_TRUE(Released(h, first));
    EXPECT_FALSE(Released(h, second));
}

TEST(GroupRegistry, NamesMapToIdsFromTheInstanceCounter)
{
    CGroupRegistry groups;
    const int64_t counter = nextInstanceId.load();
    // Group ids are taken from the same counter as instance ids. The same name gives back the same
    // id, and a new name gets a larger one.
    const int64_t x = groups.GetGroupId("x");
    EXPECT_GE(x, counter);
    EXPECT_EQ(groups.GetGroupId("x"), x);
    EXPECT_GT(groups.GetGroupId("y"), x);
    EXPECT_TRUE(groups.GetMembers(x).empty());

    // These made-up addresses only serve here as two distinct member values.
    auto* a = reinterpret_cast<CBox*>(0x10);
    auto* b = reinterpret_cast<CBox*>(0x20);
    groups.AddMember(x, a);
    groups.AddMember(x, b);
    // Duplicates are kept, so the list becomes a, b, a.
    groups.AddMember(x, a);
    groups.RemoveMember(x, a);
    // RemoveMember drops only the first a of a, b, a, which leaves b, a.
    EXPECT_EQ(groups.GetMembers(x), (std::vector<CBox*>{b, a})); // first occurrence only
    groups.RemoveMember(12345, a);                               // unknown group: nothing

    groups.Clear();
    EXPECT_TRUE(groups.groupIds.empty());
    EXPECT_TRUE(groups.members.empty());
    // After Clear the name gets a fresh id from the counter, not its old one.
    EXPECT_GT(groups.GetGroupId("x"), x); // never reused
}
