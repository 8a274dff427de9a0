// How many voices the sustained bound lets play, against how many the engine
// can render at all: for each shape, on one core,
//   bound_on   the most voices that play 10 s with none stopped, the engine
//              reading the machine's clock;
//   bound_off  the most voices the engine renders in real time with the
//              bound off: each second of the same 10 s in at most one second
//              of the thread's processor time (a song may be heavier in one
//              part than in another);
//   ratio      bound_on / bound_off; the bound is right when it is at least
//              0.8: voices stop only once the core is really busy;
//   bound_off_buffered, ratio_buffered
//              the same, where real time is a host's: never more than 10 ms
//              (a buffer, the engine's credit) behind, 10 ms at a time. A
//              song whose heavy bars take longer than real time for tens of
//              milliseconds fits each second, not each buffer;
//   stop_load  at the smallest count that stopped a voice (0 where none
//              did), the processor seconds a second the engine took over the
//              second before its first stop: how busy the core really was
//              when the bound stopped, whatever the machine's speed did
//              between the two searches (a shared virtual machine's moves by
//              a third within minutes).
// Each shape takes a minute or more; pin the run to an idle core and send the
// prints to a file. The two searches of a shape are minutes apart, and the
// speed of a shared machine moves by more than the ratio's margin in that
// time: repeat the run and read the medians.
//   taskset -c 3 brambold_bench --benchmark_filter=Polyphony
//       --benchmark_repetitions=3 > /tmp/printed.txt   (one line)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "DenormalsOff.h"
#include "Engine.h"
#include "support/RepeatText.h"

