#pragma once

#include <algorithm>
#include <cstdint>

#include "WorkBudget.h"

// What a unit of priced work took over about the last second, every sample
// charged in full. A shared machine slows down for some tens of milliseconds
// now and then (a neighbour on the core, another program's burst); the
// estimates and the credit's fall take that for the machine's speed, and
// voices stopped for it stay stopped once the machine is fast again. So the
// stops go by this at most until the machine has been slow for a while (the
// debt keeps growing, or the credit keeps falling since the last stops); then
// they go by the latest samples.
class CLongUnitTime
{
public:
    // A sample was settled: `time` nanoseconds charged for `work` units.
    void Add(int64_t time, int64_t work)
    {
        stretchTime += time;
        stretchWork += work;
    }
    // Folds the stretch in once it is kVoicesWorkAverageSamples long: the
    // stretches since the start count alike, then the latest more.
    void Settled(int64_t sample)
    {
        if (sample - stretchStart < kVoicesWorkAverageSamples)
            return;
        stretches = std::min(stretches + 1, kLongUnitTimeStretches);
        const double weight = 1.0 / static_cast<double>(stretches);
        timeAverage += (static_cast<double>(stretchTime) - timeAverage) * weight;
        workAverage += (static_cast<double>(stretchWork) - workAverage) * weight;
        stretchStart = sample;
        stretchTime = 0;
        stretchWork = 0;
    }
    // Nanoseconds a unit; 0 until enough stretches tell.
    double Value() const
    {
        if (stretches < kLongUnitTimeFirstStretches || workAverage <= 0.0)
            return 0.0;
        return std::max(timeAverage, 0.0) / workAverage;
    }
    // The engine was reset: its samples count from `sample` again.
    void Restart(int64_t sample)
    {
        *this = CLongUnitTime();
        stretchStart = sample;
    }

private:
    int64_t stretchStart = 0;
    int64_t stretchTime = 0;
    int64_t stretchWork = 0;
    double timeAverage = 0.0;
    double workAverage = 0.0;
    int64_t stretches = 0;
};
