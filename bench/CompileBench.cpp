// Compile, recompile and free times of large scripts. The compile runs on the
// host's audio thread, so each of these blocks it for as long as it takes.
// Counters, in milliseconds:
//   compile_ms    the first compile into a fresh engine;
//   recompile_ms  the same script compiled again (every named box redefined);
//   swap_ms       killing the voice that kept redefinitions waiting;
//   free_ms       destroying the engine;
// and `pending`, the redefinitions that waited for the voice. Each time
// should grow about linearly with the script: doubling the count about
// doubles it. Run with --benchmark_filter=Compile_.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "Engine.h"
#include "support/RepeatText.h"

namespace
{
constexpr int kRate = 48000;

template <typename ACTION> double Milliseconds(ACTION action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// False when the compile log does not end in success.
bool Compile(CEngine& engine, const std::string& script)
{
    engine.PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0);
    engine.ProcessCommands();
    std::string log;
    ENGINE_MESSAGE message;
    while (engine.PopMessage(message))
        if (message.kind == MSG_REPLY)
            log = message.text;
    return log.find("Compilation successful") != std::string::npos;
}

void RenderSamples(CEngine& engine, int count)
{
    float out = 0.0f;
    for (int i = 0; i < count; ++i)
        engine.RenderSample(out);
    benchmark::DoNotOptimize(out);
}

// Compiles the script twice, with a voice of `playing` (when given) sounding
// across the recompile, then kills it and frees the engine.
void CompileTwice(benchmark::State& state, const std::string& script,
                  const std::string& playing = std::string())
{
    for (auto _ : state)
    {
        auto engine = std::make_unique<CEngine>(kRate);
        bool compiled = true;
        state.counters["compile_ms"] = Milliseconds([&] { compiled = Compile(*engine, script); });
        if (!playing.empty())
        {
            engine->PushCommand(CMD_START_VOICE, playing.c_str(), 0, 60, 127);
            RenderSamples(*engine, 100);
            if (engine->voices.size() != 1)
                state.SkipWithError("the voice did not start");
        }
        state.counters["recompile_ms"] =
            Milliseconds([&] { compiled = Compile(*engine, script) && compiled; });
        if (!compiled)
            state.SkipWithError("the script did not compile");
        RenderSamples(*engine, 100);
        state.counters["pending"] = static_cast<double>(engine->pendingBoxes.size());
        state.counters["swap_ms"] = Milliseconds([&] { engine->KillAllVoices(); });
        state.counters["free_ms"] = Milliseconds([&] { engine.reset(); });
    }
}

// Empty nested boxes in the sequence of one named box.
void Compile_NestedBoxes(benchmark::State& state)
{
    CompileTwice(state, "p = { " + Repeat("{} ", static_cast<int>(state.range(0))) + "}");
}
BENCHMARK(Compile_NestedBoxes)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Box q<i> loops a call of q<i-1>; a voice plays the bottom ten levels across
// the recompile, so those redefinitions wait for it.
void Compile_CallChain(benchmark::State& state)
{
    std::string script = "q0 = { @loop sqr(100) }\n";
    for (int i = 1; i < state.range(0); ++i)
        script += "q" + std::to_string(i) + " = { @loop q" + std::to_string(i - 1) + " }\n";
    CompileTwice(state, script, "q9");
}
BENCHMARK(Compile_CallChain)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One sequence calls every other box once, and every callee is redefined.
void Compile_WideCaller(benchmark::State& state)
{
    std::string script;
    std::string calls;
    for (int i = 0; i < state.range(0); ++i)
    {
        script += "w" + std::to_string(i) + " = { }\n";
        calls += "w" + std::to_string(i) + " ";
    }
    CompileTwice(state, script + "top = { " + calls + "}\n");
}
BENCHMARK(Compile_WideCaller)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every box calls a, which is then redefined as many times: each
// replacement would relink every call.
void Compile_RedefinedCallee(benchmark::State& state)
{
    std::string script = "a = { }\n";
    for (int i = 0; i < state.range(0); ++i)
        script += "u" + std::to_string(i) + " = { a }\n";
    CompileTwice(state, script + Repeat("a = { }\n", static_cast<int>(state.range(0))));
}
BENCHMARK(Compile_RedefinedCallee)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Named boxes with a limit: all of them share the default group.
void Compile_LimitedBoxes(benchmark::State& state)
{
    std::string script;
    for (int i = 0; i < state.range(0); ++i)
        script += "[m" + std::to_string(i) + " maxinst(1)] = { }\n";
    CompileTwice(state, script);
}
BENCHMARK(Compile_LimitedBoxes)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
