#pragma once

// The interpreter's per-sample path, inline for the box render that runs it
// for every sequence of every voice at every sample. The rest of the
// interpreter is in Interpreter.cpp.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "model/Box.h"
#include "model/BoxInstance.h"
#include "Engine.h"
#include "runtime/Oscillators.h"
#include "SafeConvert.h"
#include "model/Sequence.h"
#include "model/SequenceInstance.h"
#include "runtime/Voice.h"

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

// The sample kinds are tested in row order and the last is taken untested:
// an if-chain of direct calls, most used first, with no jump table.
template <size_t ROW>
inline float SEQUENCE_INSTANCE_DATA::MakeSampleFromRow(int32_t type, float operand)
{
    static_assert(kInlineSampleKinds > 0 && kInlineSampleKinds < kSampleItemTypes.size());
    if constexpr (ROW == kInlineSampleKinds)
        return RenderSampleOutOfLine(type, operand) * gain;
    else
    {
        constexpr int32_t kind = kSampleItemTypes[ROW];
        if (type == kind)
            return RenderItemSample<kind>(*oscillatorState, operand) * gain;
        return MakeSampleFromRow<ROW + 1>(type, operand);
    }
}

template <size_t ROW>
inline float SEQUENCE_INSTANCE_DATA::RenderSampleFromRow(int32_t type, float operand)
{
    constexpr int32_t kind = kSampleItemTypes[ROW];
    if constexpr (ROW + 1 == kSampleItemTypes.size())
        return RenderItemSample<kind>(*oscillatorState, operand);
    else
    {
        if (type == kind)
            return RenderItemSample<kind>(*oscillatorState, operand);
        return RenderSampleFromRow<ROW + 1>(type, operand);
    }
}

inline float SEQUENCE_INSTANCE_DATA::MakeSample(int32_t type, float operand)
{
    StepFade();
    return MakeSampleFromRow<0>(type, operand);
}

inline bool SEQUENCE_INSTANCE_DATA::RenderSampleItem(const SEQUENCE_ITEM& item, float* out)
{
    if (!IsSampleItem(item.type))
        return false;
    *out = MakeSample(item.type, EvaluateOperand(item.value, this));
    return true;
}

inline const float* SEQUENCE_INSTANCE_DATA::FindQuickOperand(const SEQUENCE_ITEM& item) const
{
    if (item.quickOperand == QUICK_CONSTANT)
        return &item.quickConstant;
    if (item.quickOperand != QUICK_SLOT || !HasSlot(item.value.slot))
        return nullptr;
    const VARIABLE_SLOT& slot = slots[item.value.slot];
    if (slot.isLocal)
        return &slot.value;
    if (slot.target != nullptr && slot.target->isLocal)
        return &slot.target->value;
    return nullptr;
}

inline bool SEQUENCE_INSTANCE_DATA::RenderQuickly(int32_t depth, float* out,
                                                  const VOICE_CONTEXT* context)
{
    // Most samples of a playing sequence come from one sample item, at most
    // after the loop jump that nothing can stop: no release, no while
    // condition. Everything else (start, end, duration out, release, calls,
    // items that take no time, operands that need evaluating) is left to
    // RenderSteps.
    if (remaining == 0 || depth >= kMaxDepth)
        return false;
    if (currentItem == quick.fromItem)
    {
        if (quick.viaLoop && context->released != 0)
            return false;
        *out = MakeSample(quick.type, *quick.operand);
        currentItem = quick.nextItem;
        CountSample();
        return true;
    }

    if (!started)
        return false;
    const CSequence& steps = *sequence;
    int32_t index = currentItem;
    const bool viaLoop = index == steps.releaseIndex;
    if (viaLoop)
    {
        if (context->released != 0 || steps.quickLoopIndex < 0)
            return false;
        index = steps.quickLoopIndex;
    }
    // Only a sequence compiled to its end item has one; that item keeps the
    // current item within the vector.
    if (steps.releaseItem == nullptr)
        return false;
    const SEQUENCE_ITEM& item = steps.items[static_cast<size_t>(index)];
    const float* operand = FindQuickOperand(item);
    if (operand == nullptr)
        return false;

    quick.fromItem = currentItem;
    quick.nextItem = index + 1;
    quick.viaLoop = viaLoop;
    quick.type = item.type;
    quick.operand = operand;
    *out = MakeSample(item.type, *operand);
    currentItem = index + 1;
    CountSample();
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

inline bool BOX_INSTANCE_DATA::RenderQuickly(int32_t depth, float* out, VOICE_CONTEXT* context,
                                             bool depthMarkChecked)
{
    // One sequence whose next sample comes quickly. The engine through the
    // box, whose lines every voice shares, not through this record's own
    // first line. The quick path reads no release owner, so the claim can
    // follow it.
    SEQUENCE_INSTANCE_DATA* first = firstSequenceRecord;
    if (first == nullptr || first->nextInBox != nullptr ||
        (!depthMarkChecked && box->engine->depthExceeded) ||
        !first->RenderQuickly(depth, out, context))
        return false;
    ClaimRelease(first, context);
    return KeepFinite(out);
}

inline bool CVoice::RenderQuickly(float* out)
{
    // The engine walks the voices only while no render has reached the depth
    // limit.
    return rootRecord != nullptr && rootRecord->RenderQuickly(0, out, &context, true);
}
