#pragma once

#include <algorithm>
#include <cstdint>

#include "WorkBudget.h"

// How fast the credit falls, over the last two stretches of
// kVoicesWorkAverageSamples samples with no stop in them. The estimates of
// what a unit takes count a reading for a few times their value at most, so
// that a preempted sample cannot make them; rare long samples go short in
// them too, and voices that go past real time seem to fit. The credit takes
// those samples in full. A burst (voices starting on cold memory, a kill)
// falls in one stretch; work the voices keep doing falls in both.
class CCreditFall
{
public:
    // A sample was settled, leaving `credit`.
    void Settled(int64_t sample, int64_t credit)
    {
        const int64_t length = sample - stretchStart;
        if (length < kVoicesWorkAverageSamples)
            return;
        falls[0] = falls[1];
        falls[1] = static_cast<double>(stretchCredit - credit) / static_cast<double>(length);
        stretches = std::min(stretches + 1, 2);
        stretchStart = sample;
        stretchCredit = credit;
    }
    // Voices stopped, or the engine was reset: what the stretches measured
    // no longer plays.
    void Restart(int64_t sample, int64_t credit)
    {
        stretches = 0;
        stretchStart = sample;
        stretchCredit = credit;
    }
    // Nanoseconds a sample the credit fell by in both stretches, at least;
    // 0 where it did not fall in both.
    double Sustained() const
    {
        return stretches < 2 ? 0.0 : std::max(0.0, std::min(falls[0], falls[1]));
    }

private:
    int64_t stretchStart = 0;
    int64_t stretchCredit = kWorkCredit;
    double falls[2] = {0.0, 0.0};
    int stretches = 0;
};
