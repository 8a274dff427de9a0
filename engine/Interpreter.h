#pragma once

// The interpreter's per-sample path, inline for the box render that runs it
// for every sequence of every voice at every sample. The rest of the
// interpreter is in Interpreter.cpp.

#include <cmath>
#include <cstdint>

#include "Box.h"
#include "BoxInstance.h"
#include "Engine.h"
#include "Oscillators.h"
#include "SafeConvert.h"
#include "Sequence.h"
#include "SequenceInstance.h"
#include "Voice.h"

// SCRIPT_VALUE::Evaluate with its common cases inline: operands are mostly
// folded constants or plain variables.
inline float EvaluateOperand(const SCRIPT_VALUE& value, CNumericVariablesState* state)
{
    if (value.unit == UNIT_NONE)
    {
        if (value.kind == VALUE_VARIABLE)
            return state->ReadSlot(value.slot);
        if (value.kind == VALUE_INTEGER)
            return static_cast<float>(value.intValue);
        if (value.kind == VALUE_FLOAT)
            return value.floatValue;
    }
    return value.Evaluate(state);
}

inline int64_t EvaluateTruncated(const SCRIPT_VALUE& value, CNumericVariablesState* state)
{
    return TruncToInt64(EvaluateOperand(value, state));
}

inline float SEQUENCE_INSTANCE_DATA::RenderTone(int32_t type, float operand)
{
    StepFade();
    if (type == ITEM_SQUARE)
        return RenderSquare(*oscillatorState, TruncToInt64(operand)) * gain;
    if (type == ITEM_SAW)
        return RenderSaw(*oscillatorState, TruncToInt64(operand)) * gain;
    return operand * gain;
}

inline bool SEQUENCE_INSTANCE_DATA::RenderSampleItem(const SEQUENCE_ITEM& item, float* out)
{
    switch (item.type)
    {
    case ITEM_SQUARE:
    case ITEM_SAW:
    case ITEM_LEVEL:
    case ITEM_OUT:
        *out = RenderTone(item.type, EvaluateOperand(item.value, this));
        return true;
    case ITEM_NOISE:
        StepFade();
        *out = RenderWhiteNoise() * gain;
        return true;
    case ITEM_NOISE5:
        StepFade();
        *out = RenderNoise5(*oscillatorState, EvaluateTruncated(item.value, this)) * gain;
        return true;
    case ITEM_NOISE17E:
        StepFade();
        *out = RenderNoise17e(*oscillatorState, EvaluateTruncated(item.value, this)) * gain;
        return true;
    default:
        return false;
    }
}

inline bool SEQUENCE_INSTANCE_DATA::RenderQuickly(int32_t depth, float* out,
                                                  const VOICE_CONTEXT* context)
{
    // Most samples of a playing sequence come from one tone item, at most
    // after the loop jump that nothing can stop: no release, no while
    // condition. Everything else (start, end, duration out, release, calls,
    // noise, items that take no time) is left to RenderSteps. This path calls
    // nothing, so the box render around it needs no stack frame.
    if (!started || remaining == 0 || depth >= kMaxDepth)
        return false;
    const CSequence& steps = *sequence;
    int32_t index = currentItem;
    if (index == steps.releaseIndex)
    {
        if (context->released != 0 || !steps.hasLoop || steps.isWhile)
            return false;
        index = steps.loopIndex;
    }
    // Only a sequence compiled to its end item has one; that item keeps the
    // current item within the vector.
    if (steps.releaseItem == nullptr)
        return false;

    const SEQUENCE_ITEM& item = steps.items[static_cast<size_t>(index)];
    float operand;
    if (item.quickOperand == QUICK_SLOT)
        operand = slots[item.value.slot].Get();
    else if (item.quickOperand == QUICK_CONSTANT)
        operand = item.quickConstant;
    else
        return false;
    *out = RenderTone(item.type, operand);
    currentItem = index + 1;
    --remaining;
    return true;
}

inline void BOX_INSTANCE_DATA::ClaimRelease(const SEQUENCE_INSTANCE_DATA* record,
                                            VOICE_CONTEXT* context) const
{
    if (context->releaseOwner == 0 && record->sequence->hasLoop)
        context->releaseOwner = box->serial;
}

// An expression can yield an infinite or NaN level; keep it out of the mix.
inline bool KeepFinite(float* out)
{
    if (!std::isfinite(*out))
        *out = 0.0f;
    return true;
}

inline bool BOX_INSTANCE_DATA::RenderQuickly(int32_t depth, float* out, VOICE_CONTEXT* context)
{
    // One sequence whose next sample comes quickly. The engine through the
    // box, whose lines every voice shares, not through this record's own
    // first line. The quick path reads no release owner, so the claim can
    // follow it.
    SEQUENCE_INSTANCE_DATA* first = firstSequenceRecord;
    if (first == nullptr || first->nextInBox != nullptr || box->engine->depthExceeded ||
        !first->RenderQuickly(depth, out, context))
        return false;
    ClaimRelease(first, context);
    return KeepFinite(out);
}

inline bool CVoice::RenderQuickly(float* out)
{
    return rootRecord != nullptr && rootRecord->RenderQuickly(0, out, &context);
}
