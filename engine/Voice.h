#pragma once

#include <cstdint>
#include <string>

#include "Variables.h"

class CBox;
class CEngine;
struct BOX_INSTANCE_DATA;

// What every render call of a voice carries down the call tree.
struct VOICE_CONTEXT
{
    static constexpr int32_t kStackSize = 256;
    // Bounds the non-sample items one voice runs in one sample, across all its
    // sequences and call levels: the per-call bound of 256 multiplies with each
    // level of nested looping calls (three levels: 16 million items). Real
    // scripts run a few dozen such items per sample; a full 256-item call at
    // each of a dozen levels is about 3,000. bench/RenderBench's
    // RunawayVoiceSample measures 10-20 ns per item, so a voice that exhausts
    // this bound costs some 200-300 us, and commands (stop, recompile) still
    // run before every sample.
    static constexpr int32_t kWorkPerSample = 16384;

    // Prints a warning and drops the value when the stack is full.
    void Push(float value);
    // 0 from an empty stack.
    float Pop();

    CBox* rootBox = nullptr; // compared only, never followed
    // The box whose looping sequences the release ends, by its serial
    // (CBox::serial, never reused); 0 for none.
    int64_t releaseOwner = 0;
    bool killed = false;
    int32_t released = 0;
    int32_t voiceId = 0;
    // Non-sample items the voice may still run in the current sample. Ahead
    // of the stack, with the flags every sample reads.
    int32_t workLeft = kWorkPerSample;
    int32_t top = kStackSize;     // entry the next push fills: 256 empty, 0 full
    float stack[kStackSize] = {}; // entries numbered 1 to 256
};

// One playing start of a box. Its instances live in the boxes' maps; the
// voice owns nothing.
class CVoice : public CNumericVariablesState
{
public:
    CVoice(CEngine* voiceEngine, CBox* box, int32_t voiceId);

    CNumericVariablesState* GetStateOf(int32_t ownerKind, int32_t depth) override;
    std::string GetScopeName() override;
    virtual CEngine* GetEngine();

    void Start();
    // One sample of the root instance; false once it has ended. The engine
    // tries RenderQuickly first, so this goes the long way at once.
    bool Render(float* out);
    // The common case of Render, inline (Interpreter.h): true with the
    // sample made, or false with nothing changed when Render must run.
    inline bool RenderQuickly(float* out);
    void Release();
    void Kill();
    int32_t GetId() const;

    CBox* rootBox;
    int64_t rootId = -1;
    BOX_INSTANCE_DATA* rootRecord = nullptr; // cached record of rootId
    VOICE_CONTEXT context;
};
