#pragma once

#include <cstdint>

#include "model/ItemKinds.h"
#include "SafeConvert.h"

// State of the oscillator items of a sequence instance (or of the instances
// that share it).
struct OSCILLATOR_STATE
{
    int64_t period = 480;
    int64_t half = 240;  // period shifted right by one
    int64_t counter = 0; // position in the current period
    uint8_t lfsr = 0;    // noise register
    uint8_t sign = 0;    // latched noise sign: 0 gives -1, 1 gives +1
    uint8_t latched = 0; // the sign was taken in the first half of this period

    void SetPeriod(int64_t newPeriod)
    {
        period = newPeriod;
        half = newPeriod >> 1;
    }
    // The counter runs on whatever the period: a counter beyond a new, shorter
    // period wraps at once.
    void Advance() { counter = (counter + 1 < period) ? counter + 1 : 0; }
};

// One sample of each oscillator for a period in samples, before the gain is
// applied. A period of 0 gives 0; the saw and the square still advance. The
// saw and the square run for every sample of most voices, hence inline.

inline float RenderSaw(OSCILLATOR_STATE& state, int64_t period)
{
    float value = 0.0f;
    if (period != 0)
    {
        state.SetPeriod(period);
        // A period of 1 has a half of 0: its saw is held at 0.
        if (state.half != 0)
            value = static_cast<float>(state.counter) / static_cast<float>(state.half);
    }
    state.Advance();
    return value;
}

inline float RenderSquare(OSCILLATOR_STATE& state, int64_t period)
{
    float value = 0.0f;
    if (period != 0)
    {
        state.SetPeriod(period);
        value = state.counter < state.half ? 1.0f : -1.0f;
    }
    state.Advance();
    return value;
}

float RenderNoise5(OSCILLATOR_STATE& state, int64_t period);
float RenderNoise17e(OSCILLATOR_STATE& state, int64_t period);

// White noise from rand(): -1 to 511/512.
float RenderWhiteNoise();

// One step of the 5-bit noise register.
uint8_t StepNoise5Register(uint8_t value);

// The sample of one sample item kind for its operand's value, before the
// gain. Each kind of the sample rows (ItemKinds.h) has its own.
template <int32_t TYPE> float RenderItemSample(OSCILLATOR_STATE& state, float operand) = delete;

template <> inline float RenderItemSample<ITEM_SQUARE>(OSCILLATOR_STATE& state, float operand)
{
    return RenderSquare(state, TruncToInt64(operand));
}

template <> inline float RenderItemSample<ITEM_SAW>(OSCILLATOR_STATE& state, float operand)
{
    return RenderSaw(state, TruncToInt64(operand));
}

template <> inline float RenderItemSample<ITEM_LEVEL>(OSCILLATOR_STATE& /*state*/, float operand)
{
    return operand;
}

template <> inline float RenderItemSample<ITEM_OUT>(OSCILLATOR_STATE& /*state*/, float operand)
{
    return operand;
}

template <>
inline float RenderItemSample<ITEM_NOISE>(OSCILLATOR_STATE& /*state*/, float /*operand*/)
{
    return RenderWhiteNoise();
}

template <> inline float RenderItemSample<ITEM_NOISE5>(OSCILLATOR_STATE& state, float operand)
{
    return RenderNoise5(state, TruncToInt64(operand));
}

template <> inline float RenderItemSample<ITEM_NOISE17E>(OSCILLATOR_STATE& state, float operand)
{
    return RenderNoise17e(state, TruncToInt64(operand));
}
