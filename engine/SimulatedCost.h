#pragma once

// A slower machine, for the benchmarks of the sustained bound: a build with
// BRAMBOLD_SIMULATED_COST_NS set spins that many nanoseconds more for every
// record that renders a sample and every item that takes no time, a cost no
// price knows of. Other builds compile it to nothing.
#ifndef BRAMBOLD_SIMULATED_COST_NS
#define BRAMBOLD_SIMULATED_COST_NS 0
#endif

#if BRAMBOLD_SIMULATED_COST_NS > 0
void SpinSimulatedCost();
#endif

inline void AddSimulatedCost()
{
#if BRAMBOLD_SIMULATED_COST_NS > 0
    SpinSimulatedCost();
#endif
}
