// The run-time half of SEQUENCE_INSTANCE_DATA; Interpreter.cpp renders it.

#include "model/SequenceInstance.h"

#include "model/Box.h"
#include "Engine.h"
#include "model/Sequence.h"
#include "runtime/Voice.h"

CNumericVariablesState* SEQUENCE_INSTANCE_DATA::GetStateOf(int32_t ownerKind, int32_t depth)
{
    switch (ownerKind)
    {
    case OWNER_SEQUENCE:
    {
        SEQUENCE_INSTANCE_DATA* state = this;
        for (int32_t step = 0; step < depth && state != nullptr; ++step)
            state = state->parent;
        return state;
    }
    case OWNER_BOX:
    {
        // The only box in a sequence's chain is the outermost named one.
        SEQUENCE_INSTANCE_DATA* state = this;
        while (state->box->parentSequence != nullptr && state->parent != nullptr)
            state = state->parent;
        return state->box->FindInstance(state->boxInstanceId);
    }
    case OWNER_VOICE:
        return voice;
    case OWNER_ENGINE:
        return engine;
    default:
        return nullptr;
    }
}

std::string SEQUENCE_INSTANCE_DATA::GetScopeName()
{
    return sequence->GetScopeName() + "_I";
}

OSCILLATOR_STATE* SEQUENCE_INSTANCE_DATA::GetOscillatorState()
{
    SEQUENCE_INSTANCE_DATA* state = this;
    while (!state->ownOscillator && state->parent != nullptr)
        state = state->parent;
    return &state->oscillator;
}

// A duration below 0 means none, however far below: dur(-1e30) or a
// parameter of -inf (truncated to INT64_MIN) plays like a sequence without dur.
void SEQUENCE_INSTANCE_DATA::RestartDuration()
{
    remaining = EvaluateValue(sequence->duration, this);
}
