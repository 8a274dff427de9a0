// Sequence frames: parameter pops, conditions, labels, blockquotes, nested
// boxes and the errors of the sequence grammar, compiled through the engine.

#include <gtest/gtest.h>

#include <string>

#include "support/EngineHarness.h"
#include "support/SequenceDump.h"

using sequence_dump::FirstSequence;
using sequence_dump::Items;
using sequence_dump::Value;

namespace
{
// Compiles the script on a fresh engine, expecting success.
class CompiledScript : public CEngineHarness
{
public:
    explicit CompiledScript(const std::string& script) : CEngineHarness(script) {}

    // Every script below names the box under test b; B hands back the first sequence of that box,
    // and the loops assert it is not null before reading through it.
    CSequence* B() { return FirstSequence(Box("b")); }
};

// One expected frame: items is the space-separated dump from Items, and the two indexes are where
// loopItem and releaseItem must point. Without @loop the loop index stays 0, and without @release
// the release mark sits on the end item.
struct FrameCase
{
    const char* script;
    const char* items;
    int loopIndex;
    int releaseIndex;
    bool hasLoop;
};

TEST(SequenceParserTest, ItemsLabelsAndPops)
{
    // Traced example: in b:%a:%n the pops come first, in reverse order of the parameters, so
    // sqr(4) is index 2 and end is index 3, where the release mark falls. With two @release labels
    // the later one wins, marking sqr(8) at index 1. A label just before the closing brace still
    // sets hasLoop but leaves the index at its default 0.
    const FrameCase cases[] = {
        {"b = {}", "end", 0, 0, false},
        {"b:%a:%n = { sqr(4) }", "pop(%n) pop(%a) sqr(4) end", 0, 3, false},
        {"b = { vol(1) @loop sqr(4) }", "vol(1) sqr(4) end", 1, 2, true},
        // A label right before the brace marks nothing.
        {"b = { sqr(4) @loop }", "sqr(4) end", 0, 1, true},
        {"b:%a = { sqr(4) @loop }", "pop(%a) sqr(4) end", 0, 2, true},
        {"b = { sqr(1) @release }", "sqr(1) end", 0, 1, false},
        {"b = { @loop sqr(4) @release sqr(8) }", "sqr(4) sqr(8) end", 0, 1, true},
        {"b = { @release sqr(4) @release sqr(8) @loop }", "sqr(4) sqr(8) end", 0, 1, true},
        // The mark falls on the first item the next statement appends.
        {"b = { sqr(1) @loop `12` }", "sqr(1) level(-1) level(-0.75) end", 1, 3, true},
        {"b = { sqr(1) @release { sqr(2) } }", "sqr(1) call({0}) end", 0, 1, false},
        {"c:%x = {}\nb = { sqr(1) @loop c: 5 }", "sqr(1) push(5) call(c) end", 1, 3, true},
        // A call left pending by squashing is emitted before the label.
        {"c:%x = {}\nb = { c: 1 2 @loop sqr(3) }", "push(1) call(c) push(2) call(c) sqr(3) end", 4,
         5, true},
    };
    for (const FrameCase& c : cases)
    {
        CompiledScript compiled(c.script);
        const CSequence* sequence = compiled.B();
        ASSERT_NE(sequence, nullptr) << c.script;
        EXPECT_EQ(Items(sequence), c.items) << c.script;
        EXPECT_EQ(sequence->loopIndex, c.loopIndex) << c.script;
        EXPECT_EQ(sequence->releaseIndex, c.releaseIndex) << c.script;
        EXPECT_EQ(sequence->hasLoop, c.hasLoop) << c.script;
        // The item pointers are compared with element addresses, so they must point into the
        // sequence's own final items and agree with the indexes.
        EXPECT_EQ(sequence->loopItem, &sequence->items[c.loopIndex]) << c.script;
        EXPECT_EQ(sequence->releaseItem, &sequence->items[c.releaseIndex]) << c.script;
    }
}

TEST(SequenceParserTest, OnlyTheFirstSequenceOfABoxPopsItsParameters)
{
    CompiledScript compiled("b:%a:%n = { sqr(4) } { saw(8) }");
    const CBox* box = compiled.Box("b");
    ASSERT_EQ(box->sequences.size(), 2u);
    auto first = box->sequences.begin();
    auto second = std::next(first);
    // begin and std::next walk the sequences in key order; the first key being lower makes that
    // order the written one, so the sequence with the pops is the one written first.
    EXPECT_LT(first->first, second->first);
    EXPECT_EQ(Items(first->second), "pop(%n) pop(%a) sqr(4) end");
    EXPECT_EQ(Items(second->second), "saw(8) end");
}

// Expected dumps from Value of the duration and the condition, and whether the condition came from
// while rather than if.
struct ConditionCase
{
    const char* script;
    const char* duration;
    const char* condition;
    bool isWhile;
};

TEST(SequenceParserTest, ConditionsKeepTheLastOfEachKind)
{
    // Without dur or a condition the dumps are i-1 and 1. if and while share one condition, so in
    // while(1) if(0) the later if gives 0 and clears isWhile. Unit traces: ~1 is one second, 48000
    // samples; !0.5 is half a beat, 0.5 × 24000 = 12000; c4 gives the same 183 that note 60 folds
    // to at this rate. A plain -5 shows without the i prefix that the folded integers carry.
    const ConditionCase cases[] = {
        {"b = {}", "i-1", "1", false},
        {"b = dur(100) dur(200) {}", "200", "1", false},
        {"b = if(1) while(%x) {}", "i-1", "%x", true},
        {"b = while(1) if(0) {}", "i-1", "0", false},
        // Unit prefixes fold constants to whole samples at 48 kHz and 120 bpm.
        {"b = dur(~1) {}", "i48000", "1", false},
        {"b = dur(!0.5) {}", "i12000", "1", false},
        {"b = dur(c4) {}", "i183", "1", false},
        {"b = dur(-5) {}", "-5", "1", false},
        // Variables keep their prefix for the interpreter.
        {"b = dur(%d) if(-%c) {}", "%d", "-%c", false},
        {"b = dur(#%n) {}", "#%n", "1", false},
        {"b = if(abc) {}", "i-1", "'abc'", false},
        {"b = while(\"abc\") {}", "i-1", "'abc'", true},
    };
    for (const ConditionCase& c : cases)
    {
        CompiledScript compiled(c.script);
        const CSequence* sequence = compiled.B();
        ASSERT_NE(sequence, nullptr) << c.script;
        EXPECT_EQ(Value(*sequence, sequence->duration), c.duration) << c.script;
        EXPECT_EQ(Value(*sequence, sequence->condition), c.condition) << c.script;
        EXPECT_EQ(sequence->isWhile, c.isWhile) << c.script;
    }
}

TEST(SequenceParserTest, BlockquotesGiveLevelsNoiseAndLetterCalls)
{
    // Digits map to levels in quarter steps, (digit - 5) / 4, so 1 is -1, 5 is 0 and 9 is 1; _ and
    // - give -1 and 1, and 0 gives 0. Whitespace is skipped and // drops the rest of its line,
    // which is why 3 and 4 vanish in the third case. ? is noise, and a letter calls the box of
    // that name, here even b itself.
    const std::pair<const char*, const char*> cases[] = {
        {"b = { `123456789` }", "level(-1) level(-0.75) level(-0.5) level(-0.25) level(0) "
                                "level(0.25) level(0.5) level(0.75) level(1) end"},
        {"b = { `_-0` }", "level(-1) level(1) level(0) end"},
        {"b = { ` 1 \n 2 // 3 4\n 5 ` }", "level(-1) level(-0.75) level(0) end"},
        // Letters never join; one naming no live box is skipped.
        {"a = {}\nb = { `a?zb` }", "call(a) noise call(b) end"},
        {". = {}\nb = { `.` }", "call(.) end"},
        {"b = { sqr(1) `3` sqr(2) }", "sqr(1) level(-0.5) sqr(2) end"},
        // A closing brace ends the sequence with the blockquote still open.
        {"b = { `12}", "level(-1) level(-0.75) end"},
        // Squashing stops at the backquote: digits inside are levels.
        {"n:%a = {}\nb = { n: 1 2 `3` }", "push(1) call(n) push(2) call(n) level(-0.5) end"},
    };
    for (const auto& c : cases)
    {
        CompiledScript compiled(c.first);
        EXPECT_EQ(Items(compiled.B()), c.second) << c.first;
    }
}

TEST(SequenceParserTest, NestedBoxesAreCalledInPlaceAndOwnedByTheSequence)
{
    CompiledScript compiled("b = { { sqr(4) } { saw(4) } }");
    CSequence* outer = compiled.B();
    // call({0}) names the nested box by its key in nestedBoxes, keys following the order in which
    // the braces appear.
    EXPECT_EQ(Items(outer), "call({0}) call({1}) end");
    ASSERT_EQ(outer->nestedBoxes.size(), 2u);
    const char* const nestedItems[] = {"sqr(4) end", "saw(4) end"};
    for (int key = 0; key < 2; ++key)
    {
        // Each key k must match the box of the k-th item, carry no name, and point back to the
        // outer sequence as its parent.
        const CBox* nested = outer->nestedBoxes.at(key);
        EXPECT_EQ(outer->items[key].box, nested);
        EXPECT_TRUE(nested->name.empty());
        EXPECT_EQ(nested->parentSequence, outer);
        EXPECT_EQ(Items(FirstSequence(nested)), nestedItems[key]);
    }
    // The engine also keeps the nested boxes in anonymousBoxes; this script has exactly these two.
    EXPECT_EQ(compiled.engine.anonymousBoxes.size(), 2u);
}

TEST(SequenceParserTest, NestedBoxMayOpenWithConditions)
{
    // The dur(10) after the opening brace belongs to the inner box: it becomes the inner
    // sequence's duration, while the outer sequence holds only the call.
    CompiledScript compiled("b = { dur(10) { sqr(4) } }");
    CSequence* outer = compiled.B();
    EXPECT_EQ(Items(outer), "call({0}) end");
    const CSequence* inner = FirstSequence(outer->nestedBoxes.at(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Value(*inner, inner->duration), "10");
    EXPECT_EQ(Items(inner), "sqr(4) end");
}

TEST(SequenceParserTest, NestedSequenceSeesTheVariablesOfItsEnclosingSequence)
{
    // The inner sequence reads %a, which the outer sequence assigned before the nested brace.
    CompiledScript compiled("b = { %a = 1 { %c = %a } }");
    CSequence* outer = compiled.B();
    CSequence* inner = FirstSequence(outer->nestedBoxes.at(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetParentOwner(), outer);
    EXPECT_EQ(outer->GetParentOwner(), compiled.Box("b"));
    const VARIABLE_BINDING a = inner->variables.at('a');
    EXPECT_EQ(a.ownerKind, OWNER_SEQUENCE);
    // Depth 1 means the binding was found one owner out, in the outer sequence, so ownerKind is
    // that owner's kind rather than local.
    EXPECT_EQ(a.depth, 1);
    // Scope names append the box name, so the sequence of the unnamed nested box ends with an
    // empty suffix.
    EXPECT_EQ(inner->GetScopeName(), "sequence_of_box_");
    EXPECT_EQ(outer->GetScopeName(), "sequence_of_box_b");
}

TEST(SequenceParserTest, ErrorsStopTheCompilationWithTheirPosition)
{
    // Each message is LINE, COLUMN and text ending in a newline, exactly as Compile returns it;
    // every case starts from a fresh harness so no earlier box or error carries over.
    const std::pair<const char*, const char*> cases[] = {
        {"b = dur(5) sqr(4)", "LINE 1 COLUMN 11: Expected '{'\n"},
        {"b = dur(1, 2) {}", "LINE 1 COLUMN 10: dur expects only a single parameter\n"},
        {"b = if(1, 2) {}", "LINE 1 COLUMN 9: 'if' expects only a single parameter\n"},
        {"b = while(1, 2) {}", "LINE 1 COLUMN 12: 'while' expects only a single parameter\n"},
        {"b = dur() {}", "LINE 1 COLUMN 9: (E1) Expected a numeric constant\n"},
        {"b = { bpm(120) }", "LINE 1 COLUMN 6: Unexpected token\n"},
        {"b = { \"text\" }", "LINE 1 COLUMN 6: Unexpected token\n"},
        {"b = { $ }", "LINE 1 COLUMN 6: Unexpected token\n"},
        {"b = { maxinst(2) }", "LINE 1 COLUMN 6: Unexpected token\n"},
        {"b = {\n  sqr(4)", "LINE 2 COLUMN 9: Unexpected token\n"},
        {"b = { `1#` }", "LINE 1 COLUMN 9: Unexpected token\n"},
        {"b = { `1", "LINE 1 COLUMN 9: Unexpected token\n"},
        {"b = { `1 / 2` }", "LINE 1 COLUMN 9: Unexpected token\n"},
        // The box ends after its first sequence; the top level meets "dur".
        {"b = dur(5) { } dur(6) { }",
         "LINE 1 COLUMN 15: Syntax error. A global command or a box identifier expected.\n"},
        // A bad variable stops the parse like any token out of place.
        {"b = { %$ }", "LINE 1 COLUMN 6: Unexpected token\n"},
    };
    for (const auto& c : cases)
    {
        CEngineHarness harness;
        EXPECT_EQ(harness.Compile(c.first), c.second) << c.first;
    }
}

TEST(SequenceParserTest, FailedSequenceKeepsItsItemsWithoutAnEndItem)
{
    // The error comes at bpm, after @loop and saw(2) have already been handled.
    CEngineHarness harness;
    EXPECT_EQ(harness.Compile("b = { sqr(4) @loop saw(2) bpm }"),
              "LINE 1 COLUMN 26: Unexpected token\n");
    const CSequence* sequence = FirstSequence(harness.Box("b"));
    ASSERT_NE(sequence, nullptr);
    // Items appended before the error stay, but no end item is added, and both mark pointers stay
    // null even though @loop was seen.
    EXPECT_EQ(Items(sequence), "sqr(4) saw(2)");
    EXPECT_EQ(sequence->loopItem, nullptr);
    EXPECT_EQ(sequence->releaseItem, nullptr);
}
} // namespace
