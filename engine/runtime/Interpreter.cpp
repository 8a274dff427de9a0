// The interpreter: how a SEQUENCE_INSTANCE_DATA plays, item by item.

#include <cstdio>
#include <string>

#include "model/Box.h"
#include "Engine.h"
#include "runtime/Interpreter.h"
#include "model/Sequence.h"
#include "model/SequenceInstance.h"
#include "runtime/Voice.h"

namespace
{
// Non-sample items one call of a sequence may run before it gives up.
constexpr int32_t kMaxItemsPerCall = 256;
} // namespace

bool SEQUENCE_INSTANCE_DATA::Render(int32_t depth, float* out, VOICE_CONTEXT* context)
{
    return RenderQuickly(depth, out, context) || RenderSteps(depth, out, context);
}

float SEQUENCE_INSTANCE_DATA::RenderSampleOutOfLine(int32_t type, float operand)
{
    return RenderSampleFromRow<kInlineSampleKinds>(type, operand);
}

void SEQUENCE_INSTANCE_DATA::ExecuteNonSampleItem(const SEQUENCE_ITEM& item, VOICE_CONTEXT* context)
{
    switch (item.type)
    {
    case ITEM_SPAWN:
    {
        const char* text = item.value.GetText();
        engine->PushScriptStart(CMD_SPAWN_VOICE, text != nullptr ? text : "");
        break;
    }
    case ITEM_FADEOUT:
        fadeTarget = 0.0f;
        fadeStep = -1.0f / (static_cast<float>(EvaluateTruncated(item.value, this)) + 1.0f);
        break;
    case ITEM_FADEIN:
        fadeTarget = 1.0f;
        fadeStep = 1.0f / static_cast<float>(EvaluateTruncated(item.value, this));
        break;
    case ITEM_VOLUME:
    {
        const float volume = EvaluateOperand(item.value, this);
        fadeTarget = volume;
        gain = volume;
        fadeStep = 0.0f;
        break;
    }
    case ITEM_ASSIGN:
        WriteSlot(item.value.slot, item.expression->Evaluate(this));
        break;
    case ITEM_PRINT:
    {
        const std::string text = FormatFloatC(item.expression->Evaluate(this));
        std::printf("%s\n", text.c_str());
        context->Spend(kPricePrint + kPricePrintedCharacter * static_cast<int32_t>(text.size()));
        break;
    }
    case ITEM_PUSH:
        context->Push(item.expression->Evaluate(this));
        break;
    case ITEM_POP:
        WriteSlot(item.value.slot, context->Pop());
        break;
    case ITEM_OWN:
        ownOscillator = true;
        oscillatorState = &oscillator;
        break;
    default:
        std::printf("Warning: SEQUENCE_ITEM type %d not implemented\n", item.type);
        break;
    }
}

bool SEQUENCE_INSTANCE_DATA::RunStartStep(const SEQUENCE_ITEM* items, int32_t itemCount,
                                          VOICE_CONTEXT* context)
{
    // The parameter pops at the head of a box's first sequence.
    while (currentItem < itemCount && items[currentItem].type == ITEM_POP)
    {
        if (!context->Spend(items[currentItem].work))
            return false;
        WriteSlot(items[currentItem].value.slot, context->Pop());
        ++currentItem;
    }
    return sequence->condition.Evaluate(this) != 0.0f;
}

bool SEQUENCE_INSTANCE_DATA::StartCall(const SEQUENCE_ITEM& item)
{
    // Under the depth mark every box render fails: a child made now would
    // only be ended again.
    if (engine->depthExceeded)
        return false;
    // A box whose redefinition has taken its place while its calls are still
    // being relinked hands the call on.
    childBox = item.box->successor != nullptr ? item.box->successor : item.box;
    childId = childBox->NewInstance(voice, this);
    childRecord = childBox->FindInstance(childId);
    if (childRecord != nullptr)
        return true;
    // Refused: the voice is stopped.
    childId = 0;
    childBox = nullptr;
    return false;
}

bool SEQUENCE_INSTANCE_DATA::RenderCall(const SEQUENCE_ITEM& item, int32_t depth, float* out,
                                        VOICE_CONTEXT* context)
{
    if (childId == 0 && !StartCall(item))
        return false;
    if (childRecord->Render(depth + 1, out, context))
    {
        StepFade();
        *out *= gain;
        return true;
    }
    // The child has ended itself.
    childId = 0;
    childBox = nullptr;
    childRecord = nullptr;
    return false;
}

bool SEQUENCE_INSTANCE_DATA::RenderSteps(int32_t depth, float* out, VOICE_CONTEXT* context)
{
    if (depth >= kMaxDepth)
    {
        engine->ReportDepthExceeded();
        *out = 0.0f;
        return false;
    }

    const SEQUENCE_ITEM* const items = sequence->items.data();
    const auto itemCount = static_cast<int32_t>(sequence->items.size());
    if (!started)
    {
        // An empty sequence (at most its end item) is a silence of its
        // duration; it never starts.
        if (itemCount <= 1)
        {
            if (remaining < 1)
                return false;
            CountSample();
            *out = 0.0f;
            return true;
        }
        if (!RunStartStep(items, itemCount, context))
            return false;
    }

    int32_t nonSampleItems = 0;
    for (;;)
    {
        if (remaining == 0)
        {
            *out = 0.0f;
            return false;
        }

        const bool atEnd = currentItem >= itemCount || items[currentItem].type == ITEM_END;
        if (atEnd || currentItem == sequence->releaseIndex)
        {
            if (context->released == 1 && context->releaseOwner == box->serial)
            {
                // In release the loop is not taken: the release part plays,
                // and at the end the release passes to the calling box.
                if (atEnd)
                {
                    context->releaseOwner = parent != nullptr ? parent->box->serial : 0;
                    return false;
                }
            }
            else if (!sequence->hasLoop ||
                     (sequence->isWhile && sequence->condition.Evaluate(this) == 0.0f))
            {
                // Finished: pad with silence until the duration runs out.
                *out = 0.0f;
                if (remaining < 0)
                    return false;
                CountSample();
                return true;
            }
            else
                currentItem = sequence->loopIndex;
        }

        // A sample ends the call, and each record makes at most one per
        // sample: the voice's budget counts them by its records.
        const SEQUENCE_ITEM& item = items[currentItem];
        if (RenderSampleItem(item, out))
        {
            ++currentItem;
            CountSample();
            started = true;
            return true;
        }
        if (item.type == ITEM_CALL && RenderCall(item, depth, out, context))
        {
            // The call stays the current item while the child plays.
            CountSample();
            started = true;
            return true;
        }
        // An item that takes no time, or a call whose child has ended (the
        // next item follows in this call: consecutive calls join).
        if (!context->Spend(item.work))
            return false;
        if (item.type != ITEM_CALL)
            ExecuteNonSampleItem(item, context);

        ++currentItem;
        if (++nonSampleItems >= kMaxItemsPerCall)
            return false;
    }
}
