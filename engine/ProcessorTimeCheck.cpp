#include "ProcessorTimeCheck.h"

#include "RenderClock.h"
#include "WorkBudget.h"

int64_t CProcessorTimeCheck::Settled(CRenderClock& clock, int64_t charged, bool full)
{
    if (open && thread != std::this_thread::get_id())
        open = false;
    // One reading in a window of charged time, whatever the samples.
    windowCharge += charged;
    if (windowCharge < kProcessorTimeWindow || (!open && full))
        return 0;
    const int64_t now = clock.ThreadTime();
    int64_t refund = 0;
    // A reading below the last is another clock's, which counts from
    // elsewhere or cannot tell.
    if (open && now >= windowStart && windowCharge > now - windowStart)
        refund = windowCharge - (now - windowStart);
    open = now >= 0;
    thread = std::this_thread::get_id();
    windowStart = now;
    windowCharge = 0;
    return refund;
}
