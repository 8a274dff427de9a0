/*
 * Spins a busy loop for about BRAMBOLD_SIMULATED_COST_NS nanoseconds a call. The number of rounds
 * is calibrated once, during static initialization, by timing a fixed run of the loop against the
 * steady clock; SpinSimulatedCost then runs that many rounds.
 */
#include "SimulatedCost.h"

#if BRAMBOLD_SIMULATED_COST_NS > 0

#include <chrono>
#include <cstdint>

namespace
{
// The counter is volatile so that each round's read and write stay in the loop and cannot be
// optimized away.
volatile uint32_t spinSink = 0;

void Spin(int64_t rounds)
{
    for (int64_t i = 0; i < rounds; ++i)
        spinSink = spinSink + 1;
}

// Rounds of the spin in BRAMBOLD_SIMULATED_COST_NS, measured once.
int64_t CalibrateRounds()
{
    constexpr int64_t kRounds = 1 << 22;
    const auto start = std::chrono::steady_clock::now();
    Spin(kRounds);
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    // This scales the measured rounds to the wanted cost. For example, if 4,194,304 rounds took
    // 8,388,608 ns and the cost is 1,000 ns, rounds = 500. A zero elapsed time counts as 1 ns, and
    // the result is at least one round.
    const int64_t rounds = kRounds * BRAMBOLD_SIMULATED_COST_NS / (elapsed > 0 ? elapsed : 1);
    return rounds > 0 ? rounds : 1;
}

const int64_t roundsPerCost = CalibrateRounds();
} // namespace

void SpinSimulatedCost()
{
    Spin(roundsPerCost);
}

#endif
