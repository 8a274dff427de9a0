#include "runtime/Oscillators.h"

#include <cstdlib>

#include "InstanceIds.h"

namespace
{
// The register's lock-up value: it steps to itself.
constexpr uint8_t kNoise5LockUp = 31;

// The noise sign is taken once, in the first half of each period.
void Latch(OSCILLATOR_STATE& state, uint8_t bit)
{
    if (state.counter >= state.half)
        state.latched = 0;
    else if (state.latched == 0)
    {
        state.latched = 1;
        state.sign = bit;
    }
}
} // namespace

uint8_t StepNoise5Register(uint8_t value)
{
    const unsigned t = value;
    const auto next = static_cast<uint8_t>((((~(t ^ (t >> 2))) & 1u) << 4) | (t >> 1));
    // A register that noise17e filled with a random byte can step into the
    // lock-up value; every instance seeded from it would then be stuck too.
    // Restart the cycle instead (the cycle from 0 never meets 31).
    return next == kNoise5LockUp ? 0 : next;
}

float RenderNoise5(OSCILLATOR_STATE& state, int64_t period)
{
    if (period == 0)
        return 0.0f;
    state.SetPeriod(period);
    const uint8_t next = StepNoise5Register(state.lfsr);
    state.lfsr = next;
    SetLastNoise5Value(next);
    Latch(state, next & 1u);
    state.Advance();
    return state.sign != 0 ? 1.0f : -1.0f;
}

float RenderNoise17e(OSCILLATOR_STATE& state, int64_t period)
{
    if (period == 0)
        return 0.0f;
    state.SetPeriod(period);
    const auto random = static_cast<uint8_t>(std::rand() % 256);
    state.lfsr = random;
    Latch(state, random & 1u);
    state.Advance();
    return state.sign != 0 ? 1.0f : -1.0f;
}

float RenderWhiteNoise()
{
    return static_cast<float>((std::rand() & 1023) - 512) / 512.0f;
}
