// Box definitions: the boxes a compile creates, their groups and limits,
// their sequences, and redefinitions that replace a box at once or wait for
// its last instance.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/Box.h"
#include "support/EngineHarness.h"
#include "runtime/GroupRegistry.h"
#include "model/Sequence.h"

namespace
{

// Look-up helpers over the engine of EngineHarnessTest, shared by every test below.
class BoxDefinitionTest : public EngineHarnessTest
{
protected:
    // Looks the box up by name; when it is missing it records a non-fatal failure naming it but
    // still returns the null pointer, so callers that use the result at once depend on the box
    // being there.
    CBox* Box(const char* name)
    {
        CBox* box = engine.FindBox(name);
        EXPECT_NE(box, nullptr) << name;
        return box;
    }

    // Turns the group name into its id through the engine's group registry, then returns that
    // group's members; tests compare whole vectors, so member order counts, as in _default_ where
    // a comes before b.
    std::vector<CBox*> Members(const char* group)
    {
        return engine.GetGroups()->GetMembers(engine.GetGroups()->GetGroupId(group));
    }

    // Type of item 0 in the box's first sequence in map order; items.at throws on an empty
    // sequence, which gtest reports as a failure.
    static int FirstItemType(CBox* box) { return box->sequences.begin()->second->items.at(0).type; }
};

// Runs the same header in bare and bracketed form, resetting between rounds so the second compile
// defines a new box instead of redefining the first.
TEST_F(BoxDefinitionTest, ParametersAreDeclaredInTheBoxInHeaderOrder)
{
    for (const char* script : {"note:%d:%m:%n = { }", "[note:%d:%m:%n] = { }"})
    {
        engine.Reset();
        ASSERT_TRUE(Succeeded(Compile(script))) << script;
        CBox* note = Box("note");
        // Parameters keep header order and are stored as plain letters, without the '%'.
        EXPECT_EQ(note->parameters, (std::vector<char>{'d', 'm', 'n'})) << script;
        // Own variables are numbered from 0 in parameter order: d is 0, m is 1.
        EXPECT_EQ(note->FindOwnVariable('d'), 0) << script;
        EXPECT_EQ(note->FindOwnVariable('m'), 1) << script;
        // n is the voice's note, not a variable of the box.
        EXPECT_EQ(note->FindOwnVariable('n'), -1) << script;
        // n still has an entry in the variable map, owned by the voice instead of the box.
        EXPECT_EQ(note->variables.at('n').ownerKind, OWNER_VOICE) << script;
        EXPECT_EQ(note->GetScopeName(), "box_note");
        // The listing holds only this one box in both rounds.
        EXPECT_EQ(boxList,
                  "[\n  { \"Name\": \"note\" , \"Parameters\": [ \"d\", \"m\", \"n\" ] }\n]\n");
    }
}

// A script whose header is refused, and the whole log it must produce.
struct RefusedCase
{
    const char* script;
    const char* log;
};

TEST_F(BoxDefinitionTest, HeadersThatFailCreateNoBox)
{
    // An unclosed bracket, a number, an identifier without '%', a note name (reported as #60) and
    // an empty maxinst; the last log has no closing line feed.
    const RefusedCase cases[] = {
        {"[note:%d = { }", "LINE 1 COLUMN 9: Expected ']'\n"},
        {"note:5 = { }", "LINE 1 COLUMN 7: ERROR: box parameter '5' is not a variable\n"},
        {"note:%a:x = { }", "LINE 1 COLUMN 10: ERROR: box parameter 'x' is not a variable\n"},
        {"note:c4 = { }", "LINE 1 COLUMN 8: ERROR: box parameter '#60' is not a variable\n"},
        {"note maxinst() = { }", "LINE 1 COLUMN 14: (E1) Expected a numeric constant\n"
                                 "LINE 1 COLUMN 14: Error parsing maxinst parameter"},
    };
    for (const RefusedCase& c : cases)
    {
        EXPECT_EQ(Compile(c.script), c.log) << c.script;
        // A refused header leaves neither a live box nor one waiting to replace it.
        EXPECT_EQ(engine.FindBox("note"), nullptr) << c.script;
        EXPECT_TRUE(engine.pendingBoxes.empty()) << c.script;
    }
}

// A header that parses creates the box before the '=' is checked, so the box stays with its
// parameters and no sequences.
TEST_F(BoxDefinitionTest, MissingEqualsSignLeavesTheBoxBehind)
{
    EXPECT_EQ(Compile("a:%x { }"), "LINE 1 COLUMN 5: Expected '='\n");
    EXPECT_TRUE(Box("a")->sequences.empty());
    EXPECT_EQ(Box("a")->parameters, std::vector<char>{'x'});
}

// Only a carries the '*' mark; one marked box sets the engine-wide flag and is the sole entry in
// the listing.
TEST_F(BoxDefinitionTest, MarkedBoxesAloneAreListed)
{
    ASSERT_TRUE(Succeeded(Compile("b = { }\na* = { }\nc = { }")));
    EXPECT_TRUE(Box("a")->shownInPanel);
    EXPECT_FALSE(Box("b")->shownInPanel);
    EXPECT_TRUE(engine.anyBoxShownInPanel);
    EXPECT_EQ(boxList, "[\n  { \"Name\": \"a\" }\n]\n");
}

// Expected outcome of one header; maxInstances is -1 where no maxinst is given.
struct LimitCase
{
    const char* script;
    const char* group; // "" for none
    int maxInstances;
    bool kill;
};

TEST_F(BoxDefinitionTest, LimitsAndGroups)
{
    // A limit without group(...) puts the box in _default_, maxinst(0) leaves it in no group, a
    // second maxinst argument of 1 sets the kill flag and 0 leaves it clear, and a number given to
    // group(...) files the box under _error.
    const LimitCase cases[] = {
        {"a = { }", "", -1, false},
        {"a maxinst(4) = { }", "_default_", 4, false},
        {"a maxinst(4, 1) = { }", "_default_", 4, true},
        {"a maxinst(4, 0) = { }", "_default_", 4, false},
        {"a maxinst(0) = { }", "", 0, false},
        {"a maxinst(2) group(drums) = { }", "drums", 2, false},
        {"a group(5) = { }", "_error", -1, false},
        {"a group(\"hats\") = { }", "hats", -1, false},
    };
    for (const LimitCase& c : cases)
    {
        // Reset so each case's a is a fresh definition and each group holds only that case's box.
        engine.Reset();
        ASSERT_TRUE(Succeeded(Compile(c.script))) << c.script;
        CBox* a = Box("a");
        EXPECT_EQ(a->maxInstances, c.maxInstances) << c.script;
        EXPECT_EQ(a->killOverLimit, c.kill) << c.script;
        // An empty expected group means group id 0 and no membership to check.
        if (c.group[0] == '\0')
        {
            EXPECT_EQ(a->groupId, 0) << c.script;
            continue;
        }
        EXPECT_EQ(a->groupId, engine.GetGroups()->GetGroupId(c.group)) << c.script;
        EXPECT_EQ(Members(c.group), std::vector<CBox*>{a}) << c.script;
    }
}

// Limited boxes without a group share _default_ in definition order; c's explicit group keeps it
// out of that list.
TEST_F(BoxDefinitionTest, BoxesWithLimitsAndNoGroupShareTheDefaultGroup)
{
    ASSERT_TRUE(Succeeded(Compile("a maxinst(1) = { }\nb maxinst(2) = { }\n"
                                  "c maxinst(3) group(mine) = { }")));
    EXPECT_EQ(Members("_default_"), (std::vector<CBox*>{Box("a"), Box("b")}));
    EXPECT_EQ(Members("mine"), std::vector<CBox*>{Box("c")});
}

TEST_F(BoxDefinitionTest, SequencesAndWhereTheDefinitionEnds)
{
    // The definition takes every '{' block that follows, even across the line break, so a gets
    // three sequences.
    ASSERT_TRUE(Succeeded(Compile("a = { sqr(1) } { saw(1) }\n{ out(1) }")));
    std::vector<int> types;
    int previousId = 0;
    for (const auto& entry : Box("a")->sequences)
    {
        // Sequence keys strictly increase, so map order is definition order.
        EXPECT_GT(entry.first, previousId);
        previousId = entry.first;
        types.push_back(entry.second->items.at(0).type);
    }
    EXPECT_EQ(types, (std::vector<int>{ITEM_SQUARE, ITEM_SAW, ITEM_OUT}));

    // Only the first sequence may open with a condition.
    EXPECT_EQ(Compile("b = dur(5) { } dur(6) { }"),
              "LINE 1 COLUMN 15: Syntax error. A global command or a box identifier expected.\n");
    // The sequence parsed before the error stays on b.
    EXPECT_EQ(Box("b")->sequences.size(), 1u);

    // After '=' anything but '{' ends the definition, with box c already made and left without
    // sequences.
    EXPECT_EQ(Compile("c = 5 "),
              "LINE 1 COLUMN 4: Syntax error. A global command or a box identifier expected.\n");
    EXPECT_TRUE(Box("c")->sequences.empty());
}

// A '{' inside a sequence makes an anonymous box: the outer sequence gets a call item right after
// sqr pointing at it, keeps it in nestedBoxes, and the engine keys it by its serial.
TEST_F(BoxDefinitionTest, NestedBoxIsCalledFromItsSequence)
{
    ASSERT_TRUE(Succeeded(Compile("a = { sqr(1) { saw(2) } }")));
    CSequence* outer = Box("a")->sequences.begin()->second;
    ASSERT_EQ(outer->nestedBoxes.size(), 1u);
    CBox* nested = outer->nestedBoxes.at(0);
    EXPECT_EQ(outer->items.at(1).type, ITEM_CALL);
    EXPECT_EQ(outer->items.at(1).box, nested);
    EXPECT_EQ(nested->name, "");
    EXPECT_EQ(nested->parentSequence, outer);
    EXPECT_EQ(engine.anonymousBoxes, (std::map<int64_t, CBox*>{{nested->serial, nested}}));
    EXPECT_EQ(FirstItemType(nested), ITEM_SAW);
}

TEST_F(BoxDefinitionTest, RedefiningAnIdleBoxReplacesItAtOnce)
{
    ASSERT_TRUE(Succeeded(Compile("a = { sqr(1) }\nb = { a }")));
    CBox* old = Box("a");
    ASSERT_TRUE(Succeeded(Compile("a:%y = { saw(1) }")));
    CBox* replacement = Box("a");
    EXPECT_NE(replacement, old);
    // With the parameter y the saw is item 1, while the parameterless redefinition below puts out
    // at item 0.
    EXPECT_EQ(replacement->sequences.begin()->second->items.at(1).type, ITEM_SAW);
    EXPECT_TRUE(engine.pendingBoxes.empty());
    // b's call now points at the new box, so callers are rebound when an idle box is replaced.
    EXPECT_EQ(Box("b")->sequences.begin()->second->items.at(0).box, replacement);
    EXPECT_EQ(boxList, "[\n  { \"Name\": \"a\" , \"Parameters\": [ \"y\" ] },\n"
                       "  { \"Name\": \"b\" }\n]\n");

    // A failing redefinition of an idle box is live with what was parsed.
    EXPECT_EQ(Compile("a = { out(1) $"), "LINE 1 COLUMN 13: Unexpected token\n");
    // The parsed part of the failed redefinition replaced a at once and nothing waits.
    EXPECT_EQ(FirstItemType(Box("a")), ITEM_OUT);
    EXPECT_TRUE(engine.pendingBoxes.empty());
}

// run(a) leaves one instance playing; the redefinition is parked in pendingBoxes under the name
// while FindBox and the listing keep the old box with parameter x.
TEST_F(BoxDefinitionTest, RedefiningAPlayingBoxWaitsForItsLastInstance)
{
    ASSERT_TRUE(Succeeded(Compile("a:%x = { sqr(100) }\nrun(a)")));
    CBox* old = Box("a");
    ASSERT_EQ(old->instances.size(), 1u);

    ASSERT_TRUE(Succeeded(Compile("a:%y = { saw(100) }")));
    EXPECT_EQ(Box("a"), old);
    ASSERT_EQ(engine.pendingBoxes.count("a"), 1u);
    CBox* replacement = engine.pendingBoxes.at("a");
    EXPECT_EQ(boxList, "[\n  { \"Name\": \"a\" , \"Parameters\": [ \"x\" ] }\n]\n");

    // Ending the last instance swaps the parked box in and empties pendingBoxes.
    engine.KillAllVoices();
    EXPECT_EQ(Box("a"), replacement);
    EXPECT_TRUE(engine.pendingBoxes.empty());
}

TEST_F(BoxDefinitionTest, FailedOrDisplacedRedefinitionsAreDestroyed)
{
    // a keeps one instance playing throughout, so every redefinition below waits instead of going
    // live.
    ASSERT_TRUE(Succeeded(Compile("a = { sqr(100) }\nrun(a)")));
    CBox* old = Box("a");

    // Each waiting redefinition holds a nested box; destroying the waiting
    // box must take its nested box out of the engine's list too.
    ASSERT_TRUE(Succeeded(Compile("a = { { saw(1) } }")));
    ASSERT_EQ(engine.anonymousBoxes.size(), 1u);
    // The second waiting redefinition displaces the first: the count stays at 1 and the one left
    // is the out box of the newer definition.
    ASSERT_TRUE(Succeeded(Compile("a = { { out(1) } }")));
    ASSERT_EQ(engine.anonymousBoxes.size(), 1u);
    EXPECT_EQ(FirstItemType(engine.anonymousBoxes.begin()->second), ITEM_OUT);

    // A failed redefinition of a playing box is discarded with its nested box and drops the one
    // already waiting too, unlike the idle case where the parsed part goes live.
    EXPECT_EQ(Compile("a = { { noise5(1) } $"), "LINE 1 COLUMN 20: Unexpected token\n");
    EXPECT_TRUE(engine.pendingBoxes.empty());
    EXPECT_TRUE(engine.anonymousBoxes.empty());

    // The old box stays live for good.
    engine.KillAllVoices();
    EXPECT_EQ(Box("a"), old);
    EXPECT_EQ(FirstItemType(old), ITEM_SQUARE);
}

// Diagnostics list nested boxes in the order they were made, whatever the
// names of the boxes around them and whatever was replaced since.
TEST_F(BoxDefinitionTest, NestedBoxesStayInTheOrderTheyWereMade)
{
    // Names the box owning each anonymous box's parent sequence, in anonymousBoxes key order,
    // which is serial order.
    const auto order = [this]
    {
        std::string names;
        for (const auto& entry : engine.anonymousBoxes)
            names += entry.second->parentSequence->box->name;
        return names;
    };
    ASSERT_TRUE(Succeeded(Compile("c = { {} }\nb = { {} {} }\na = { {} }")));
    // c's nested box, then b's two, then a's one: the order of making, not of names.
    EXPECT_EQ(order(), "cbba");
    // b and c are idle and replaced at once; their old nested boxes go, the new ones get later
    // serials, so a's comes first: abcc.
    ASSERT_TRUE(Succeeded(Compile("b = { {} }\nc = { {} {} }")));
    EXPECT_EQ(order(), "abcc");
}

} // namespace
