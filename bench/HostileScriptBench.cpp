// Scripts that once froze the host or exhausted its memory. Each case plays
// one voice of the script next to a plain square voice and reports:
//   worst_ms     the slowest single RenderSample (the compile is not in it);
//   later_x      how many times faster than real time the samples after the
//                first 10 render (above 1: faster than real time);
//   peak_MB      the process's peak resident memory during the case;
//   samples      samples rendered (a case stops after 5 s of rendering).
// Targets: worst_ms below 1, later_x above 1, peak_MB below 256.
// Run each case in a process of its own for a clean peak:
//   brambold_bench --benchmark_filter=Hostile/FanOut

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "Engine.h"
#include "PeakMemory.h"
#include "support/HostileScripts.h"

namespace
{
constexpr int kRate = 48000;
constexpr int kSamples = 4800;
constexpr int kSettleSamples = 10;
constexpr double kMaxSeconds = 5.0;

void PlayHostile(benchmark::State& state, const std::string& script, const std::string& box,
                 int copies = 1)
{
    using CLOCK = std::chrono::steady_clock;
    for (auto _ : state)
    {
        ResetPeakMemory();
        auto engine = std::make_unique<CEngine>(kRate);
        const std::string full = script + "\nplain = { @loop sqr(100) }\n";
        engine->PushCommand(CMD_COMPILE, full.c_str(), 0, 0, 0);
        engine->ProcessCommands();
        for (int i = 0; i < copies; ++i)
            engine->PushCommand(CMD_START_VOICE, box.c_str(), 0, 60, 127);
        engine->PushCommand(CMD_START_VOICE, "plain", 0, 60, 127);

        double worst = 0.0;
        double later = 0.0;
        int rendered = 0;
        const auto begin = CLOCK::now();
        float out = 0.0f;
        while (rendered < kSamples)
        {
            const auto start = CLOCK::now();
            engine->RenderSample(out);
            const auto end = CLOCK::now();
            benchmark::DoNotOptimize(out);
            const double seconds = std::chrono::duration<double>(end - start).count();
            worst = std::max(worst, seconds);
            if (++rendered > kSettleSamples)
                later += seconds;
            if (std::chrono::duration<double>(end - begin).count() > kMaxSeconds)
                break;
        }
        const int laterSamples = rendered - kSettleSamples;
        state.counters["worst_ms"] = worst * 1e3;
        state.counters["later_x"] =
            laterSamples > 0 && later > 0.0 ? laterSamples / (later * kRate) : 0.0;
        state.counters["peak_MB"] = PeakMemoryMegabytes();
        state.counters["samples"] = rendered;
        state.counters["voices_left"] = static_cast<double>(engine->voices.size());
    }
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
} // namespace
