// Renders through CEngine::RenderSample at 48,000 Hz and reports voice-samples
// per second (counter "voice_samples"). Target: W2 at least 100 million per
// second on one core.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "DenormalsOff.h"
#include "Engine.h"

namespace
{
// The sample rate of every engine and the unit of the iteration counts: W1 runs 600 * 48000 =
// 28,800,000 samples, ten minutes of audio.
constexpr int kRate = 48000;

std::unique_ptr<CEngine> MakeEngine(const std::string& script)
{
    auto engine = std::make_unique<CEngine>(kRate);
    // The compile is drained at once, so the boxes exist before any voice is started.
    engine->PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0);
    engine->ProcessCommands();
    return engine;
}

void Start(CEngine& engine, const std::string& startText)
{
    engine.PushCommand(CMD_START_VOICE, startText.c_str(), 0, 60, 127);
    // Each start is processed at once, so the voice is in engine.voices before rendering begins.
    engine.ProcessCommands();
}

// One RenderSample per iteration: the iteration count is the length of audio.
void RenderVoices(benchmark::State& state, CEngine& engine, int voices)
{
    // As the processor renders its blocks: the engine then only checks.
    const CDenormalsOff denormalsOff;
    float out = 0.0f;
    for (auto _ : state)
    {
        engine.RenderSample(out);
        benchmark::DoNotOptimize(out);
    }
    // Checked only after the loop: a voice count that differs from the expected one marks the run
    // as failed instead of reporting a rate for fewer voices.
    if (engine.voices.size() != static_cast<size_t>(voices))
        state.SkipWithError("a voice ended early");
    // kIsRate divides by elapsed time: W2 renders 60 * 48000 samples of 64 voices, 184,320,000
    // voice-samples, so it meets its target if that takes under about 1.84 seconds.
    state.counters["voice_samples"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * voices, benchmark::Counter::kIsRate);
}

void W1_OneSquare(benchmark::State& state)
{
    auto engine = MakeEngine("b = { @loop sqr(@440) }");
    Start(*engine, "b");
    RenderVoices(state, *engine, 1);
}
BENCHMARK(W1_OneSquare)->Iterations(600 * kRate)->Unit(benchmark::kMillisecond);

void W2_SquaresAt64Periods(benchmark::State& state)
{
    auto engine = MakeEngine("b:%p = { @loop sqr(%p) }");
    for (int i = 0; i < 64; ++i)
        Start(*engine, "b:" + std::to_string(100 + 7 * i));
    RenderVoices(state, *engine, 64);
}
BENCHMARK(W2_SquaresAt64Periods)->Iterations(60 * kRate)->Unit(benchmark::kMillisecond);

void W3_FadingWhiteNoise(benchmark::State& state)
{
    auto engine = MakeEngine("b = { fadeout(~60) @loop ? }");
    for (int i = 0; i < 64; ++i)
        Start(*engine, "b");
    RenderVoices(state, *engine, 64);
}
BENCHMARK(W3_FadingWhiteNoise)->Iterations(60 * kRate)->Unit(benchmark::kMillisecond);

void W4_ThreeNestedCallsOfTwoSequences(benchmark::State& state)
{
    // Three levels, each holding two looping sequences, with each level's first sequence calling
    // the level below.
    auto engine = MakeEngine("leaf = { @loop sqr(100) } { @loop saw(150) }\n"
                             "mid = { @loop leaf } { @loop sqr(200) }\n"
                             "top = { @loop mid } { @loop saw(300) }");
    for (int i = 0; i < 64; ++i)
        Start(*engine, "top");
    RenderVoices(state, *engine, 64);
}
BENCHMARK(W4_ThreeNestedCallsOfTwoSequences)->Iterations(60 * kRate)->Unit(benchmark::kMillisecond);

} // namespace
