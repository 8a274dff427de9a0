#pragma once

#include <cstdint>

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
