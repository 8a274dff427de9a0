// Box call statements, their parameter pushes, the squashing shorthand that
// repeats a call, and the relinking of calls when a redefinition takes over.

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/EngineHarness.h"
#include "support/RepeatText.h"
#include "support/SequenceDump.h"

using sequence_dump::Calls;
using sequence_dump::FirstSequence;
using sequence_dump::Items;

namespace
{
// Boxes the calls below name; b is the box under test.
const std::string kCallees = "note:%d:%m = {}\nplay:%a:%b = {}\nbare = {}\n";

struct CallCase
{
    const char* body;
    const char* calls;
};

TEST(BoxCallTest, CallsPushTheirNumberNoteAndVariableParameters)
{
    const CallCase cases[] = {
        {"note: 2: E4", "note(2,64)"},
        {"[note: 2: E4]", "note(2,64)"},
        {"note* maxinst(2) group(g)", "note()"},
        // A lower-case note pushes its period; a name pushes nothing.
        {"note: c4: %x", "note(#(60),%x)"},
        {"play: abc: 5", "play(5)"},
        {"bare", "bare()"},
        // Line ends are blanks inside the header.
        {"note:\n 2:\n E4", "note(2,64)"},
        {"b", "b()"},
    };
    for (const CallCase& c : cases)
    {
        CEngineHarness harness(kCallees + "b = { " + c.body + " }");
        EXPECT_EQ(Calls(FirstSequence(harness.Box("b"))), c.calls) << c.body;
    }
}

TEST(BoxCallTest, SquashingRepeatsTheLastCallWithReplacedParameters)
{
    const CallCase cases[] = {
        {"note: 2: E4 E4 F4", "note(2,64) note(2,64) note(2,65)"},
        {"note: 2: E4 3: G4 1: D4", "note(2,64) note(3,67) note(1,62)"},
        {"note: 2: E4 vol(0.5) F4", "note(2,64) vol(0.5) note(2,65)"},
        {"note: 6: A5\n 6: D5\n 2: 0", "note(6,81) note(6,74) note(2,0)"},
        {"note: 2: E4 c4", "note(2,64) note(2,#(60))"},
        // A run that ends in ":" is dropped.
        {"note: 2: E4 5:", "note(2,64)"},
        // The current call stays the last box call of the sequence.
        {"note: 1: C4 play: 7: 8 9", "note(1,60) play(7,8) play(7,9)"},
        {"note: 1: C4 sqr(4) D4 @loop E4", "note(1,60) sqr(4) note(1,62) note(1,64)"},
        // Each repetition pushes a tree of its own of the parameters it keeps.
        {"note: %x: 1 2", "note(%x,1) note(%x,2)"},
        {"note: c4: 1 2", "note(#(60),1) note(#(60),2)"},
    };
    for (const CallCase& c : cases)
    {
        CEngineHarness harness(kCallees + "b = { " + c.body + " }");
        EXPECT_EQ(Calls(FirstSequence(harness.Box("b"))), c.calls) << c.body;
    }
}

TEST(BoxCallTest, ErrorsStopWithTheirMessage)
{
    // The body starts at line 4, column 7.
    const std::pair<const char*, const char*> cases[] = {
        {"nope", "LINE 4 COLUMN 11: Box does not exist"},
        {"later } later = {", "LINE 4 COLUMN 12: Box does not exist"},
        {"5", "LINE 4 COLUMN 8: There's no param to squash.\n"},
        {"bare 5", "LINE 4 COLUMN 13: There's no param to squash.\n"},
        {":", "LINE 4 COLUMN 6: You went too far with param squashing.\n"},
        {"note: 2: E4 5: 6: 7", "LINE 4 COLUMN 23: You went too far with param squashing.\n"},
        {"[note: 2", "LINE 4 COLUMN 15: Expected ']'\n"},
        {"note: }", "LINE 4 COLUMN 12: Expected an identifier or a numeric constant after ':'\n"},
        {"note maxinst(x y)", "LINE 4 COLUMN 21: Expected ')' or ','\n"
                              "LINE 4 COLUMN 21: Error parsing maxinst parameter"},
    };
    for (const auto& c : cases)
    {
        CEngineHarness harness;
        EXPECT_EQ(harness.Compile(kCallees + "b = { " + c.first + " }"), c.second) << c.first;
    }
}

TEST(BoxCallTest, CallsFollowARedefinitionIntoNamedNestedAndPendingBoxes)
{
    CEngineHarness harness("x = { @loop sqr(4) }\nb = { @loop sqr(4) }");
    CEngine& engine = harness.engine;
    CBox* oldX = engine.FindBox("x");
    // Keep x and b playing so that their redefinitions have to wait.
    harness.Start("x");
    harness.Start("b");
    ASSERT_EQ(engine.voices.size(), 2u);

    harness.CompileOk("x = { saw(4) }\nb = { x { x } }\nc = { x }");
    ASSERT_EQ(engine.FindBox("x"), oldX);
    ASSERT_EQ(engine.pendingBoxes.count("b"), 1u);
    const CSequence* pendingB = FirstSequence(engine.pendingBoxes.at("b"));
    EXPECT_EQ(pendingB->items[0].box, oldX);

    harness.Command(CMD_KILL_ALL);
    EXPECT_TRUE(engine.pendingBoxes.empty());

    CBox* newX = engine.FindBox("x");
    ASSERT_NE(newX, oldX);
    const CSequence* b = FirstSequence(engine.FindBox("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->items[0].box, newX);
    EXPECT_EQ(FirstSequence(b->nestedBoxes.at(0))->items[0].box, newX);
    EXPECT_EQ(FirstSequence(engine.FindBox("c"))->items[0].box, newX);
    EXPECT_EQ(Items(FirstSequence(newX)), "saw(4) end");
}

TEST(BoxCallTest, RelinkingLeavesLoopAndReleasePointersValid)
{
    CEngineHarness harness("x = {}\ny = {}\nb = { x @loop x @release y x }");
    CSequence* b = FirstSequence(harness.Box("b"));
    CBox* oldX = harness.Box("x");
    const SEQUENCE_ITEM* loopItem = b->loopItem;
    const SEQUENCE_ITEM* releaseItem = b->releaseItem;
    harness.Compile("x = { out(1) }");
    CBox* newX = harness.Box("x");
    ASSERT_NE(newX, oldX);
    EXPECT_EQ(Calls(b), "x() x() y() x()");
    for (size_t i : {0, 1, 3})
        EXPECT_EQ(b->items[i].box, newX) << i;
    EXPECT_EQ(b->items[2].box, harness.Box("y"));
    EXPECT_EQ(b->loopItem, loopItem);
    EXPECT_EQ(b->releaseItem, releaseItem);
    EXPECT_EQ(b->loopItem, &b->items[1]);
    EXPECT_EQ(b->releaseItem, &b->items[2]);
}

// Calls of named boxes, in every box the engine holds, that point at no live
// box: left behind by a relink that missed them. Compares addresses only, so
// that a call of a deleted box is found without reading it.
int CallsOfDeadBoxes(const CEngine& engine)
{
    std::set<const CBox*> live;
    for (const auto& entry : engine.boxes)
        live.insert(entry.second);
    std::vector<const CBox*> holders;
    for (const auto* boxes : {&engine.boxes, &engine.pendingBoxes})
        for (const auto& entry : *boxes)
            holders.push_back(entry.second);
    for (const auto& entry : engine.anonymousBoxes)
        holders.push_back(entry.second);
    int dead = 0;
    for (const CBox* box : holders)
        for (const auto& sequence : box->sequences)
            for (const SEQUENCE_ITEM& item : sequence.second->items)
                if (item.type == ITEM_CALL && item.box != nullptr &&
                    item.box->parentSequence == nullptr && live.count(item.box) == 0)
                    ++dead;
    return dead;
}

std::string Definitions(const std::string& prefix, int count, const std::string& body)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += prefix + std::to_string(i) + " = " + body + "\n";
    return text;
}

TEST(BoxCallTest, RedefinitionsRelinkEveryCallWhateverTheShapeOfTheCallers)
{
    const struct
    {
        const char* name;
        std::string script;
        const char* playing; // a box that keeps its redefinitions waiting, or null
        std::string recompile;
        const char* calls; // the calls of box b, in its first sequence, at the end
    } cases[] = {
        {"runs of calls with pushes and blockquote letters", "x:%a = { }\nb = { x:1 x:2 x `xx` }",
         nullptr, "x:%a = { out(1) }", "x(1) x(2) x() x() x()"},
        {"runs cut by the calls of nested boxes", "x = { }\nb = { x { x { x } x } x x }", nullptr,
         "x = { out(1) }", "x() {0}() x() x()"},
        {"a callee redefined twice with callers between", "x = { }\nb = { x }", nullptr,
         "x = { }\nc = { x }\nx = { out(1) }\nd = { x c }", "x()"},
        {"callers redefined with their callee", "x = { }\nb = { x } { x }", nullptr,
         "x = { out(1) }\nb = { x x } { x }", "x() x()"},
        {"a playing caller redefined again and again", "x = { }\nb = { @loop sqr(4) } { x }", "b",
         Repeat("b = { x x } { x }\n", 9) + "x = { out(1) }\nb = { x }", "x()"},
        {"a caller moved when the calls of displaced ones are swept",
         "x = { }\nb = { @loop sqr(4) } { x }", "b",
         "b = { x } { x } { x }\nc = { x }\nb = { x }\nx = { out(1) }", "x()"},
        {"many callees of a wide caller",
         Definitions("x", 64, "{ }") + "b = { x0 x1 x2 }" +
             Repeat(" { x3 x5 x7 x11 x13 x17 x19 x23 x29 x31 x37 x41 x43 x47 x53 x59 x61 }", 64),
         nullptr, Definitions("x", 64, "{ out(1) }"), "x0() x1() x2()"},
    };
    for (const auto& c : cases)
    {
        CEngineHarness harness(c.script);
        if (c.playing != nullptr)
            harness.Start(c.playing);
        harness.CompileOk(c.recompile);
        EXPECT_EQ(CallsOfDeadBoxes(harness.engine), 0) << c.name;
        harness.Command(CMD_KILL_ALL);
        EXPECT_TRUE(harness.engine.pendingBoxes.empty()) << c.name;
        EXPECT_EQ(CallsOfDeadBoxes(harness.engine), 0) << c.name;
        EXPECT_EQ(Calls(FirstSequence(harness.Box("b"))), c.calls) << c.name;
        // Once the callers go, the next redefinition finds what is left.
        harness.CompileOk("b = { }\nc = { }\nd = { }");
        harness.CompileOk(Definitions("x", 64, "{ }") + "x:%a = { }");
        EXPECT_EQ(CallsOfDeadBoxes(harness.engine), 0) << c.name;
    }
}

TEST(BoxCallTest, RebindCallsPointsEveryCallOfTheOldBoxAtTheNewOne)
{
    CEngineHarness harness("x = {}\ny = {}\nz = {}\nb = { x @loop y x } { z x { x } }");
    CBox* b = harness.Box("b");
    CBox* x = harness.Box("x");
    CBox* y = harness.Box("y");
    CSequence* first = b->sequences.begin()->second;
    CSequence* second = std::next(b->sequences.begin())->second;
    CSequence* nested = FirstSequence(second->nestedBoxes.at(0));
    const SEQUENCE_ITEM* loopItem = first->loopItem;

    // One sequence: only its own calls move.
    first->RebindCalls(x, y);
    EXPECT_EQ(Calls(first), "y() y() y()");
    EXPECT_EQ(Calls(second), "z() x() {0}()");
    EXPECT_EQ(first->loopItem, loopItem);

    // A box: every sequence of its own, not those of the boxes nested in it.
    b->RebindCalls(x, y);
    EXPECT_EQ(Calls(second), "z() y() {0}()");
    EXPECT_EQ(Calls(nested), "x()");

    // The moved calls follow the next redefinition of their new box.
    harness.CompileOk("y = { out(1) }");
    CBox* newY = harness.Box("y");
    ASSERT_NE(newY, y);
    for (const SEQUENCE_ITEM* item :
         {&first->items[0], &first->items[1], &first->items[2], &second->items[1]})
        EXPECT_EQ(item->box, newY);
}

static_assert(!std::is_copy_constructible_v<SEQUENCE_ITEM>,
              "an item owns its tree and text; a copy would share them");

// Texts and trees move along when the item vector grows; each stays owned by
// exactly one item. Run under AddressSanitizer this also proves every text
// and tree is freed exactly once when the box is replaced and destroyed.
TEST(BoxCallTest, ManyItemsOwnTheirTextsAndTreesOnce)
{
    std::string body;
    for (int i = 0; i < 400; ++i)
        body += "sqr(name" + std::to_string(i) + ") %a = %a + " + std::to_string(i) +
                " push(?) note: %a: " + std::to_string(i) + "\n";
    CEngineHarness harness(kCallees + "b = dur(abc) while(def) { " + body + " }");
    const CSequence* b = FirstSequence(harness.Box("b"));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->items.size(), 400u * 6 + 1);

    std::set<const void*> owned;
    size_t ownedCount = 0;
    for (const SEQUENCE_ITEM& item : b->items)
    {
        if (item.value.kind == VALUE_STRING)
        {
            owned.insert(item.value.text);
            ++ownedCount;
        }
        if (item.expression != nullptr)
        {
            owned.insert(item.expression.get());
            ++ownedCount;
        }
    }
    EXPECT_EQ(owned.size(), ownedCount);
    EXPECT_STREQ(b->items[0].value.text, "name0");
    EXPECT_STREQ(b->items[6 * 399].value.text, "name399");
    EXPECT_STREQ(b->duration.text, "abc");
    EXPECT_STREQ(b->condition.text, "def");

    // Replacing the idle box deletes the old one with all it owns.
    harness.CompileOk("b = { sqr(other) }");
    EXPECT_EQ(Items(FirstSequence(harness.Box("b"))), "sqr('other') end");
}
} // namespace
