// What each priced piece of audio-thread work costs on this machine, in
// nanoseconds (counter "ns"), for the prices in engine/WorkBudget.h. Each
// case times the work many times and reports the median per piece. Prints
// write to stdout: run with stdout sent to a file, as a host's console would
// take it:
//   brambold_bench --benchmark_filter=Price > /tmp/prices.txt

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "EngineMessage.h"
#include "runtime/Disposal.h"
#include "runtime/Voice.h"
#include "support/HostileScripts.h"

namespace
{
constexpr int kRate = 48000;
constexpr int kTrials = 15;

using CLOCK = std::chrono::steady_clock;

std::unique_ptr<CEngine> MakeEngine(const std::string& script)
{
    auto engine = std::make_unique<CEngine>(kRate);
    engine->PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0);
    engine->ProcessCommands();
    return engine;
}

// Starts voices at once, past the drain's limits, and forgives their work.
void StartVoices(CEngine& engine, const std::string& box, int count)
{
    for (int i = 0; i < count; ++i)
        engine.StartVoice(box, i + 1, 60, 1.0f, {});
    engine.sampleWorkLeft = kWorkPerEngine;
    engine.workCredit = kWorkCredit;
}

// Median over the trials of run()'s seconds, divided by pieces.
template <class SETUP, class RUN>
void ReportMedian(benchmark::State& state, double pieces, SETUP setup, RUN run)
{
    for (auto _ : state)
    {
        std::vector<double> times;
        for (int trial = 0; trial < kTrials; ++trial)
        {
            setup();
            const auto begin = CLOCK::now();
            run();
            times.push_back(std::chrono::duration<double>(CLOCK::now() - begin).count());
        }
        std::nth_element(times.begin(), times.begin() + kTrials / 2, times.end());
        state.counters["ns"] = times[kTrials / 2] * 1e9 / pieces;
    }
}

void RenderSamples(CEngine& engine, int samples)
{
    float out = 0.0f;
    for (int i = 0; i < samples; ++i)
        engine.RenderSample(out);
    benchmark::DoNotOptimize(out);
}

// One voice-sample of 30,000 voices on the quick path.
void Price_QuickVoiceSample(benchmark::State& state)
{
    constexpr int kVoices = 30000;
    auto engine = MakeEngine("b = { @loop sqr(100) }");
    StartVoices(*engine, "b", kVoices);
    ReportMedian(
        state, 10.0 * kVoices, [&] { engine->workCredit = kWorkCredit; },
        [&] { RenderSamples(*engine, 10); });
}
BENCHMARK(Price_QuickVoiceSample)->Iterations(1);

// One record-sample of 1,000 voices of three levels of two sequences (nine
// records each) on the full path.
void Price_RecordSample(benchmark::State& state)
{
    constexpr int kVoices = 1000;
    auto engine = MakeEngine("leaf = { @loop sqr(100) } { @loop saw(150) }\n"
                             "mid = { @loop leaf } { @loop sqr(200) }\n"
                             "top = { @loop mid } { @loop saw(300) }");
    StartVoices(*engine, "top", kVoices);
    RenderSamples(*engine, 2);
    ReportMedian(
        state, 10.0 * kVoices * 9, [&] { engine->workCredit = kWorkCredit; },
        [&] { RenderSamples(*engine, 10); });
}
BENCHMARK(Price_RecordSample)->Iterations(1);

// The 256 non-sample items of one call of `x` in one sample, per item: the
// voice starts untimed, renders its one sample timed, and ends.
void PriceItems(benchmark::State& state, const std::string& items)
{
    auto engine = MakeEngine("global(%h, 0)\nglobal(%d, 0)\n"
                             "x = { %h = 1000000 * 1000000 * 1000000 * 1000000 * 1000000 * "
                             "1000000 * 340 %d = 0.0000001 * 0.0000001 * 0.0000001 * 0.0000001 * "
                             "0.0000001 * 0.0000001 @loop " +
                             items + " }");
    ReportMedian(
        state, 256.0,
        [&]
        {
            engine->commands.Clear();
            engine->workCredit = kWorkCredit;
            engine->StartVoice("x", 1, 60, 1.0f, {});
            engine->sampleWorkLeft = kWorkPerEngine;
        },
        [&] { RenderSamples(*engine, 1); });
    if (!engine->voices.empty())
        state.SkipWithError("the voice did not end");
}

void Price_ItemOfOneNode(benchmark::State& state)
{
    PriceItems(state, "%a = 1");
}
BENCHMARK(Price_ItemOfOneNode)->Iterations(1);

