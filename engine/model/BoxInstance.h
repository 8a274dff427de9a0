#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/Variables.h"

class CBox;
class CVoice;
struct SEQUENCE_INSTANCE_DATA;
struct VOICE_CONTEXT;

// The run-time state of one box instance; its slots hold the box's own
// variables (its parameter letters). Held by value in CBox::instances. The
// runtime defines how it plays (runtime/BoxInstance.cpp and, inline,
// runtime/Interpreter.h).
struct BOX_INSTANCE_DATA : public CNumericVariablesState
{
    CNumericVariablesState* GetStateOf(int32_t ownerKind, int32_t depth) override;
    std::string GetScopeName() override;

    // One sample of every sequence. Answers false when the instance has ended:
    // it is then already ended, this record deleted and possibly its box
    // retired.
    bool Render(int32_t depth, float* out, VOICE_CONTEXT* context);
    // The common case of Render, inline (runtime/Interpreter.h): true with the
    // sample made, or false with nothing changed when Render must run.
    // depthMarkChecked: the caller knows that no render has reached the
    // depth limit, which otherwise fails every box render.
    inline bool RenderQuickly(int32_t depth, float* out, VOICE_CONTEXT* context,
                              bool depthMarkChecked = false);
    // Render beyond its quick case; a whole render by itself, only slower
    // when the quick case applies.
    bool RenderSequences(int32_t depth, float* out, VOICE_CONTEXT* context);
    // Ends this instance (deleting this record); answers false.
    bool End();
    // The first box to render a looping sequence owns the voice's release.
    inline void ClaimRelease(const SEQUENCE_INSTANCE_DATA* record, VOICE_CONTEXT* context) const;
    // The sum of the sequences after the first.
    float RenderLaterSequences(int32_t depth, VOICE_CONTEXT* context);

    // The records of the sequence map entries below in sequence order, linked
    // through nextInBox: map nodes never move, so renders reach them without
    // lookups. First with box, for the render's cache lines.
    SEQUENCE_INSTANCE_DATA* firstSequenceRecord = nullptr;
    CBox* box = nullptr;     // not owned
    CVoice* voice = nullptr; // not owned
    int64_t id = 0;
    // Sequence id to the key of this instance's record in that sequence.
    std::map<int32_t, int64_t> sequenceInstances;
};
