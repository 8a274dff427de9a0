// How much of the engine's sustained bound real music uses: the priced work
// of every 10 ms of audio as a share of its real time, for the demo song
// (every voice it starts) and the render benchmark's W4 shape. Counters:
//   worst_window   the largest share of any 10 ms (the bound itself is
//                  kRealTimePercent of real time);
//   worst_sample   the largest share of one sample;
//   seconds_per_s  measured seconds to render one second of audio, playing
//                  normally;
//   debt, waits    samples that found the credit in debt or left a voice
//                  waiting while playing normally (both must stay 0).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine.h"

namespace
{
constexpr int kRate = 48000;
constexpr int kWindow = kRate / 100;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::unique_ptr<CEngine> Play(const std::string& script, const std::string& box, int copies,
                              CRenderClock* clock = nullptr)
{
    auto engine = std::make_unique<CEngine>(kRate);
    if (clock != nullptr)
        engine->SetRenderClock(clock);
    engine->PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0);
    engine->ProcessCommands();
    for (int i = 0; i < copies; ++i)
        engine->PushCommand(CMD_START_VOICE, box.c_str(), 0, 60, 127);
    return engine;
}

void MeasureShare(benchmark::State& state, const std::string& script, const std::string& box,
                  int copies, int samples)
{
    const int64_t realTime = kUnitsPerSecond / kRate;
    const int64_t refill = realTime * kRealTimePercent / 100;
    for (auto _ : state)
    {
        // Priced: on the priced clock, with the credit held half full and
        // the quick walk shut, every sample's work shows in it exactly.
        CPricedClock priced;
        auto engine = Play(script, box, copies, &priced);
        std::vector<int64_t> work;
        work.reserve(static_cast<size_t>(samples));
        float out = 0.0f;
        for (int i = 0; i < samples; ++i)
        {
            engine->workCredit = kWorkCredit / 2;
            engine->quickVoicesFree = 0;
            engine->quickWalkOpen = false;
            engine->RenderSample(out);
            work.push_back(kWorkCredit / 2 + refill - engine->workCredit);
        }
        int64_t window = 0;
        int64_t worstWindow = 0;
        int64_t worstSample = 0;
        for (size_t i = 0; i < work.size(); ++i)
        {
            window += work[i];
            if (i >= static_cast<size_t>(kWindow))
                window -= work[i - kWindow];
            // The first 10 ms hold the starts, a burst the credit carries.
            if (i >= static_cast<size_t>(kWindow))
            {
                worstWindow = std::max(worstWindow, window);
                worstSample = std::max(worstSample, work[i]);
            }
        }

        // Played normally on the machine's clock, timed.
        engine = Play(script, box, copies);
        int debt = 0;
        int waits = 0;
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < samples; ++i)
        {
            engine->RenderSample(out);
            debt += engine->workCredit < 0 ? 1 : 0;
            waits += engine->firstWaitingVoice != nullptr ? 1 : 0;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        benchmark::DoNotOptimize(out);

        state.counters["worst_window"] = static_cast<double>(worstWindow) / (kWindow * realTime);
        state.counters["worst_sample"] = static_cast<double>(worstSample) / realTime;
        state.counters["seconds_per_s"] = seconds * kRate / samples;
        state.counters["debt"] = debt;
        state.counters["waits"] = waits;
    }
}

void Share_DemoSong(benchmark::State& state)
{
    // It lasts just over a minute.
    MeasureShare(
        state, ReadFile(std::string(BRAMBOLD_SOURCE_DIR) + "/plugin/docs/presets/23-demo-song.bmb"),
        "song", 1, 66 * kRate);
}
BENCHMARK(Share_DemoSong)->Iterations(1)->Unit(benchmark::kMillisecond);

void Share_W4(benchmark::State& state)
{
    MeasureShare(state,
                 "leaf = { @loop sqr(100) } { @loop saw(150) }\n"
                 "mid = { @loop leaf } { @loop sqr(200) }\n"
                 "top = { @loop mid } { @loop saw(300) }",
                 "top", 64, 10 * kRate);
}
BENCHMARK(Share_W4)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
