#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "HeldIds.h"
#include "support/SavedCommandId.h"

TEST(HeldIds, TakeSkipsWhatIsHeldUntilItIsReleased)
{
    CSavedCommandId saved;
    CHeldIds ids;
    nextCommandId.store(20000);
    const int32_t a = ids.Take();
    const int32_t b = ids.Take();
    ASSERT_EQ(a, 20000);
    ASSERT_EQ(b, 20001);

    // The counter comes round to them.
    nextCommandId.store(20000);
    EXPECT_EQ(ids.Take(), 20002);
    ids.Release(a);
    nextCommandId.store(20000);
    EXPECT_EQ(ids.Take(), 20000);
}

TEST(HeldIds, EveryHolderCounts)
{
    CHeldIds ids;
    const int32_t id = ids.Take();
    ids.Hold(id); // the voice a start makes
    ids.Release(id);
    EXPECT_TRUE(ids.IsHeld(id)) << "the voice still holds it";
    ids.Release(id);
    EXPECT_FALSE(ids.IsHeld(id));
    ids.Release(id);
    EXPECT_FALSE(ids.IsHeld(id)) << "a release of an id not held changes nothing";

    // 0 is the answer of a push that queued nothing, never an id.
    ids.Hold(0);
    EXPECT_FALSE(ids.IsHeld(0));
    ids.Release(0);
}

// Holds and releases in random order, thousands at once and crowded into a
// narrow range of ids so that probe runs collide and wrap round the table:
// the table always agrees with a plain count of holds.
TEST(HeldIds, AgreesWithACountOfHoldsThroughGrowthAndRemoval)
{
    CHeldIds ids;
    std::map<int32_t, int> holds;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> pick(16384, 16384 + 6000);
    for (int step = 0; step < 200000; ++step)
    {
        const int32_t id = pick(random);
        if (random() % 3 != 0)
        {
            ids.Hold(id);
            ++holds[id];
        }
        else
        {
            ids.Release(id);
            const auto found = holds.find(id);
            if (found != holds.end() && --found->second == 0)
                holds.erase(found);
        }
        if (step % 1000 != 0)
            continue;
        for (int32_t probe = 16384; probe <= 16384 + 6000; ++probe)
        {
            ASSERT_EQ(ids.IsHeld(probe), holds.count(probe) != 0) << probe << " " << step;
        }
    }
    EXPECT_GT(holds.size(), 1000u) << "the table grew";
}

// Both producers take ids across the wrap while the audio thread holds and
// releases others: none takes an id that is held, and no two take the same.
TEST(ConcurrentHeldIds, TwoProducersAcrossTheWrapNeverTakeAHeldId)
{
    constexpr int32_t kHeldCount = 1000;
    constexpr int kTakesEach = 20000;
    CSavedCommandId saved;
    CHeldIds ids;
    for (int32_t id = 16384; id < 16384 + kHeldCount; ++id)
        ids.Hold(id);
    nextCommandId.store(INT32_MAX - kTakesEach);

    std::vector<int32_t> taken[2];
    const auto produce = [&ids, &taken](int producer)
    {
        for (int i = 0; i < kTakesEach; ++i)
            taken[producer].push_back(ids.Take());
    };
    std::thread audio(produce, 0);
    std::thread message(produce, 1);
    for (int i = 0; i < kTakesEach; ++i)
    {
        ids.Hold(1000000 + i);
        ids.Release(1000000 + i);
    }
    audio.join();
    message.join();

    std::set<int32_t> all;
    for (const std::vector<int32_t>& ones : taken)
        for (const int32_t id : ones)
        {
            EXPECT_FALSE(id >= 16384 && id < 16384 + kHeldCount) << id;
            EXPECT_TRUE(all.insert(id).second) << id;
        }
    EXPECT_EQ(all.size(), size_t{2} * kTakesEach);
    EXPECT_TRUE(all.count(16384 + kHeldCount) != 0) << "the ids wrapped past the held ones";
}
