#pragma once

#include <cstdint>
#include <string>

#include "model/Variables.h"
#include "SimulatedCost.h"
#include "WorkBudget.h"

class CBox;
class CEngine;
struct BOX_INSTANCE_DATA;

// Why a voice was stopped before its end.
enum VOICE_STOP : int32_t
{
    STOP_NONE = 0,
    STOP_WORK = 1,           // its own work budget for one sample
    STOP_SUSTAINED_WORK = 2, // the engine's credit in debt, and it did the most
    STOP_VOICE_RECORDS = 3,  // kMaxRecordsPerVoice
    STOP_ENGINE_RECORDS = 4, // kMaxRecordsPerEngine
    STOP_MEMORY = 5,         // an allocation failed
};

// What every render call of a voice carries down the call tree.
struct VOICE_CONTEXT
{
    static constexpr int32_t kStackSize = 256;

    // Prints a warning and drops the value when the stack is full.
    void Push(float value);
    // 0 from an empty stack.
    float Pop();

    // Takes units of work from the voice's budget for this sample; false,
    // with the voice stopped, once the budget is used up.
    bool Spend(int32_t units)
    {
        AddSimulatedCost();
        workLeft -= units;
        if (workLeft >= 0)
            return true;
        Stop(STOP_WORK);
        return false;
    }
    // Prints why (once) and makes every later Spend fail, so that the render
    // unwinds at once; the engine then kills the voice.
    void Stop(VOICE_STOP reason);
    // Stop without the message, for a stop the caller reports.
    void StopQuietly(VOICE_STOP reason);
    bool IsStopped() const { return stop != STOP_NONE; }

    CBox* rootBox = nullptr; // followed only by Stop, while the voice renders or starts
    // The box whose looping sequences the release ends, by its serial
    // (CBox::serial, never reused); 0 for none.
    int64_t releaseOwner = 0;
    bool killed = false;
    int32_t released = 0;
    int32_t voiceId = 0;
    // Units the voice may still spend in the current sample. Ahead of the
    // stack, with the flags every sample reads.
    int32_t workLeft = kWorkPerVoice;
    VOICE_STOP stop = STOP_NONE;
    int32_t records = 0; // instance records the voice holds
    // What each sample starts with: the budget less the render of every
    // record, kept as records come and go.
    int32_t workPerSample = kWorkPerVoice;
    int32_t sampleWork = 0;       // work of its last sample on the engine's full walk
    int32_t top = kStackSize;     // entry the next push fills: 256 empty, 0 full
    float stack[kStackSize] = {}; // entries numbered 1 to 256
};

// One playing start of a box. Its instances live in the boxes' maps; the
// voice owns nothing, but holds its id in the engine's held ids while it
// lives, so that no later command takes it.
class CVoice : public CNumericVariablesState
{
public:
    CVoice(CEngine* voiceEngine, CBox* box, int32_t voiceId);
    ~CVoice() override;
    // Once the voice has left the engine's list: its id may be taken again,
    // though the voice's memory waits to be freed.
    void LetGoOfId();
    CVoice(const CVoice&) = delete;
    CVoice& operator=(const CVoice&) = delete;

    CNumericVariablesState* GetStateOf(int32_t ownerKind, int32_t depth) override;
    std::string GetScopeName() override;

    void Start();
    // One sample of the root instance; false once it has ended. The engine
    // tries RenderQuickly first, so this goes the long way at once. A
    // std::bad_alloc (a call that could not start its instance) leaves the
    // tree whole, for the kill to end.
    bool Render(float* out);
    // The common case of Render, inline (Interpreter.h): true with the
    // sample made, or false with nothing changed when Render must run (a
    // killed voice has no root record). Only while no render has reached the
    // depth limit.
    inline bool RenderQuickly(float* out);
    void Release();
    void Kill();
    int32_t GetId() const;

    CBox* rootBox;
    int64_t rootId = -1;
    BOX_INSTANCE_DATA* rootRecord = nullptr; // cached record of rootId
    VOICE_CONTEXT context;
    // Killed and out of the engine's list while its tree is still ending:
    // the leftover work deletes it once the tree has ended.
    bool orphaned = false;
    bool idHeld = true;
};
