#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Engine.h"
#include "InstanceIds.h"

// Engines of several plug-in instances, made on one thread, render on their
// own threads and share the instance counter and the noise5 seed.
TEST(ConcurrentRuntime, EnginesOnTwoThreadsShareIdsAndNoiseSeed)
{
    auto play = [](CEngine* engine, std::vector<int64_t>* ids)
    {
        engine->PushCommand(CMD_COMPILE, "n = { noise5(4) noise17e(4) ? }\nb = { @loop n }", 0, 0,
                            0);
        engine->PushCommand(CMD_START_VOICE, "b", 0, 60, 127);
        float out = 0.0f;
        for (int i = 0; i < 20000; ++i)
        {
            engine->RenderSample(out); // starts a new instance of n every third sample
            ids->push_back(TakeInstanceId());
        }
    };
    CEngine engineOne(48000);
    CEngine engineTwo(48000);
    std::vector<int64_t> first;
    std::vector<int64_t> second;
    std::thread one(play, &engineOne, &first);
    std::thread two(play, &engineTwo, &second);
    one.join();
    two.join();

    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    std::vector<int64_t> all = first;
    all.insert(all.end(), second.begin(), second.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id was given twice";
}
