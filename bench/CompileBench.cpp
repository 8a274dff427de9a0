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
//
// Compile_Hostile/<shape>/<KB> compiles one text of each hostile shape once
// and reports compile_ms, cpu_ms (the processor time of the compile, page
// faults included) and peak_MB, the rise of resident memory over the
// compile; its label is the last message of the log. Target: under 250 ms
// and 256 MB for every shape up to 1 MB of text. Run each shape in a process
// of its own for a clean peak.
//
// Compile_Documents compiles every built-in lesson and preset into a fresh
// engine: the cost that must not grow, best compared under callgrind.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine.h"
#include "PeakMemory.h"
#include "support/HostileTexts.h"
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

std::string CompileLog(CEngine& engine, const std::string& script)
{
    engine.PushCommand(CMD_COMPILE, script.c_str(), 1, 0, 0);
    engine.ProcessCommands();
    std::string log;
    ENGINE_MESSAGE message;
    while (engine.PopMessage(message))
        if (message.kind == MSG_REPLY)
            log = message.text;
    return log;
}

// False when the compile log does not end in success.
bool Compile(CEngine& engine, const std::string& script)
{
    return CompileLog(engine, script).find("Compilation successful") != std::string::npos;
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
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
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
    ->Arg(8000)
    ->Arg(16000)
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

// This thread's processor time: on a busy machine the wall time of a compile
// also counts the time others had the core.
double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void CompileHostile(benchmark::State& state, const std::string& script)
{
    for (auto _ : state)
    {
        auto engine = std::make_unique<CEngine>(kRate);
        engine->PushCommand(CMD_COMPILE, script.c_str(), 1, 0, 0);
        ResetPeakMemory();
        const double before = ResidentMegabytes();
        const double cpuBefore = ThreadCpuMilliseconds();
        state.counters["compile_ms"] = Milliseconds([&] { engine->ProcessCommands(); });
        state.counters["cpu_ms"] = ThreadCpuMilliseconds() - cpuBefore;
        state.counters["peak_MB"] = PeakMemoryMegabytes() - before;
        ENGINE_MESSAGE message;
        std::string log;
        while (engine->PopMessage(message))
            if (message.kind == MSG_REPLY)
                log = message.text;
        const size_t lastLine = log.rfind('\n', log.size() >= 2 ? log.size() - 2 : 0);
        state.SetLabel(log.substr(lastLine == std::string::npos ? 0 : lastLine + 1));
        state.counters["free_ms"] = Milliseconds([&] { engine.reset(); });
    }
}

// Squash blow-ups at the sizes first reported: a call as wide as the
// stack, and wider, squashed as many times; a long parameter squashed.
void Compile_SquashWideCall(benchmark::State& state)
{
    CompileHostile(
        state, SquashWideCall(static_cast<int>(state.range(0)), static_cast<int>(state.range(0))));
}
BENCHMARK(Compile_SquashWideCall)
    ->Arg(256)
    ->Arg(2200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void Compile_SquashLongParameter(benchmark::State& state)
{
    CompileHostile(state, SquashLongParameter(static_cast<int>(state.range(0)),
                                              static_cast<int>(state.range(0))));
}
BENCHMARK(Compile_SquashLongParameter)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

const bool hostileRegistered = []
{
    for (const int kilobytes : {64, 1024, 2048})
    {
        for (const HOSTILE_TEXT& text : HostileTexts())
        {
            std::string name =
                std::string("Compile_Hostile/") + text.name + "/" + std::to_string(kilobytes);
            for (char& c : name)
                c = c == ' ' ? '_' : c;
            const auto build = text.script;
            const size_t bytes = static_cast<size_t>(kilobytes) * 1024;
            benchmark::RegisterBenchmark(name.c_str(), [build, bytes](benchmark::State& state)
                                         { CompileHostile(state, build(bytes)); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

std::vector<std::string> BuiltInDocuments()
{
    std::vector<std::string> texts;
    for (const char* folder : {"lessons", "presets"})
    {
        const std::filesystem::path path =
            std::filesystem::path(BRAMBOLD_SOURCE_DIR) / "plugin" / "docs" / folder;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.path().extension() == ".bmb")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
        {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            texts.push_back(text.str());
        }
    }
    return texts;
}

void Compile_Documents(benchmark::State& state)
{
    const std::vector<std::string> documents = BuiltInDocuments();
    for (auto _ : state)
    {
        for (const std::string& document : documents)
        {
            CEngine engine(kRate);
            if (!Compile(engine, document))
                state.SkipWithError("a document did not compile");
        }
    }
}
BENCHMARK(Compile_Documents)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace
