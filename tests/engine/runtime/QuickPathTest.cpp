// The engine renders most samples through a quick path that remembers, per
// sequence record, where the last sample came from. CVoice::Render goes the
// long way, step by step. Both must give the same samples in every case the
// quick path takes or declines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "InstanceIds.h"
#include "support/EngineHarness.h"

namespace
{
struct QUICK_CASE
{
    const char* name;
    std::string script;
    std::string start;
    int releaseAt; // sample before which the voice is released; -1 for never
    int count;
};

// New records seed their noise register from the last noise5 value, which
// every render leaves changed: both renders start from the same one.
constexpr uint8_t kNoise5Seed = 0;

std::vector<float> RenderQuickly(const QUICK_CASE& c)
{
    CEngineHarness h(c.script);
    SetLastNoise5Value(kNoise5Seed);
    const int32_t voice = h.Start(c.start);
    std::srand(7);
    std::vector<float> out;
    for (int i = 0; i < c.count; ++i)
    {
        if (i == c.releaseAt)
            h.Command(CMD_RELEASE_VOICE, voice);
        out.push_back(h.Render(1).front());
    }
    return out;
}

std::vector<float> RenderStepByStep(const QUICK_CASE& c)
{
    CEngineHarness h(c.script);
    SetLastNoise5Value(kNoise5Seed);
    CVoice* voice = h.engine.FindVoice(h.Start(c.start));
    std::srand(7);
    std::vector<float> out;
    bool playing = voice != nullptr;
    for (int i = 0; i < c.count; ++i)
    {
        if (playing && i == c.releaseAt)
            voice->Release();
        float sample = 0.0f;
        playing = playing && voice->Render(&sample);
        out.push_back(playing ? sample / 10.0f : 0.0f);
    }
    return out;
}
} // namespace

TEST(QuickPath, GivesTheSamplesOfTheStepByStepRender)
{
    const std::vector<QUICK_CASE> cases = {
        {"a looping square of a parameter, released", "b:%p = { @loop sqr(%p) }", "b:7", 30, 60},
        {"constant periods", "b = { @loop saw(9) }", "b", -1, 40},
        {"the note, a voice variable", "b = { @loop sqr(%n) }", "b", -1, 150},
        {"a global", "global(%g, 12)\nb = { @loop sqr(%g) }", "b", -1, 40},
        {"an operand with a unit", "b:%p = { @loop sqr(#%p) }", "b:69", -1, 300},
        {"several sample items per loop", "b = { @loop sqr(6) saw(10) `5` }", "b", 20, 40},
        {"a release label inside the loop", "b = { @loop sqr(4) sqr(4) @release saw(8) saw(8) }",
         "b", 13, 40},
        {"a while loop", "b:%k = while(%k) { @loop sqr(4) %k = %k - 1 }", "b:5", -1, 20},
        {"a duration cuts the loop", "b = dur(37) { @loop saw(9) }", "b", -1, 50},
        {"the loop changes its own operand", "b = { %a = 3 @loop sqr(%a) %a = %a + 1 }", "b", -1,
         60},
        {"another sequence changes the operand",
         "b:%p = { @loop sqr(%p) } { `99` %p = 2 @loop `0` }", "b:9", -1, 30},
        {"fades and volume", "b = { vol(0.5) fadein(20) @loop sqr(5) }", "b", -1, 40},
        {"a fade out ends in silence", "b = { fadeout(25) @loop saw(7) }", "b", -1, 40},
        {"white noise", "b = { @loop ? }", "b", -1, 40},
        {"noise5 and noise17e", "b = { @loop noise5(3) noise17e(5) }", "b", -1, 40},
        {"own oscillator state", "b = { sqr(4) own @loop sqr(4) }", "b", -1, 20},
        {"a called box passes the release up", "i = { @loop sqr(6) @release `9` }\nb = { i `3` }",
         "b", 15, 30},
        {"more variables than a record holds inline",
         "b = { %a = 1 %b = 2 %c = 3 %d = 4 %e = 5 @loop sqr(%e) %e = %e + %a }", "b", -1, 60},
    };
    for (const QUICK_CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> quick = RenderQuickly(c);
        EXPECT_EQ(quick, RenderStepByStep(c));
        EXPECT_NE(quick, std::vector<float>(quick.size(), 0.0f)) << "plays something";
    }
}
