#pragma once

#include <atomic>
#include <thread>

// A short lock for the command ring, which has two producers (the audio
// thread and the message thread). Held only for a copy into or out of one
// slot, so waiting spins, yielding now and then in case the holder was
// preempted.
class CSpinLock
{
public:
    void lock()
    {
        for (int spins = 0; flag.test_and_set(std::memory_order_acquire); ++spins)
        {
            if ((spins & 63) == 63)
                std::this_thread::yield();
        }
    }
    void unlock() { flag.clear(std::memory_order_release); }

private:
    std::atomic_flag flag = ATOMIC_FLAG_INIT;
};
