// Scripts that once froze the host or exhausted its memory. Each case plays
// the script's voices (started through the command ring as it takes them)
// next to a plain square voice and reports:
//   worst_ms       the slowest single RenderSample (the compile is not in it),
//                  from sample `timedFrom` on;
//   seconds_per_s  seconds to render one second of audio (below 1: faster
//                  than real time), from up to 10 s of rendering, in the
//                  rendering thread's processor time, which other processes
//                  on a shared machine do not inflate;
//   worst_window   the same of the slowest 10 ms of audio (the first holds
//                  the compile's run starts and the credit's burst);
//   peak_MB        the process's peak resident memory during the case;
//   samples        samples rendered;
//   voices_left    voices playing at the end;
//   records_peak   the most instance records held at once.
// Targets: worst_ms near 1 and below 1 after the first 10 ms, seconds_per_s
// below 1, peak_MB below 256. Run each case in a process of its own for a
// clean peak, with the prints sent to a file:
//   brambold_bench --benchmark_filter=Hostile/FanOut > /tmp/printed.txt

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "Engine.h"
#include "EngineMessage.h"
#include "PeakMemory.h"
#include "support/HostileScripts.h"

namespace
{
constexpr int kRate = 48000;
constexpr int kSamples = kRate;
constexpr double kMaxSeconds = 10.0;
constexpr int kWindow = kRate / 100;

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Host commands pushed before the sample of that number.
using HOST = std::function<void(CEngine&, int)>;

void PlayHostile(benchmark::State& state, const std::string& script, const std::string& box,
                 int copies = 1, const HOST& host = nullptr, int timedFrom = 0)
{
    for (auto _ : state)
    {
        ResetPeakMemory();
        auto engine = std::make_unique<CEngine>(kRate);
        const std::string full = script + "\nplain = { @loop sqr(100) }\n";
        engine->PushCommand(CMD_COMPILE, full.c_str(), 0, 0, 0);
        engine->ProcessCommands();
        engine->PushCommand(CMD_START_VOICE, "plain", 0, 60, 127);

        // Single samples on the machine's clock, read in nanoseconds (the
        // thread's processor clock takes longer to read than many samples
        // take); seconds on the processor clock, read every 10 ms of audio.
        CMachineClock sampleClock;
        int64_t worst = 0;
        double worstWindow = 0.0;
        int32_t records = 0;
        int rendered = 0;
        int started = 0;
        const double begin = ThreadSeconds();
        double windowStart = begin;
        double elapsed = 0.0;
        float out = 0.0f;
        while (rendered < kSamples && elapsed < kMaxSeconds)
        {
            while (started < copies &&
                   engine->PushCommand(CMD_START_VOICE, box.c_str(), 0, 60, 127) != 0)
                ++started;
            if (host)
                host(*engine, rendered);
            const int64_t start = sampleClock.Now();
            engine->RenderSample(out);
            const int64_t sampleTime = sampleClock.Now() - start;
            benchmark::DoNotOptimize(out);
            if (rendered >= timedFrom)
                worst = std::max(worst, sampleTime);
            records = std::max(records, engine->instanceRecords);
            if (++rendered % kWindow == 0)
            {
                const double now = ThreadSeconds();
                worstWindow = std::max(worstWindow, (now - windowStart) * kRate / kWindow);
                windowStart = now;
                elapsed = now - begin;
            }
        }
        elapsed = ThreadSeconds() - begin;
        state.counters["worst_ms"] = static_cast<double>(worst) * 1e-6;
        state.counters["seconds_per_s"] = elapsed * kRate / rendered;
        state.counters["worst_window"] = worstWindow;
        state.counters["peak_MB"] = PeakMemoryMegabytes();
        state.counters["samples"] = rendered;
        state.counters["voices_left"] = static_cast<double>(engine->voices.size());
        state.counters["records_peak"] = records;
    }
}

// A compile or a start made at once, outside the timed samples (their
// window's seconds count it): the compile is bounded apart, and starting many
// voices in one sample lets them end in one.
void CompileNow(CEngine& engine, const std::string& text)
{
    engine.PushCommand(CMD_COMPILE, text.c_str(), 0, 0, 0);
    engine.ProcessCommands();
    ENGINE_MESSAGE message;
    while (engine.PopMessage(message))
    {
    }
}

void StartNow(CEngine& engine, const std::string& box)
{
    engine.StartVoice(box, 0, 60, 1.0f, {});
}

// 614 bytes: 8 sequences on each of 6 levels.
void Hostile_FanOut8x6(benchmark::State& state)
{
    PlayHostile(state, FanOut(8, 6), "q5");
}
BENCHMARK(Hostile_FanOut8x6)->Iterations(1)->Unit(benchmark::kMillisecond);

// 4 sequences on each of 11 levels: some 45 GB of instances unbounded.
void Hostile_FanOut4x11(benchmark::State& state)
{
    PlayHostile(state, FanOut(4, 11), "q10");
}
BENCHMARK(Hostile_FanOut4x11)->Iterations(1)->Unit(benchmark::kMillisecond);

// One call of a box with 2,000 empty sequences, in a loop.
void Hostile_TwoThousandEmptySequences(benchmark::State& state)
{
    PlayHostile(state, "e = " + Repeat("{ } ", 2000) + "\nr = { @loop sqr(10) } { @loop e }", "r");
}
BENCHMARK(Hostile_TwoThousandEmptySequences)->Iterations(1)->Unit(benchmark::kMillisecond);

// Calls of a box that ends at once, looped inside a looping call.
void Hostile_EmptyCallsInALoop(benchmark::State& state)
{
    PlayHostile(state, "e = { }\nx = { @loop e }\nr = { @loop sqr(10) } { @loop x }", "r");
}
BENCHMARK(Hostile_EmptyCallsInALoop)->Iterations(1)->Unit(benchmark::kMillisecond);

// A loop assigning a 1,000-term expression, called in a loop.
void Hostile_ThousandTermAssignments(benchmark::State& state)
{
    PlayHostile(state,
                "c = { @loop %a = %a" + Repeat(" + %a", 999) +
                    " }\nr = { @loop sqr(10) } { @loop c }",
                "r");
}
BENCHMARK(Hostile_ThousandTermAssignments)->Iterations(1)->Unit(benchmark::kMillisecond);

// Three levels of looping calls that only run assignments.
void Hostile_NestedItemLoops(benchmark::State& state)
{
    PlayHostile(
        state, "c = { " + Repeat("%a = %a + 1 ", 255) + "}\nb = { @loop c }\na = { @loop b }", "a");
}
BENCHMARK(Hostile_NestedItemLoops)->Iterations(1)->Unit(benchmark::kMillisecond);

// Sixteen voices, each just under its own budget sample after sample.
void Hostile_SixteenHeavyVoices(benchmark::State& state)
{
    PlayHostile(state, "heavy = { @loop out(0) } { @loop %a = %a" + Repeat(" + %a", 19) + " }",
                "heavy", 16);
}
BENCHMARK(Hostile_SixteenHeavyVoices)->Iterations(1)->Unit(benchmark::kMillisecond);

// The largest float and a denormal in the globals %h and %d, set by x.
const std::string kExtremes =
    "global(%h, 0)\nglobal(%d, 0)\n"
    "x = { %h = 1000000 * 1000000 * 1000000 * 1000000 * 1000000 * 1000000 * 340 "
    "%d = 0.0000001 * 0.0000001 * 0.0000001 * 0.0000001 * 0.0000001 * 0.0000001 }\n";

void StartExtremes(CEngine& engine, int sample)
{
    if (sample == 0)
        engine.PushCommand(CMD_START_VOICE, "x", 0, 60, 127);
}

// A spawn that names no box: a failed start with a printed message, as many
// as the ring takes every sample.
void Hostile_FailedStartsFlooding(benchmark::State& state)
{
    PlayHostile(state, "f = { @loop " + Repeat("spawn ", 100) + "out(0) }", "f");
}
BENCHMARK(Hostile_FailedStartsFlooding)->Iterations(1)->Unit(benchmark::kMillisecond);

// 240 prints of 3.4e38 (46 characters each) every sample.
void Hostile_PrintsOfTheLargestValue(benchmark::State& state)
{
    PlayHostile(state, kExtremes + "p = { @loop " + Repeat("print(%h) ", 240) + "out(0) }", "p", 1,
                StartExtremes);
}
BENCHMARK(Hostile_PrintsOfTheLargestValue)->Iterations(1)->Unit(benchmark::kMillisecond);

// 250 remainders of 3.4e38 by 1e-42 every sample.
void Hostile_SlowRemainders(benchmark::State& state)
{
    PlayHostile(state, kExtremes + "r = { @loop " + Repeat("%a = %h \\ %d ", 250) + "out(0) }", "r",
                1, StartExtremes);
}
BENCHMARK(Hostile_SlowRemainders)->Iterations(1)->Unit(benchmark::kMillisecond);

// Two voices each multiplying a denormal 62,000 times a sample, just under
// a voice's budget: many times slower than normal floats where they are not
// flushed.
void Hostile_DenormalProducts(benchmark::State& state)
{
    PlayHostile(state,
                kExtremes + "dp = { @loop " +
                    Repeat("%a = %d" + Repeat(" * 1.0001", 249) + " ", 250) + "out(0) }",
                "dp", 2, StartExtremes);
}
BENCHMARK(Hostile_DenormalProducts)->Iterations(1)->Unit(benchmark::kMillisecond);

// Random terms, each a call of the C library's generator, which takes a
// lock: 12,500 a sample in each of four voices.
void Hostile_RandomTerms(benchmark::State& state)
{
    PlayHostile(state,
                "rt = { @loop " + Repeat("%a = ?" + Repeat(" + ?", 49) + " ", 250) + "out(0) }",
                "rt", 4);
}
BENCHMARK(Hostile_RandomTerms)->Iterations(1)->Unit(benchmark::kMillisecond);

// Looping voices on the quick path, started as fast as the ring takes them:
// 5,700, and 31,900 (the voice list growing past 16,000 to 32,000).
void Hostile_QuickVoices(benchmark::State& state)
{
    PlayHostile(state, "b = { @loop sqr(100) }", "b", static_cast<int>(state.range(0)));
}
BENCHMARK(Hostile_QuickVoices)->Arg(5700)->Arg(31900)->Iterations(1)->Unit(benchmark::kMillisecond);

// A start every sample into a maxinst group of 20,000 boxes that is full.
void Hostile_StartsIntoAGroupOf20000Boxes(benchmark::State& state)
{
    std::string script;
    for (int i = 0; i < 20000; ++i)
        script += "m" + std::to_string(i) + " maxinst(1) group(g) = { @loop sqr(100) }\n";
    PlayHostile(state, script, "m0", 0,
                [](CEngine& engine, int sample) {
                    engine.PushCommand(CMD_START_VOICE, sample % 2 != 0 ? "m0" : "m1", 0, 60, 127);
                });
}
BENCHMARK(Hostile_StartsIntoAGroupOf20000Boxes)->Iterations(1)->Unit(benchmark::kMillisecond);

// Eight voices, each growing by a box of 61 records every sample to 3,722.
void Hostile_EightVoicesJustUnderTheirRecordLimit(benchmark::State& state)
{
    PlayHostile(state, GrowingCallTree("g", 60), "g", 8);
}
BENCHMARK(Hostile_EightVoicesJustUnderTheirRecordLimit)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same eight voices, then after 100 ms a kill of all, or a reset; timed
// from there.
void Hostile_EndOfManyRecords(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    PlayHostile(
        state, GrowingCallTree("g", 60), "g", 8,
        [type](CEngine& engine, int sample)
        {
            if (sample == kRate / 10)
                engine.PushCommand(type, "", 0, 0, 0);
        },
        kRate / 10);
}
BENCHMARK(Hostile_EndOfManyRecords)
    ->Arg(CMD_KILL_ALL)
    ->Arg(CMD_RESET)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Sixty looping calls of a box whose first sequence ends after a sample: its
// records are made and ended again every sample.
void Hostile_FanOutRemadeEverySample(benchmark::State& state)
{
    PlayHostile(state, "r = { out(0) } { @loop sqr(100) }\nf = " + Repeat("{ @loop r } ", 60), "f");
}
BENCHMARK(Hostile_FanOutRemadeEverySample)->Iterations(1)->Unit(benchmark::kMillisecond);

// Forty voices of a fan-out of four on four levels (425 records each).
void Hostile_FortyVoicesOfAFourByFourByFourFanOut(benchmark::State& state)
{
    PlayHostile(state, FanOut(4, 4), "q3", 40);
}
BENCHMARK(Hostile_FortyVoicesOfAFourByFourByFourFanOut)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Live coding: 300 boxes, called from a box of 16,384 sequences, start
// together and play for 0.1 s; halfway the same text is compiled again, so
// each waits for its redefinition, and all 300 are swapped in the sample
// they end in. Every 0.2 s.
void Hostile_LiveCodingSwapsOf300Boxes(benchmark::State& state)
{
    const std::string text = PlayedBoxesAndAWideCaller(300, 4800, 16384);
    PlayHostile(state, text, "p0", 0,
                [text](CEngine& engine, int sample)
                {
                    const int phase = sample % 9600;
                    if (phase == 0)
                        for (int i = 0; i < 300; ++i)
                            StartNow(engine, "p" + std::to_string(i));
                    else if (phase == 2400)
                        CompileNow(engine, text);
                });
}
BENCHMARK(Hostile_LiveCodingSwapsOf300Boxes)->Iterations(1)->Unit(benchmark::kMillisecond);

// A box of 250,000 items (squares, or calls of two boxes in turn) is
// redefined by the same text while it plays, and swapped in the sample its
// voice ends.
void Hostile_SwapOfABoxOf250000Items(benchmark::State& state)
{
    const bool calls = state.range(0) != 0;
    const std::string text =
        "x = dur(100000) { }\ny = dur(100000) { }\nbig = dur(4800) { @loop sqr(100) } { " +
        (calls ? Repeat("x y ", 125000) : Repeat("sqr(1) ", 250000)) + "}\n";
    PlayHostile(state, text, "big", 0,
                [text](CEngine& engine, int sample)
                {
                    if (sample == 0)
                        StartNow(engine, "big");
                    else if (sample == 2400)
                        CompileNow(engine, text);
                });
}
BENCHMARK(Hostile_SwapOfABoxOf250000Items)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A reset after 0.1 s of a model near every limit of one compile (28,000
// boxes, 250,000 items, 224,000 terms) with eight voices of up to 3,722
// records each.
void Hostile_ResetOfAModelAtTheLimits(benchmark::State& state)
{
    PlayHostile(state, ChainOfAssigningBoxes(28000, 8) + GrowingCallTree("g", 60), "g", 8,
                [](CEngine& engine, int sample)
                {
                    if (sample == kRate / 10)
                        engine.PushCommand(CMD_RESET, "", 0, 0, 0);
                });
}
BENCHMARK(Hostile_ResetOfAModelAtTheLimits)->Iterations(1)->Unit(benchmark::kMillisecond);

// A kill of all voices after 0.1 s, when 154 voices hold 425 records each
// (65,450, just under the engine's limit). Such a crowd is far over real
// time: the host forgives the voices' work, so that none is stopped before
// the kill, and only the samples from the kill on are timed.
void Hostile_KillAllAtTheRecordLimit(benchmark::State& state)
{
    PlayHostile(
        state, FanOut(4, 4), "q3", 0,
        [](CEngine& engine, int sample)
        {
            if (sample == 0)
                for (int i = 0; i < 154; ++i)
                    StartNow(engine, "q3");
            engine.workCredit = kWorkCredit;
            if (sample == kRate / 10)
                engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
        },
        kRate / 10);
}
BENCHMARK(Hostile_KillAllAtTheRecordLimit)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
