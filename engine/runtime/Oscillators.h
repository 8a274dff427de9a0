#pragma once

#include <cstdint>

#include "model/OscillatorState.h"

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