namespace
{
constexpr int kRate = 48000;

// The bound off: no work ever takes time.
class CStoppedClock final : public CRenderClock
{
public:
    int64_t Now() override { return 0; }
    int64_t Since(int64_t, int64_t) override { return 0; }
};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct SHAPE
{
    std::string script;
    std::string box;
};

// `voices` voices of the shape's box, started at once, the engine reading
// `clock` (null: the machine's).
std::unique_ptr<CEngine> Play(const SHAPE& shape, int voices, CRenderClock* clock)
{
    auto engine = std::make_unique<CEngine>(kRate);
    if (clock != nullptr)
        engine->SetRenderClock(clock);
    engine->PushCommand(CMD_COMPILE, shape.script.c_str(), 0, 0, 0);
    engine->ProcessCommands();
    for (int i = 0; i < voices; ++i)
        engine->StartVoice(shape.box, 16384 + i, 60, 1.0f, {});
    return engine;
}

// Renders `samples` samples; answers the thread's processor seconds.
double Render(CEngine& engine, int samples)
{
    float out = 0.0f;
    const double start = ThreadSeconds();
    for (int i = 0; i < samples; ++i)
    {
        engine.RenderSample(out);
        benchmark::DoNotOptimize(out);
    }
    return ThreadSeconds() - start;
}

// Whether the voices render in real time with the bound off, two ways.
struct REAL_TIME_RUN
{
    bool perSecond; // each second of the 10 s in at most one second
    bool buffered;  // never more than 10 ms behind, 10 ms at a time: a
                    // host's buffer, and the engine's credit
};

REAL_TIME_RUN RendersInRealTime(const SHAPE& shape, int voices)
{
    constexpr int kChunk = kRate / 100;
    constexpr double kChunkSeconds = 0.01;
    CStoppedClock stopped;
    auto engine = Play(shape, voices, &stopped);
    REAL_TIME_RUN run{true, true};
    double behind = 0.0;
    for (int second = 0; second < 10 && run.perSecond; ++second)
    {
        double secondTime = 0.0;
        for (int chunk = 0; chunk < 100; ++chunk)
        {
            const double time = Render(*engine, kChunk);
            secondTime += time;
            behind = std::max(0.0, behind + time - kChunkSeconds);
            run.buffered = run.buffered && behind <= kChunkSeconds;
        }
        run.perSecond = secondTime <= 1.0;
    }
    // The engine's record limit may refuse some: they do not count.
    if (engine->voices.size() != static_cast<size_t>(voices))
        return {false, false};
    return {run.perSecond, run.buffered && run.perSecond};
}

// What 10 s with the bound on tell: whether every voice played on, and if
// not, the processor seconds a second over the second before the first stop
// (over the time before it, where it came sooner).
struct BOUND_RUN
{
    bool whole;
    double loadBeforeStop;
};

BOUND_RUN PlayTenSecondsWithTheBound(const SHAPE& shape, int voices)
{
    constexpr int kChunk = kRate / 100;
    auto engine = Play(shape, voices, nullptr);
    std::deque<double> lastSecond; // processor seconds of each 10 ms
    for (int chunk = 0; chunk < 1000; ++chunk)
    {
        lastSecond.push_back(Render(*engine, kChunk));
        if (lastSecond.size() > 100)
            lastSecond.pop_front();
        if (engine->voices.size() < static_cast<size_t>(voices))
            return {false, std::accumulate(lastSecond.begin(), lastSecond.end(), 0.0) * kRate /
                               (kChunk * static_cast<double>(lastSecond.size()))};
    }
    return {true, 0.0};
}

// The largest count in [low, high) for which `fits` holds, `fits(low)` being
// true; to within 2 %.
template <typename FITS> int Largest(int low, int high, FITS fits)
{
    while (high - low > std::max(1, low / 50))
    {
        const int middle = low + (high - low) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle;
    }
    return low;
}

void MeasurePolyphony(benchmark::State& state, const SHAPE& shape)
{
    // As the processor renders its blocks.
    const CDenormalsOff denormalsOff;
    for (auto _ : state)
    {
        // Each count is played once with the bound off; both yardsticks read
        // that run.
        std::map<int, REAL_TIME_RUN> runs;
        const auto offRun = [&](int n)
        {
            const auto found = runs.find(n);
            return found != runs.end() ? found->second
                                       : runs.emplace(n, RendersInRealTime(shape, n)).first->second;
        };
        const auto largestOff = [&](bool REAL_TIME_RUN::*fits)
        {
            int high = 16;
            while (offRun(high).*fits)
                high *= 2;
            return Largest(high / 2, high, [&](int n) { return offRun(n).*fits; });
        };
        const int off = largestOff(&REAL_TIME_RUN::perSecond);
        const int buffered = largestOff(&REAL_TIME_RUN::buffered);
        int firstStopped = off + 1;
        double stopLoad = 0.0;
        const auto playsWhole = [&](int n)
        {
            const BOUND_RUN run = PlayTenSecondsWithTheBound(shape, n);
            if (!run.whole && n < firstStopped)
            {
                firstStopped = n;
                stopLoad = run.loadBeforeStop;
            }
            return run.whole;
        };
        const int on = Largest(off / 4, off + 1, playsWhole);
        state.counters["bound_off"] = off;
        state.counters["bound_on"] = on;
        state.counters["ratio"] = static_cast<double>(on) / off;
        state.counters["bound_off_buffered"] = buffered;
        state.counters["ratio_buffered"] = static_cast<double>(on) / buffered;
        state.counters["stop_load"] = stopLoad;
    }
}

void Polyphony_Squares(benchmark::State& state)
{
    MeasurePolyphony(state, {"b = { @loop sqr(100) }", "b"});
}
BENCHMARK(Polyphony_Squares)->Iterations(1)->Unit(benchmark::kSecond);

void Polyphony_ThreeLevelCallTrees(benchmark::State& state)
{
    MeasurePolyphony(
        state, {"leaf = { @loop sqr(100) }\nmid = { @loop leaf }\ntop = { @loop mid }", "top"});
}
BENCHMARK(Polyphony_ThreeLevelCallTrees)->Iterations(1)->Unit(benchmark::kSecond);

// Two sequences a box above leaves that last 10 ms, so instances are made and
// ended all the time.
void Polyphony_CallTreesOfShortLeaves(benchmark::State& state)
{
    MeasurePolyphony(state, {"leaf = dur(480) { @loop sqr(100) }\n"
                             "mid = { @loop leaf } { @loop sqr(200) }\n"
                             "top = { @loop mid } { @loop saw(300) }",
                             "top"});
}
BENCHMARK(Polyphony_CallTreesOfShortLeaves)->Iterations(1)->Unit(benchmark::kSecond);

void Polyphony_HundredTermExpressions(benchmark::State& state)
{
    MeasurePolyphony(state,
                     {"e = { @loop %a = %n" + Repeat(" + %n * 0.001", 99) + " out(%a) }", "e"});
}
BENCHMARK(Polyphony_HundredTermExpressions)->Iterations(1)->Unit(benchmark::kSecond);

// The whole song in every voice.
void Polyphony_DemoSong(benchmark::State& state)
{
    MeasurePolyphony(state, {ReadFile(std::string(BRAMBOLD_SOURCE_DIR) +
                                      "/plugin/docs/presets/23-demo-song.bmb"),
                             "song"});
}
BENCHMARK(Polyphony_DemoSong)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
