/*
 * Checks how single-byte variable names resolve along a chain of CNumericVariablesOwner scopes and
 * how CNumericVariablesState binds storage for them. A mention not found outward becomes a local;
 * one found in an enclosing owner is recorded with that owner's kind, its depth and its index
 * there, and every entry takes the next slot in order of first mention. Once names are resolved
 * each state is bound, and inherited slots then reach the outer state of that kind found through
 * GetStateOf, so reads and writes land where the value is stored.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Engine.h"
#include "model/ScriptValue.h"
#include "model/Variables.h"

namespace
{
// A scope of any kind with a fixed parent.
class TestOwner final : public CNumericVariablesOwner
{
public:
    TestOwner(int32_t kind, CNumericVariablesOwner* parentOwner)
        : CNumericVariablesOwner(kind), parent(parentOwner)
    {
    }
    CNumericVariablesOwner* GetParentOwner() override { return parent; }
    std::string GetScopeName() override { return "test"; }

private:
    CNumericVariablesOwner* parent;
};

// A running scope that finds the states of enclosing owners by kind.
class TestState final : public CNumericVariablesState
{
public:
    explicit TestState(CNumericVariablesOwner* stateOwner)
        : CNumericVariablesState(nullptr, stateOwner)
    {
    }
    // The second argument is ignored; a kind missing from outer gives null.
    CNumericVariablesState* GetStateOf(int32_t kind, int32_t) override
    {
        const auto found = outer.find(kind);
        return found == outer.end() ? nullptr : found->second;
    }
    std::string GetScopeName() override { return "test"; }

    std::map<int32_t, CNumericVariablesState*> outer;
};

// engine <- voice <- box <- sequence, as for a sequence of a named box.
struct Chain
{
    // Members are initialized in declaration order, so each parent pointer refers to a member
    // already built.
    TestOwner engine{OWNER_ENGINE, nullptr};
    TestOwner voice{OWNER_VOICE, &engine};
    TestOwner box{OWNER_BOX, &voice};
    TestOwner sequence{OWNER_SEQUENCE, &box};
};

void ExpectBinding(const VARIABLE_BINDING& b, int32_t kind, int32_t depth, int32_t index,
                   int32_t slot)
{
    EXPECT_EQ(b.ownerKind, kind);
    EXPECT_EQ(b.depth, depth);
    EXPECT_EQ(b.index, index);
    EXPECT_EQ(b.slot, slot);
}
} // namespace

TEST(VariableResolution, SlotsFollowFirstMentionLocalOrInherited)
{
    Chain c;
    c.engine.ResolveVariable('x');
    c.engine.ResolveVariable('g'); // engine index 1
    c.voice.ResolveVariable('v');
    c.voice.ResolveVariable('n'); // voice index 1
    c.box.ResolveVariable('p');   // box index 0

    // Slots number the sequence's entries in mention order, q to a as 0 to 4. For g the depth is
    // 3, sequence to box to voice to engine, and its index 1 is the engine's own; a local's index
    // equals its slot, so a gets 4. The engine's x is never mentioned here and takes no slot.
    ExpectBinding(c.sequence.ResolveVariable('q'), OWNER_LOCAL, 0, 0, 0);
    ExpectBinding(c.sequence.ResolveVariable('g'), OWNER_ENGINE, 3, 1, 1);
    ExpectBinding(c.sequence.ResolveVariable('n'), OWNER_VOICE, 2, 1, 2);
    ExpectBinding(c.sequence.ResolveVariable('p'), OWNER_BOX, 1, 0, 3);
    ExpectBinding(c.sequence.ResolveVariable('a'), OWNER_LOCAL, 0, 4, 4);
    // A second mention answers the same binding and adds nothing.
    ExpectBinding(c.sequence.ResolveVariable('q'), OWNER_LOCAL, 0, 0, 0);
    EXPECT_EQ(c.sequence.variables.size(), 5u);

    EXPECT_EQ(c.sequence.FindOwnVariable('a'), 4);
    EXPECT_EQ(c.sequence.FindOwnVariable('g'), -1) << "inherited entries are not own";
    EXPECT_EQ(c.sequence.FindOwnVariable('z'), -1);
    EXPECT_EQ(c.sequence.GetSlotIndex('g'), 1);
    EXPECT_EQ(c.sequence.GetSlotIndex('z'), -1);
}

TEST(VariableResolution, InnerMentionFirstDeclaresTwoSeparateVariables)
{
    TestOwner outer(OWNER_SEQUENCE, nullptr);
    TestOwner inner(OWNER_SEQUENCE, &outer);
    // Resolving in inner first finds no x outward, so inner declares a local; the outer's later
    // declaration makes a separate variable.
    ExpectBinding(inner.ResolveVariable('x'), OWNER_LOCAL, 0, 0, 0);
    ExpectBinding(outer.ResolveVariable('x'), OWNER_LOCAL, 0, 0, 0);
    // Once declared, the inner scope keeps its own.
    EXPECT_EQ(inner.FindOwnVariable('x'), 0);
}

TEST(VariableResolution, CharactersAreDistinctBytes)
{
    TestOwner owner(OWNER_SEQUENCE, nullptr);
    owner.ResolveVariable('a');
    owner.ResolveVariable('A');
    // A byte above 127 is a name like any other and gets its own slot, 2, apart from a and A.
    owner.ResolveVariable(static_cast<char>(0xE9));
    EXPECT_EQ(owner.GetSlotIndex('A'), 1);
    EXPECT_EQ(owner.GetSlotIndex(static_cast<char>(0xE9)), 2);
}

TEST(VariableResolution, DeclarationPastTheSlotsIsRefused)
{
    Chain c;
    const char global = static_cast<char>(250);
    c.engine.ResolveVariable(global);
    // The sequence is filled with kVariableSlots locals named by bytes from 1 up; the engine's
    // global was declared first so that refusing an inherited entry can be tested too.
    for (int i = 0; i < kVariableSlots; ++i)
        c.sequence.ResolveVariable(static_cast<char>(i + 1));
    ASSERT_EQ(c.sequence.variables.size(), static_cast<size_t>(kVariableSlots));

    // Neither a new local nor an inherited entry fits any more.
    EXPECT_EQ(c.sequence.ResolveVariable(static_cast<char>(200)).slot, kNoSlot);
    EXPECT_EQ(c.sequence.ResolveVariable(global).slot, kNoSlot);
    EXPECT_EQ(c.sequence.ResolveVariable(static_cast<char>(200)).slot, kNoSlot);
    EXPECT_EQ(c.sequence.variables.size(), static_cast<size_t>(kVariableSlots));

    // A refused name has no slot: FindSlot gives null, a write to kNoSlot is dropped and a read
    // gives 0, as does a SCRIPT_VALUE naming it.
    TestState state(&c.sequence);
    state.BindVariables();
    EXPECT_EQ(state.FindSlot(static_cast<char>(200)), nullptr);
    state.WriteSlot(kNoSlot, 5.0f);
    EXPECT_EQ(state.ReadSlot(kNoSlot), 0.0f);

    SCRIPT_VALUE refused;
    refused.SetVariable(kNoSlot, UNIT_NONE);
    EXPECT_EQ(refused.Evaluate(&state), 0.0f);
}

struct BoundChain : ::testing::Test
{
    // Owners resolve first, then each state gets the outer states of every enclosing kind, and
    // binding runs from the engine inward.
    BoundChain()
    {
        c.engine.ResolveVariable('g');
        c.voice.ResolveVariable('n');
        c.box.ResolveVariable('p');
        c.sequence.ResolveVariable('g');
        c.sequence.ResolveVariable('n');
        c.sequence.ResolveVariable('p');
        c.sequence.ResolveVariable('a');
        voiceState.outer[OWNER_ENGINE] = &engineState;
        boxState.outer = {{OWNER_VOICE, &voiceState}, {OWNER_ENGINE, &engineState}};
        sequenceState.outer = {
            {OWNER_BOX, &boxState}, {OWNER_VOICE, &voiceState}, {OWNER_ENGINE, &engineState}};
        for (CNumericVariablesState* s : {static_cast<CNumericVariablesState*>(&engineState),
                                          static_cast<CNumericVariablesState*>(&voiceState),
                                          static_cast<CNumericVariablesState*>(&boxState),
                                          static_cast<CNumericVariablesState*>(&sequenceState)})
            s->BindVariables();
    }

    Chain c;
    TestState engineState{&c.engine};
    TestState voiceState{&c.voice};
    TestState boxState{&c.box};
    TestState sequenceState{&c.sequence};
};

TEST_F(BoundChain, InnerSlotsReachTheStatesThatStoreTheValues)
{
    engineState.FindSlot('g')->Set(2.0f);
    voiceState.FindSlot('n')->Set(60.0f);
    boxState.FindSlot('p')->Set(7.0f);

    EXPECT_EQ(sequenceState.FindSlot('g')->Get(), 2.0f);
    EXPECT_EQ(sequenceState.FindSlot('n')->Get(), 60.0f);
    EXPECT_EQ(sequenceState.FindSlot('p')->Get(), 7.0f);
    EXPECT_EQ(sequenceState.FindSlot('a')->Get(), 0.0f);

    // Writes go through to the storing state.
    sequenceState.WriteSlot(c.sequence.GetSlotIndex('g'), 9.0f);
    EXPECT_EQ(engineState.FindSlot('g')->Get(), 9.0f);
    sequenceState.FindSlot('a')->Set(3.0f);
    EXPECT_EQ(sequenceState.ReadSlot(c.sequence.GetSlotIndex('a')), 3.0f);
}

TEST_F(BoundChain, BindingAgainKeepsValuesAndSetsUpOnlyNewEntries)
{
    engineState.FindSlot('g')->Set(4.0f);
    // Declaring h after binding and binding again gives h a zeroed slot while g keeps 4, and the
    // sequence's inherited g still reads it.
    c.engine.ResolveVariable('h');
    engineState.BindVariables();
    EXPECT_EQ(engineState.FindSlot('g')->Get(), 4.0f);
    EXPECT_EQ(engineState.FindSlot('h')->Get(), 0.0f);
    EXPECT_EQ(sequenceState.FindSlot('g')->Get(), 4.0f);
}

// A global declared by a mention but not bound yet has no storage: it reads
// 0 and drops writes, directly and through inner states, until bound.
TEST_F(BoundChain, DeclaredButUnboundGlobalReadsZeroUntilBound)
{
    c.engine.ResolveVariable('u');
    VARIABLE_SLOT* global = engineState.FindSlot('u');
    ASSERT_NE(global, nullptr);
    global->Set(5.0f);
    EXPECT_EQ(global->Get(), 0.0f);

    c.sequence.ResolveVariable('u');
    sequenceState.BindVariables();
    VARIABLE_SLOT* inner = sequenceState.FindSlot('u');
    inner->Set(6.0f);
    EXPECT_EQ(inner->Get(), 0.0f);

    // Binding the engine state afterwards is enough: the sequence slot bound earlier now writes
    // through to it.
    engineState.BindVariables();
    inner->Set(8.0f);
    EXPECT_EQ(global->Get(), 8.0f);
}

TEST_F(BoundChain, CopiedStateKeepsFlagsValuesAndTargets)
{
    boxState.FindSlot('p')->Set(1.5f);
    // A state built with no owner takes its owner from CopySlots.
    TestState copy(nullptr);
    copy.CopySlots(boxState);
    EXPECT_EQ(copy.owner, &c.box);
    EXPECT_EQ(copy.FindSlot('p')->Get(), 1.5f);
    copy.FindSlot('p')->Set(2.5f);
    EXPECT_EQ(boxState.FindSlot('p')->Get(), 1.5f) << "a local value is copied, not shared";

    TestState sequenceCopy(nullptr);
    sequenceCopy.CopySlots(sequenceState);
    sequenceCopy.FindSlot('p')->Set(3.5f);
    EXPECT_EQ(boxState.FindSlot('p')->Get(), 3.5f) << "a target still points outwards";
}

// The real voice description sits between every box and the engine, so n and
// v in a box are the voice's even when a global of that name exists.
TEST(VoiceScope, NoteAndVelocityShadowGlobals)
{
    CEngine engine(48000);
    engine.ResolveVariable('n');
    // The box's parent is the engine's voice description, itself parented to the engine; the voice
    // holds v at index 0 and n at index 1, so n binds to the voice at depth 1 despite the engine's
    // own n.
    TestOwner box(OWNER_BOX, engine.voiceDescription);
    ExpectBinding(box.ResolveVariable('v'), OWNER_VOICE, 1, 0, 0);
    ExpectBinding(box.ResolveVariable('n'), OWNER_VOICE, 1, 1, 1);
    EXPECT_EQ(engine.voiceDescription->GetParentOwner(), &engine);
}
