#pragma once

#include <cstdint>

// Fails the fuzz run when the engine renders slower than real time for a
// sustained stretch, or when one compile takes longer than the host can wait.
// Both are judged in this very build: a reference workload is timed at start
// on the thread's CPU clock, and what the optimised build needs for it is
// known, so the sanitizers' slowdown cancels out. Other processes' load slows
// this one too (caches, memory), so work that looks over its bound is judged
// again against the reference timed anew.
class COverloadWatch
{
public:
    // Times the reference workloads; call once per process.
    void Calibrate();

    // Rendering that ran no compile: CPU seconds for that many samples, whose
    // real time, at the host's rate as the engine counts it, is realTime
    // seconds. Every window of kWindowRealTime or more is checked as it
    // closes.
    void AddRender(double seconds, int32_t samples, double realTime);
    // A sample in which compiles ran: their CPU seconds, the sample's
    // rendering included.
    void CheckCompiles(double seconds, int32_t compiles);

    // CPU time of the calling thread, in seconds.
    static double ThreadSeconds();

private:
    // Sets the slowdowns below from the reference workloads.
    void TimeReference();
    // Whether `seconds` of this build's time (of rendering, or else of
    // compiles) stay over `bound` in the optimised build's, at the speed the
    // reference was timed at and, if not within it, at the speed now.
    bool SlowerThanTimed(double seconds, double bound, bool render);
    // This build's time for each reference workload over the optimised
    // build's: how much slower everything here runs.
    double renderSlowdown = 1.0;
    double compileSlowdown = 1.0;
    double windowSeconds = 0.0;
    double windowRealTime = 0.0;
    int32_t windowSamples = 0;
};
