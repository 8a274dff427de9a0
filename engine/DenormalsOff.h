#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

// Denormal floats are flushed to zero while the engine works: arithmetic on
// them is many times slower, which no price accounts for, and a script can
// make them on purpose. Hosts usually flush them already; then this only
// reads the control register.
class CDenormalsOff
{
public:
#if defined(__SSE__) || defined(__x86_64__)
    CDenormalsOff() : saved(_mm_getcsr())
    {
        if ((saved & kFlushBits) != kFlushBits)
            _mm_setcsr(saved | kFlushBits);
    }
    ~CDenormalsOff()
    {
        if ((saved & kFlushBits) != kFlushBits)
            _mm_setcsr(saved);
    }
#else
    CDenormalsOff() = default;
#endif
    CDenormalsOff(const CDenormalsOff&) = delete;
    CDenormalsOff& operator=(const CDenormalsOff&) = delete;

private:
#if defined(__SSE__) || defined(__x86_64__)
    // Flush to zero (bit 15) and denormals are zero (bit 6).
    static constexpr unsigned kFlushBits = 0x8040;
    unsigned saved;
#endif
};
