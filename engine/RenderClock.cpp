/*
 * Provides the clock the engine times its work with, and a process-wide default clock that can be
 * swapped. On x86 with an invariant counter, the constructor measures the counter against
 * steady_clock once, and Now scales the ticks since then to nanoseconds; otherwise Now reads
 * steady_clock. ThreadTime reads the thread's processor time where the platform offers it.
 */
#include "RenderClock.h"

#include <atomic>
#include <chrono>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define BRAMBOLD_TIME_STAMP_COUNTER 1
#endif

namespace
{
#ifdef BRAMBOLD_TIME_STAMP_COUNTER
// The counter ticks at one rate whatever the core's speed and sleep.
bool HasInvariantCounter()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx) != 0 && (edx & (1u << 8)) != 0;
}
#endif

int64_t MonotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CMachineClock machineClock;
std::atomic<CRenderClock*> defaultClock{&machineClock};
} // namespace

CMachineClock::CMachineClock()
{
#ifdef BRAMBOLD_TIME_STAMP_COUNTER
    // Half a millisecond of both clocks puts the rate within a few parts in
    // ten thousand, once per process.
    constexpr int64_t kCalibration = 500 * 1000;
    if (!HasInvariantCounter())
        return;
    const int64_t startTime = MonotonicNanoseconds();
    const uint64_t startTicks = __rdtsc();
    baseTicks = startTicks;
    int64_t elapsed = 0;
    do
        elapsed = MonotonicNanoseconds() - startTime;
    while (elapsed < kCalibration);
    // At a 3 GHz counter, about 1.5 million ticks pass in the 500000 ns, giving about 0.333 ns a
    // tick.
    const uint64_t ticks = __rdtsc() - startTicks;
    if (ticks > 0)
        nanosecondsPerTick = static_cast<double>(elapsed) / static_cast<double>(ticks);
#endif
}

int64_t CMachineClock::Now()
{
#ifdef BRAMBOLD_TIME_STAMP_COUNTER
    // The counter is used only once a positive rate was measured; otherwise steady_clock answers.
    if (nanosecondsPerTick > 0.0)
        return static_cast<int64_t>(static_cast<double>(__rdtsc() - baseTicks) *
                                    nanosecondsPerTick);
#endif
    return MonotonicNanoseconds();
}

int64_t CMachineClock::Since(int64_t start, int64_t)
{
    // The second argument is unused here. A start later than now answers 0, not a negative span.
    const int64_t elapsed = Now() - start;
    return elapsed > 0 ? elapsed : 0;
}

int64_t CMachineClock::ThreadTime()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return static_cast<int64_t>(now.tv_sec) * 1000 * 1000 * 1000 + now.tv_nsec;
#endif
    // -1 makes CProcessorTimeCheck::Read leave its window closed.
    return -1;
}

CRenderClock* GetDefaultRenderClock()
{
    // Acquire pairs with the release store, so a thread that loads a newly set clock also sees its
    // construction.
    return defaultClock.load(std::memory_order_acquire);
}

void SetDefaultRenderClock(CRenderClock* clock)
{
    defaultClock.store(clock, std::memory_order_release);
}
