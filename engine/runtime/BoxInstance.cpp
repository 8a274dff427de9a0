// The run-time half of BOX_INSTANCE_DATA, declared in model/BoxInstance.h.

#include "model/BoxInstance.h"

#include "model/Box.h"
#include "Engine.h"
#include "runtime/Interpreter.h"
#include "model/Sequence.h"
#include "model/SequenceInstance.h"
#include "runtime/Voice.h"

CNumericVariablesState* BOX_INSTANCE_DATA::GetStateOf(int32_t ownerKind, int32_t /*depth*/)
{
    if (ownerKind == OWNER_VOICE)
        return voice;
    if (ownerKind == OWNER_ENGINE)
        return engine;
    return nullptr;
}

std::string BOX_INSTANCE_DATA::GetScopeName()
{
    return box->GetScopeName() + "_" + std::to_string(id);
}

bool BOX_INSTANCE_DATA::End()
{
    box->EndInstance(id);
    return false;
}

float BOX_INSTANCE_DATA::RenderLaterSequences(int32_t depth, VOICE_CONTEXT* context)
{
    // A later sequence that has ended or produced nothing is left out; it is
    // asked again on the next sample.
    float sum = 0.0f;
    for (SEQUENCE_INSTANCE_DATA* record = firstSequenceRecord->nextInBox; record != nullptr;
         record = record->nextInBox)
    {
        ClaimRelease(record, context);
        float sample = 0.0f;
        if (record->Render(depth, &sample, context))
            sum += sample;
    }
    return sum;
}

bool BOX_INSTANCE_DATA::Render(int32_t depth, float* out, VOICE_CONTEXT* context)
{
    return RenderQuickly(depth, out, context) || RenderSequences(depth, out, context);
}

bool BOX_INSTANCE_DATA::RenderSequences(int32_t depth, float* out, VOICE_CONTEXT* context)
{
    // Every false answer ends the instance at once, before anyone can read
    // the box again: ending may let a redefinition in, which retires the box.
    // So no instance is left behind when a box has no sequences or is refused
    // under the depth mark either.
    SEQUENCE_INSTANCE_DATA* first = firstSequenceRecord;
    if (box->engine->depthExceeded || first == nullptr)
        return End();

    // The first sequence decides how long the instance lasts. A lone one goes
    // step by step at once: callers try the quick path before this.
    ClaimRelease(first, context);
    const bool sounding = first->nextInBox == nullptr ? first->RenderSteps(depth, out, context)
                                                      : first->Render(depth, out, context);
    if (!sounding)
        return End();
    if (first->nextInBox != nullptr)
        *out += RenderLaterSequences(depth, context);
    return KeepFinite(out);
}