// 201 nodes; (this - one node) / 200 is a node.
void Price_ItemOf201Nodes(benchmark::State& state)
{
    PriceItems(state, "%a = %h" + Repeat(" + %h", 100));
}
BENCHMARK(Price_ItemOf201Nodes)->Iterations(1);

// 3.4e38 by 1e-42 (a denormal): the slowest remainder.
void Price_ItemOfAHugeRemainder(benchmark::State& state)
{
    PriceItems(state, "%a = %h \\ %d");
}
BENCHMARK(Price_ItemOfAHugeRemainder)->Iterations(1);

// 1 prints "1.000000".
void Price_ItemPrintingOne(benchmark::State& state)
{
    PriceItems(state, "print(1)");
}
BENCHMARK(Price_ItemPrintingOne)->Iterations(1);

// 3.4e38 prints 46 characters.
void Price_ItemPrintingTheLargest(benchmark::State& state)
{
    PriceItems(state, "print(%h)");
}
BENCHMARK(Price_ItemPrintingTheLargest)->Iterations(1);

// A spawn pushes its start onto the command ring (64 of them; the rest find
// it full).
void Price_ItemSpawning(benchmark::State& state)
{
    PriceItems(state, "spawn");
}
BENCHMARK(Price_ItemSpawning)->Iterations(1);

// Voice starts through the drain, per start: 32 of a box of one sequence, or
// 32 failing ones whose header prints a message.
void PriceStarts(benchmark::State& state, const char* startText)
{
    constexpr int kStarts = 32;
    auto engine = MakeEngine("s = { @loop sqr(100) }");
    ReportMedian(
        state, kStarts,
        [&]
        {
            engine->KillAllVoices();
            engine->workCredit = kWorkCredit;
            engine->sampleWorkLeft = kWorkPerEngine;
            for (int i = 0; i < kStarts; ++i)
                engine->PushCommand(CMD_START_VOICE, startText, 0, 60, 127);
        },
        [&]
        {
            for (int i = 0; i < kStarts; ++i)
            {
                ENGINE_COMMAND command;
                engine->PopCommand(command);
                engine->StartVoice(command.name, command.id, 60, 1.0f, {});
            }
        });
}

void Price_Start(benchmark::State& state)
{
    PriceStarts(state, "s");
}
BENCHMARK(Price_Start)->Iterations(1);

void Price_FailedStart(benchmark::State& state)
{
    PriceStarts(state, "[");
}
BENCHMARK(Price_FailedStart)->Iterations(1);

// Records made by a voice's first sample (657 of them), per record; the first
// trial takes its memory fresh from the system, the others reuse it.
void Price_RecordMade(benchmark::State& state)
{
    auto engine = MakeEngine(FanOut(8, 3));
    ReportMedian(
        state, 657.0,
        [&]
        {
            engine->KillAllVoices();
            engine->workCredit = kWorkCredit;
            engine->StartVoice("q2", 1, 60, 1.0f, {});
            engine->sampleWorkLeft = kWorkPerEngine;
        },
        [&] { RenderSamples(*engine, 1); });
}
BENCHMARK(Price_RecordMade)->Iterations(1);

// A kill of every voice, per record ended: 60 voices of 657 records, their
// trees made over some samples with the credit forgiven.
void Price_RecordEnded(benchmark::State& state)
{
    constexpr int kVoices = 60;
    auto engine = MakeEngine(FanOut(8, 3));
    ReportMedian(
        state, kVoices * 657.0,
        [&]
        {
            engine->KillAllVoices();
            StartVoices(*engine, "q2", kVoices);
            for (int i = 0; i < 4 * kVoices; ++i)
            {
                engine->workCredit = kWorkCredit;
                RenderSamples(*engine, 1);
            }
        },
        [&]
        {
            // The whole kill at once, not a sample's share of it.
            engine->leftoverWorkLeft = kUnlimitedWork;
            engine->KillAllVoices();
        });
    if (engine->endedRecords + engine->instanceRecords < kVoices * 657)
        state.SkipWithError("not every tree was made");
}
BENCHMARK(Price_RecordEnded)->Iterations(1);

