#pragma once

#include <cstdint>
#include <thread>

#include "WorkBudget.h"

class CRenderClock;

// The clock reads wall time, which also runs while the thread is preempted;
// the thread's processor time is what the work really took, but reading it
// costs as much as a few hundred samples of a light script. So the engine
// checks the two now and then: over a window of settled samples on one
// thread, whatever was charged beyond the processor time the thread ran is
// given back. The thread's processor time includes the host's own work
// between samples, so what is given back never takes the charge below the
// engine's own processor time.
class CProcessorTimeCheck
{
public:
    // A sample was settled, `charged` nanoseconds taken out of a credit that
    // is `full` or not: answers the nanoseconds to give back. The thread's
    // time is read once per kProcessorTimeWindow charged at most, and a
    // window opens only when the credit is short, as only then can a refund
    // matter.
    int64_t Settled(CRenderClock& clock, int64_t charged, bool full)
    {
        if (open && thread != std::this_thread::get_id())
            open = false;
        // One reading in a window of charged time, whatever the samples.
        windowCharge += charged;
        if (windowCharge < kProcessorTimeWindow || (!open && full))
            return 0;
        return Read(clock);
    }
    // Samples went by that were not settled one by one (their time
    // estimated, not read): the window cannot tell what they took.
    void Break() { open = false; }

private:
    // Ends the window, opens the next: answers the refund.
    int64_t Read(CRenderClock& clock);

    bool open = false;
    std::thread::id thread;   // the window's: another thread's time tells nothing
    int64_t windowStart = 0;  // the thread's processor time when the window opened
    int64_t windowCharge = 0; // charged since, or since the last reading
};
