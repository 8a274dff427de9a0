#include "ProcessorTimeCheck.h"

#include "RenderClock.h"

int64_t CProcessorTimeCheck::Read(CRenderClock& clock)
{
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
