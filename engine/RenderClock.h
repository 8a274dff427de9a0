#pragma once

#include <cstdint>

// Where the engine reads how long its own rendering takes: the commands it
// executes and the voices it renders, not the host's time between calls.
// The sustained bound follows this time, so it holds on a slow machine as on
// a fast one. Tests put in a clock that follows the prices, so that nothing
// they check depends on the machine they run on.
class CRenderClock
{
public:
    virtual ~CRenderClock() = default;
    // A reading in nanoseconds; only differences count.
    virtual int64_t Now() = 0;
    // Nanoseconds since the reading `start`, of a stretch whose priced work
    // (WorkBudget.h) was `priced` units.
    virtual int64_t Since(int64_t start, int64_t priced)
    {
        static_cast<void>(priced);
        const int64_t elapsed = Now() - start;
        return elapsed > 0 ? elapsed : 0;
    }
    // The processor time the calling thread has run, in nanoseconds; -1
    // where the clock cannot tell. Readings of Now() count the time the
    // thread was preempted too; this does not, and costs more to read.
    virtual int64_t ThreadTime() { return -1; }
};

// The machine's clock: where the processor has a constant time-stamp
// counter, that counter (read in a few nanoseconds, where the system's
// monotonic clock may take tens), scaled by its rate against the monotonic
// clock, measured once.
class CMachineClock final : public CRenderClock
{
public:
    CMachineClock();
    int64_t Now() override;
    // As the base's, with one call instead of two.
    int64_t Since(int64_t start, int64_t priced) override;
    int64_t ThreadTime() override;

private:
    double nanosecondsPerTick = 0.0; // 0: the monotonic clock itself
    uint64_t baseTicks = 0;
};

// Time as the prices tell it: a stretch lasts its priced units, on any
// machine.
class CPricedClock final : public CRenderClock
{
public:
    int64_t Now() override { return 0; }
    int64_t Since(int64_t, int64_t priced) override { return priced; }
};

// The clock every engine made from now on reads (the machine's unless set);
// the clock must outlive those engines. Test programs set the priced clock
// before any engine exists.
CRenderClock* GetDefaultRenderClock();
void SetDefaultRenderClock(CRenderClock* clock);
