#include "runtime/Voice.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "model/Box.h"
#include "compiler/BoxParser.h"
#include "compiler/CompileLog.h"
#include "Engine.h"
#include "compiler/Expression.h"
#include "compiler/Lexer.h"

void VOICE_CONTEXT::Push(float value)
{
    if (top < 1)
    {
        std::printf("Warning: Max stack depth reached\n");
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

void VOICE_CONTEXT::Stop(VOICE_STOP reason)
{
    workLeft = -1;
    if (stop != STOP_NONE)
        return;
    stop = reason;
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
    case STOP_ENGINE_WORK:
        std::printf("WARNING: Voice %d of box '%s' stopped: the voices together did too much work "
                    "in one sample, this one the most\n",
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
}

CNumericVariablesState* CVoice::GetStateOf(int32_t ownerKind, int32_t /*depth*/)
{
    return ownerKind == OWNER_ENGINE ? engine : nullptr;
}

std::string CVoice::GetScopeName()
{
    return "voice_" + std::to_string(context.voiceId);
}

CEngine* CVoice::GetEngine()
{
    return engine;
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
    // paid for when made): one unit each covers the samples.
    context.workLeft = kWorkPerVoice - context.records;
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
    // Only while the root instance lives: once it has ended, its box may
    // have been deleted by a redefinition.
    if (rootRecord != nullptr)
    {
        rootRecord = nullptr;
        rootBox->EndInstance(rootId);
    }
    context.killed = true;
}

int32_t CVoice::GetId() const
{
    return context.voiceId;
}

namespace
{
// A parameter of a start text pushes the value of the expression it begins,
// evaluated on the engine's globals; a text that begins otherwise (an
// identifier) or does not parse pushes nothing.
void PushStartParameter(CEngine* engine, const std::string& parameter, VOICE_CONTEXT& context)
{
    const std::string text = parameter + " ";
    SCRIPT_TOKEN token;
    ReadToken(text.c_str(), token, LEX_EXPRESSION);
    if (token.type != TOKEN_NUMBER && token.type != TOKEN_VARIABLE && token.type != TOKEN_NOTE &&
        token.type != TOKEN_HASH)
        return;
    COMPILE_LOG discarded;
    EXPRESSION_NODE root;
    if (ParseExpression(engine, engine, text.c_str(), &discarded, &root) != nullptr)
        context.Push(root.Evaluate(engine));
}
} // namespace

CVoice* CEngine::StartVoice(const std::string& startText, int32_t voiceId, int32_t note,
                            float velocity, std::vector<float> parameters)
{
    const std::string text = startText + " ";
    COMPILE_LOG discarded;
    BOX_HEADER header;
    ParseBoxHeader(this, text.c_str(), &discarded, header);
    CBox* box = FindBox(header.name);
    if (box == nullptr)
        return nullptr;
    box->EnforceMaxInstances();
    // A kill over the limit can end the box's last instance and let its
    // redefinition in, deleting the box: look the name up again.
    box = FindBox(header.name);
    if (box == nullptr)
        return nullptr;

    // Room first: once the voice has started, appending it must not fail.
    voices.reserve(voices.size() + 1);
    auto voice = std::make_unique<CVoice>(this, box, voiceId);
    voice->BindVariables();
    voice->WriteSlot(voiceDescription->GetSlotIndex('n'), static_cast<float>(note));
    voice->WriteSlot(voiceDescription->GetSlotIndex('v'), velocity);
    for (const std::string& parameter : header.parameters)
        PushStartParameter(this, parameter, voice->context);
    for (float value : parameters)
        voice->context.Push(value);
    voice->Start();
    // The root instance counts toward this sample's work.
    sampleWorkLeft -= kWorkPerVoice - voice->context.workLeft;
    if (voice->context.IsStopped())
    {
        voice->Kill();
        return nullptr;
    }
    voices.push_back(voice.get());
    return voice.release();
}

CVoice* CEngine::FindVoice(int32_t voiceId)
{
    for (CVoice* voice : voices)
        if (voice->GetId() == voiceId)
            return voice;
    return nullptr;
}

void CEngine::ReleaseVoice(int32_t voiceId)
{
    if (CVoice* voice = FindVoice(voiceId))
        voice->Release();
}

void CEngine::KillVoice(int32_t voiceId)
{
    if (CVoice* voice = FindVoice(voiceId))
        voice->Kill();
}

void CEngine::ReleaseAllVoices()
{
    for (CVoice* voice : voices)
        voice->Release();
}

void CEngine::KillAllVoices()
{
    for (CVoice* voice : voices)
    {
        voice->Kill();
        delete voice;
    }
    voices.clear();
    firstWaitingVoice = nullptr;
}
