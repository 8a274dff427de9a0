#include "runtime/Voice.h"

#include <cstdio>

#include "model/Box.h"
#include "Engine.h"

void VOICE_CONTEXT::Push(float value)
{
    if (top < 1)
    {
        std::printf("Warning: Max stack depth reached\n");
        Spend(kPricePrint);
        return;
    }
    stack[top - 1] = value;
    --top;
}

float VOICE_CONTEXT::Pop()
{
    if (top >= kStackSize)
        return 0.0f;
    ++top;
    return stack[top - 1];
}

void VOICE_CONTEXT::StopQuietly(VOICE_STOP reason)
{
    workLeft = -1;
    if (stop == STOP_NONE)
        stop = reason;
}

void VOICE_CONTEXT::Stop(VOICE_STOP reason)
{
    if (stop != STOP_NONE)
    {
        workLeft = -1;
        return;
    }
    StopQuietly(reason);
    // Stops come while the voice renders or starts, when its root instance,
    // and so its box, is alive.
    const int id = static_cast<int>(voiceId);
    const char* box = rootBox->name.c_str();
    switch (reason)
    {
    case STOP_WORK:
        std::printf("WARNING: Voice %d of box '%s' stopped: too much work in one sample\n", id,
                    box);
        break;
    case STOP_SUSTAINED_WORK:
        std::printf("WARNING: Voice %d of box '%s' stopped: the voices together did more work "
                    "than real time allows, this one the most\n",
                    id, box);
        break;
    case STOP_VOICE_RECORDS:
        std::printf("WARNING: Voice %d of box '%s' stopped: more than %d box and sequence "
                    "instances in one voice\n",
                    id, box, static_cast<int>(kMaxRecordsPerVoice));
        break;
    case STOP_ENGINE_RECORDS:
        std::printf("WARNING: Voice %d of box '%s' stopped: more than %d box and sequence "
                    "instances in all voices\n",
                    id, box, static_cast<int>(kMaxRecordsPerEngine));
        break;
    default:
        std::printf("WARNING: Voice %d of box '%s' stopped: out of memory\n", id, box);
        break;
    }
}

CVoice::CVoice(CEngine* voiceEngine, CBox* box, int32_t voiceId)
    : CNumericVariablesState(voiceEngine, voiceEngine->voiceDescription, 0), rootBox(box)
{
    context.rootBox = box;
    context.voiceId = voiceId;
    voiceEngine->heldIds.Hold(voiceId);
}

CVoice::~CVoice()
{
    LetGoOfId();
}

void CVoice::LetGoOfId()
{
    if (!idHeld)
        return;
    idHeld = false;
    engine->heldIds.Release(context.voiceId);
}

CNumericVariablesState* CVoice::GetStateOf(int32_t ownerKind, int32_t /*depth*/)
{
    return ownerKind == OWNER_ENGINE ? engine : nullptr;
}

std::string CVoice::GetScopeName()
{
    return "voice_" + std::to_string(context.voiceId);
}

void CVoice::Start()
{
    rootId = rootBox->NewInstance(this, nullptr);
    rootRecord = rootBox->FindInstance(rootId);
}

bool CVoice::Render(float* out)
{
    if (rootRecord == nullptr)
        return false;
    // Every record renders at most once per sample, unless it is new (and
    // paid for when made).
    context.workLeft = context.workPerSample;
    if (rootRecord->RenderSequences(0, out, &context))
        return true;
    // The root instance has ended itself (and its box may be gone).
    rootRecord = nullptr;
    return false;
}

void CVoice::Release()
{
    context.released = 1;
}

void CVoice::Kill()
{
    if (context.killed)
        return;
    context.killed = true;
    // Only while the root instance lives: once it has ended, its box may
    // have been retired by a redefinition.
    if (rootRecord == nullptr)
        return;
    rootRecord = nullptr;
    engine->EndTreeOf(this);
}

int32_t CVoice::GetId() const
{
    return context.voiceId;
}
