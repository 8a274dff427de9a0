/*
 * Keeps running means of work and time over the timed samples. Get's ratio of the two means equals
 * the ratio of their sums.
 */
#include "UnitTime.h"

#include <algorithm>

#include "WorkBudget.h"

void CUnitTime::Add(double sampleWork, double sampleTime)
{
    // One timed sample stands for kTimedSlowSampleGap samples.
    constexpr int64_t kSamples = kVoicesWorkAverageSamples / kTimedSlowSampleGap;
    // The weight is 1/n until n reaches its cap, which gives the exact mean of the first n
    // samples. After that it gives an exponential average.
    samples = std::min(samples + 1, kSamples);
    const double weight = 1.0 / static_cast<double>(samples);
    work += (sampleWork - work) * weight;
    time += (sampleTime - time) * weight;
}