// A start over a maxinst group's limit that releases again 20,000 voices
// of another member, per instance visited (each trial adds its own voice to
// the next trial's, a few in 20,000).
void Price_GroupEntry(benchmark::State& state)
{
    constexpr int kVoices = 20000;
    auto engine = MakeEngine("a group(g) = { @loop sqr(100) }\n"
                             "m maxinst(1) group(g) = { @loop sqr(100) }\n");
    StartVoices(*engine, "a", kVoices);
    ReportMedian(
        state, kVoices + 1.0, [&] { engine->workCredit = kWorkCredit; },
        [&] { engine->StartVoice("m", 0, 60, 1.0f, {}); });
}
BENCHMARK(Price_GroupEntry)->Iterations(1);

// A release by id among 30,000 voices, per voice visited.
void Price_VoiceVisit(benchmark::State& state)
{
    constexpr int kVoices = 30000;
    auto engine = MakeEngine("b = { @loop sqr(100) }");
    StartVoices(*engine, "b", kVoices);
    ReportMedian(
        state, 100.0 * kVoices, [] {},
        [&]
        {
            for (int i = 0; i < 100; ++i)
                engine->ReleaseVoice(-1);
        });
}
BENCHMARK(Price_VoiceVisit)->Iterations(1);

void Recompile(CEngine& engine, const std::string& script)
{
    engine.PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0);
    engine.ProcessCommands();
    ENGINE_MESSAGE message;
    while (engine.PopMessage(message))
    {
    }
}

// The swap of a playing box b, redefined: its voice is killed with all the
// leftover work done at once, relinking the calls of b in `caller` and
// walking the old b's items; per piece (a calling sequence, a call, an item
// of b).
void PriceSwap(benchmark::State& state, const std::string& caller, const std::string& played,
               double pieces)
{
    const std::string script = "x = { }\ny = { }\nb = { @loop sqr(100) } " + played + "\n";
    auto engine = MakeEngine(script + caller);
    int32_t voice = 0;
    ReportMedian(
        state, pieces,
        [&]
        {
            engine->KillAllVoices();
            voice = engine->StartVoice("b", 1, 60, 1.0f, {})->GetId();
            Recompile(*engine, script);
            engine->workCredit = kWorkCredit;
        },
        [&]
        {
            engine->leftoverWorkLeft = kUnlimitedWork;
            engine->KillVoice(voice);
        });
}

// 16,384 sequences each calling b, per sequence relinked.
void Price_RelinkedSequence(benchmark::State& state)
{
    PriceSwap(state, "w = " + Repeat("{ b } ", 16384), "", 16384.0);
}
BENCHMARK(Price_RelinkedSequence)->Iterations(1);

// One sequence of 200,000 calls of b, per call relinked.
void Price_RelinkedCall(benchmark::State& state)
{
    PriceSwap(state, "w = { " + Repeat("b ", 200000) + "}", "", 200000.0);
}
BENCHMARK(Price_RelinkedCall)->Iterations(1);

// b's 200,000 other items walked as it retires (w keeps the index from being
// empty), per item: squares, or calls of two boxes in turn, each looked up
// in the index.
void Price_WalkedItem(benchmark::State& state)
{
    PriceSwap(state, "w = { x }", "{ " + Repeat("sqr(1) ", 200000) + "}", 200000.0);
}
BENCHMARK(Price_WalkedItem)->Iterations(1);

void Price_UnindexedCall(benchmark::State& state)
{
    PriceSwap(state, "w = { x }", "{ " + Repeat("x y ", 100000) + "}", 200000.0);
}
BENCHMARK(Price_UnindexedCall)->Iterations(1);

// A model handed to the disposal by a reset and freed at once, per piece:
// the items of one long sequence, or boxes of a few items and terms each.
void PriceFreeing(benchmark::State& state, const std::string& script)
{
    auto engine = MakeEngine(script);
    const auto handOver = [&]
    {
        Recompile(*engine, script);
        engine->Reset();
    };
    handOver();
    int64_t units = kUnlimitedWork;
    engine->disposal->FreeSome(&units);
    const double pieces = static_cast<double>(kUnlimitedWork - units) / kPriceFreedPiece;
    ReportMedian(state, pieces, handOver, [&] { engine->disposal->FreeAll(); });
}

void Price_FreedPieceOfALongSequence(benchmark::State& state)
{
    PriceFreeing(state, "b = { " + Repeat("sqr(1) ", 200000) + "}");
}
BENCHMARK(Price_FreedPieceOfALongSequence)->Iterations(1);

void Price_FreedPieceOfManyBoxes(benchmark::State& state)
{
    PriceFreeing(state, ChainOfAssigningBoxes(20000, 4));
}
BENCHMARK(Price_FreedPieceOfManyBoxes)->Iterations(1);
} // namespace
