#include "BoxInstance.h"

#include <cmath>

#include "Box.h"
#include "Engine.h"
#include "Sequence.h"
#include "SequenceInstance.h"
#include "Voice.h"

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

void BOX_INSTANCE_DATA::ClaimRelease(const SEQUENCE_INSTANCE_DATA* record,
                                     VOICE_CONTEXT* context) const
{
    if (context->releaseOwner == 0 && record->sequence->hasLoop)
        context->releaseOwner = box->serial;
}

bool BOX_INSTANCE_DATA::End()
{
    box->EndInstance(id);
    return false;
}

bool BOX_INSTANCE_DATA::Render(int32_t depth, float* out, VOICE_CONTEXT* context)
{
    // Every false answer ends the instance at once, before anyone can read
    // the box again: ending may let a redefinition in, which deletes the box.
    // So no instance is left behind when a box has no sequences or is refused
    // under the depth mark either.
    SEQUENCE_INSTANCE_DATA* record = firstSequenceRecord;
    if (engine->depthExceeded || record == nullptr)
        return End();

    // The first sequence decides how long the instance lasts.
    ClaimRelease(record, context);
    float sum = 0.0f;
    if (!record->Render(depth, &sum, context))
        return End();
    for (record = record->nextInBox; record != nullptr; record = record->nextInBox)
    {
        ClaimRelease(record, context);
        float sample = 0.0f;
        if (record->Render(depth, &sample, context))
            sum += sample;
    }
    // An expression can yield an infinite or NaN level; keep it out of the mix.
    *out = std::isfinite(sum) ? sum : 0.0f;
    return true;
}
