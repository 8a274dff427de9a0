#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/OscillatorState.h"
#include "model/Variables.h"
#include "SimulatedCost.h"

class CBox;
class CSequence;
class CVoice;
struct BOX_INSTANCE_DATA;
struct SEQUENCE_ITEM;
struct VOICE_CONTEXT;

// What the quick path found at one current item, so that the next sample
// from the same current item goes straight to its sample item. Items and slot
// bindings never change while a record lives, so only a release can stop it.
struct QUICK_STEP
{
    int32_t fromItem = -1;          // the current item this holds for; -1 for none
    int32_t nextItem = 0;           // the current item after the sample
    bool viaLoop = false;           // through the loop jump, which a release stops
    int32_t type = 0;               // a sample item (IsSampleItem)
    const float* operand = nullptr; // where the operand's value is kept
};

// The run-time state of one sequence within one box instance. Held by value in
// CSequence::instances. The runtime defines how it plays
// (runtime/SequenceInstance.cpp, runtime/Interpreter.cpp and, inline,
// runtime/Interpreter.h).
struct SEQUENCE_INSTANCE_DATA : public CNumericVariablesState
{
    CNumericVariablesState* GetStateOf(int32_t ownerKind, int32_t depth) override;
    std::string GetScopeName() override;

    // The gain step run before a sample item produces its value.
    void StepFade()
    {
        if (fadeStep == 0.0f)
            return;
        // A fade over 0 samples (fadein(0), fadeout(-1)) has an infinite
        // step: it jumps to its target instead of making the gain infinite.
        const bool reached = !std::isfinite(fadeStep) ||
                             (fadeStep < 0.0f ? !(gain > fadeTarget) : !(gain < fadeTarget));
        if (reached)
        {
            gain = fadeTarget;
            fadeStep = 0.0f;
        }
        else
            gain += fadeStep;
    }
    // This record's oscillator if it has its own, else that of the nearest
    // record up the parent chain that has, else that of the topmost record.
    OSCILLATOR_STATE* GetOscillatorState();
    // remaining := the sequence's duration evaluated on this record.
    void RestartDuration();
    // One sample off the duration. A count below 0 is no duration and stays
    // put, so even INT64_MIN never runs down past the end of its range.
    void CountSample()
    {
        AddSimulatedCost();
        // Laid out for looping sequences without a duration, the ones that
        // play for long.
        if (__builtin_expect(remaining > 0, 0))
            --remaining;
    }

    // Boxes nest at most this deep (depths 0 to 11).
    static constexpr int32_t kMaxDepth = 12;

    // One sample (the interpreter). False when the sequence has ended or
    // produced nothing in this call.
    bool Render(int32_t depth, float* out, VOICE_CONTEXT* context);
    // The common case of Render, inline: true with the sample made, or false
    // with nothing changed when RenderSteps must run instead.
    inline bool RenderQuickly(int32_t depth, float* out, const VOICE_CONTEXT* context);
    // Render step by step, for every case.
    bool RenderSteps(int32_t depth, float* out, VOICE_CONTEXT* context);
    // Where the value of an operand read quickly is kept; null when it is not
    // kept anywhere yet (a global not bound yet reads 0 until it is).
    inline const float* FindQuickOperand(const SEQUENCE_ITEM& item) const;
    // The sample of a sample item for its operand's value.
    inline float MakeSample(int32_t type, float operand);
    // MakeSample after the gain step, for the sample kinds from row ROW on.
    template <size_t ROW> inline float MakeSampleFromRow(int32_t type, float operand);
    // The sample kinds MakeSample tests inline, the first rows. The others
    // share one out-of-line call: inlined, their calls would cost every
    // render of a sequence another saved register.
    static constexpr size_t kInlineSampleKinds = 4;
    float RenderSampleOutOfLine(int32_t type, float operand);
    // The sample before the gain, for the sample kinds from row ROW on.
    template <size_t ROW> inline float RenderSampleFromRow(int32_t type, float operand);
    // The sample of an item that makes one by itself (no call); false, with
    // nothing changed, for any other item.
    inline bool RenderSampleItem(const SEQUENCE_ITEM& item, float* out);
    // Runs an item that takes no time (everything but samples and calls).
    void ExecuteNonSampleItem(const SEQUENCE_ITEM& item, VOICE_CONTEXT* context);
    // The parameter pops and the condition before the first sample; false
    // when the condition is 0.
    bool RunStartStep(const SEQUENCE_ITEM* items, int32_t itemCount, VOICE_CONTEXT* context);
    // Starts the child of a call item; false when it is refused.
    bool StartCall(const SEQUENCE_ITEM& item);
    // One sample of a call item's child, started when none plays; false once
    // the child has ended.
    bool RenderCall(const SEQUENCE_ITEM& item, int32_t depth, float* out, VOICE_CONTEXT* context);

    // Read by every sample, hence first: with the slots in front, these share
    // as few cache lines as the record allows.
    CSequence* sequence = nullptr;
    // The state that GetOscillatorState resolves to (the parent chain cannot
    // change it while this record lives: every ancestor waits in its call item).
    OSCILLATOR_STATE* oscillatorState = nullptr;
    // The next sequence record of the same box instance.
    SEQUENCE_INSTANCE_DATA* nextInBox = nullptr;
    int64_t remaining = -1;  // below 0: no duration
    int32_t currentItem = 0; // index into the sequence's items
    float gain = 1.0f;
    float fadeStep = 0.0f;
    float fadeTarget = 1.0f;
    bool started = false;
    bool ownOscillator = false;
    QUICK_STEP quick;
    OSCILLATOR_STATE oscillator;

    CBox* box = nullptr;
    CVoice* voice = nullptr;
    int64_t boxInstanceId = 0;
    int64_t childId = 0; // instance the current call item plays, 0 for none
    CBox* childBox = nullptr;
    BOX_INSTANCE_DATA* childRecord = nullptr; // the record of childId
    SEQUENCE_INSTANCE_DATA* parent = nullptr; // the record whose call item made this box instance
};
