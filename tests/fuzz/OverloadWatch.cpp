#include "OverloadWatch.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Engine.h"
#include "EngineMessage.h"

namespace
{
// The reference: the demo song compiled, then its song box played for a
// tenth of a second. Real music, so the sanitizers slow it about as much as
// they slow most of what the scripts under test do.
const char* const kReferenceScript = BRAMBOLD_SOURCE_DIR "/plugin/docs/presets/23-demo-song.bmb";
const char* const kReferenceBox = "song";
constexpr int32_t kReferenceSamples = 4800;
// The least of a few rounds: a round can only be slowed, never sped up.
constexpr int kCalibrationRounds = 5;

// The same workloads in the optimised build (Release, gcc -O3, no
// sanitizers) on the development machine, the least of five rounds. Six
// runs on the shared machine gave 0.43 to 0.82 ms for the compile and 0.56
// to 1.06 ms for the render; the fast end is taken, so no work here is
// judged slower than it is.
constexpr double kOptimisedCompileSeconds = 0.43e-3;
constexpr double kOptimisedRenderSeconds = 0.56e-3;

// Rendering is judged by the engine's own yardstick: every stretch of 10 ms
// of real time at the host's rate, as the engine counts it (no less than at
// 8 kHz, a rate of 1 Hz gives no more time) and the fuzz target passes it
// (no more than at 192 kHz), must take less than that real time. A stretch
// of real time, not of samples: the engine may spend its 10 ms of credit in
// one burst, which 480 samples at 192 kHz (2.5 ms) would take for four times
// their real time.
constexpr double kWindowRealTime = 0.01;
// A compile may hold the host's audio thread this long. It is held to the
// bound itself, with no margin: the texts here are at most 64 KB, and the
// bound holds for texts sixteen times as long.
constexpr double kCompileBoundSeconds = 0.25;
// The margin over real time. The sanitizers do not slow every kind of work
// alike (the interpreter's some twenty to thirty-five times, the C library's
// not at all), load on the machine moves the figures by up to two times,
// and a window may hold a burst the engine is allowed: four times keeps
// that noise from failing a run, while a sustained overload is off by more.
constexpr double kRenderMargin = 4.0;

std::string ReadReferenceScript()
{
    std::ifstream file(kReferenceScript, std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "brambold_fuzz: cannot read %s\n", kReferenceScript);
        std::abort();
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// CPU seconds of one compile of text into engine.
double TimeCompile(CEngine& engine, const std::string& text)
{
    const double start = COverloadWatch::ThreadSeconds();
    engine.PushCommand(CMD_COMPILE, text.c_str(), 0, 0, 0);
    engine.ProcessCommands();
    const double seconds = COverloadWatch::ThreadSeconds() - start;
    ENGINE_MESSAGE message;
    while (engine.PopMessage(message))
    {
    }
    return seconds;
}
} // namespace

double COverloadWatch::ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void COverloadWatch::Calibrate()
{
    TimeReference();
    std::fprintf(stderr,
                 "brambold_fuzz: reference compile and render %.1f and %.1f times the optimised "
                 "build\n",
                 compileSlowdown, renderSlowdown);
}

void COverloadWatch::TimeReference()
{
    const std::string song = ReadReferenceScript();
    double compile = 1e30;
    double render = 1e30;
    for (int round = 0; round < kCalibrationRounds; ++round)
    {
        CEngine engine(48000);
        compile = std::min(compile, TimeCompile(engine, song));
        engine.PushCommand(CMD_START_VOICE, kReferenceBox, 0, 60, 127);
        const double start = ThreadSeconds();
        float sample = 0.0f;
        for (int32_t i = 0; i < kReferenceSamples; ++i)
            engine.RenderSample(sample);
        render = std::min(render, ThreadSeconds() - start);
    }
    compileSlowdown = compile / kOptimisedCompileSeconds;
    renderSlowdown = render / kOptimisedRenderSeconds;
}

bool COverloadWatch::SlowerThanTimed(double seconds, double bound, bool render)
{
    if (seconds / (render ? renderSlowdown : compileSlowdown) <= bound)
        return false;
    // The machine may have slowed since the reference was timed (other
    // processes' load slows this one's caches and memory too): timed again,
    // the work is judged at the machine's speed now.
    TimeReference();
    std::fprintf(stderr,
                 "brambold_fuzz: reference timed again: compile and render %.1f and %.1f times "
                 "the optimised build\n",
                 compileSlowdown, renderSlowdown);
    return seconds / (render ? renderSlowdown : compileSlowdown) > bound;
}

void COverloadWatch::AddRender(double seconds, int32_t samples, double realTime)
{
    windowSeconds += seconds;
    windowSamples += samples;
    windowRealTime += realTime;
    if (windowRealTime < kWindowRealTime)
        return;
    if (SlowerThanTimed(windowSeconds, kRenderMargin * windowRealTime, true))
    {
        const double optimised = windowSeconds / renderSlowdown;
        std::fprintf(stderr,
                     "brambold_fuzz: sustained overload: %d samples took %.1f ms of CPU here, "
                     "%.1f times their real time in the optimised build (limit %.0f)\n",
                     windowSamples, windowSeconds * 1e3, optimised / windowRealTime, kRenderMargin);
        std::abort();
    }
    windowSeconds = 0.0;
    windowSamples = 0;
    windowRealTime = 0.0;
}

void COverloadWatch::CheckCompiles(double seconds, int32_t compiles)
{
    if (SlowerThanTimed(seconds, kCompileBoundSeconds * compiles, false))
    {
        const double optimised = seconds / compileSlowdown;
        std::fprintf(stderr,
                     "brambold_fuzz: compile over the bound: %d compile(s) took %.1f ms of CPU "
                     "here, about %.0f ms in the optimised build (bound %.0f ms each)\n",
                     compiles, seconds * 1e3, optimised * 1e3, kCompileBoundSeconds * 1e3);
        std::abort();
    }
}
