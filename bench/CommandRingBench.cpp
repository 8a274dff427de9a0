#include <benchmark/benchmark.h>

#include "Engine.h"

// A note's round trip through the command ring, as the audio thread queues it
// and takes it off again before rendering.
static void BM_CommandRingPushPop(benchmark::State& state)
{
    CEngine engine(48000);
    ENGINE_COMMAND out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(engine.PushCommand(CMD_START_VOICE, "lead", 0, 60, 100));
        benchmark::DoNotOptimize(engine.PopCommand(out));
    }
}
BENCHMARK(BM_CommandRingPushPop);

// A full ring drained in one go, as after a burst of notes.
static void BM_CommandRingFillDrain(benchmark::State& state)
{
    CEngine engine(48000);
    ENGINE_COMMAND out;
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandRingSize; ++i)
            engine.PushCommand(CMD_START_VOICE, "lead", 0, 60, 100);
        while (engine.PopCommand(out))
        {
        }
    }
    state.SetItemsProcessed(state.iterations() * kCommandRingSize);
}
BENCHMARK(BM_CommandRingFillDrain);
