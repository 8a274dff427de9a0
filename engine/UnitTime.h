#pragma once

#include <cstdint>

// What a unit of the voices' priced work takes on this machine: the summed
// time of the timed samples over their summed units, from the first on, then
// over about the last kVoicesWorkAverageSamples samples' worth. A sum is
// right on average whatever the samples do: where some are heavier than
// others, a script cannot lean it to the lighter kind, as an estimate that
// follows each reading would.
class CUnitTime
{
public:
    // A timed sample: `work` units took `time` nanoseconds.
    void Add(double work, double time);
    // Nanoseconds a unit; `fallback` before any sample was timed.
    double Get(double fallback) const { return work > 0.0 ? time / work : fallback; }

private:
    double work = 0.0;
    double time = 0.0;
    int64_t samples = 0;
};
