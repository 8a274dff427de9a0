#pragma once

#include <cstdint>

#include "model/ItemKinds.h"
#include "model/OscillatorState.h"
#include "SafeConvert.h"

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
