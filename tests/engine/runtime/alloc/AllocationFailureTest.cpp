// Every allocation the engine makes while starting and rendering voices is
// made to fail in turn, through a replaced operator new (hence a test binary
// of its own). No failure may escape the engine, leave an instance record
// behind or silence the other voices.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "support/EngineHarness.h"
#include "model/Sequence.h"
#include "runtime/GroupRegistry.h"

namespace
{
// Allocations that still succeed; below 0, all of them do.
std::atomic<long> allocationsLeft{-1};

// Fails the allocation `index` from now (0: the next one) until Disarm.
void FailAllocation(long index)
{
    allocationsLeft = index;
}

void Disarm()
{
    allocationsLeft = -1;
}
} // namespace

void* operator new(std::size_t size)
{
    if (allocationsLeft.load() >= 0 && allocationsLeft.fetch_sub(1) == 0)
    {
        allocationsLeft = -1;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// The replacements pair operator new with malloc and operator delete with
// free; GCC's mismatch check sees only the new and the free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace
{

// Calls that start instances on every few samples, with more variables than
// a record holds inline, nested boxes and parameters; the same with leaf and
// b in a maxinst group, which keeps their instances too.
const char* const kScripts[] = {
    "plain = { @loop out(1) }\n"
    "leaf:%p = { %a = 1 %b = 2 %c = 3 %d = 4 %e = %p sqr(4) sqr(4) }\n"
    "b:%q = { @loop leaf:%q { sqr(4) } } { @loop saw(8) }\n",
    "plain = { @loop out(1) }\n"
    "leaf:%p group(g) = { %a = 1 %b = 2 %c = 3 %d = 4 %e = %p sqr(4) sqr(4) }\n"
    "b:%q maxinst(4) group(g) = { @loop leaf:%q { sqr(4) } } { @loop saw(8) }\n",
};

// The instances of the boxes in a group.
int64_t GroupedInstances(CEngine& engine)
{
    int64_t count = 0;
    for (const auto& entry : engine.boxes)
        if (entry.second->groupId != 0)
            count += static_cast<int64_t>(entry.second->instances.size());
    return count;
}

// The failure comes at each allocation in turn, from the first one after
// the start of `b` to well past the last one of the first samples.
void ExpectNothingLeftBehind(const char* script)
{
    int stops = 0;
    for (long index = 0; index < 60; ++index)
    {
        SCOPED_TRACE(index);
        CEngineHarness h(script);
        const int32_t plain = h.Start("plain");
        testing::internal::CaptureStdout();
        FailAllocation(index);
        const int32_t voice = h.Start("b:5");
        // Straight to the engine: the harness's own vector allocates.
        float out = 0.0f;
        for (int sample = 0; sample < 20; ++sample)
            h.engine.RenderSample(out);
        Disarm();
        const std::string printed = testing::internal::GetCapturedStdout();

        const bool stopped = printed.find("of box 'b' stopped: out of memory") != std::string::npos;
        const bool dropped =
            printed.find("Out of memory: a command was dropped") != std::string::npos;
        stops += stopped || dropped ? 1 : 0;
        EXPECT_EQ(h.HasVoice(voice), !stopped && !dropped) << printed;
        EXPECT_TRUE(h.HasVoice(plain));
        EXPECT_EQ(h.engine.instanceRecords, static_cast<int32_t>(CountRecords(h.engine)));
        CGroupRegistry* groups = h.engine.GetGroups();
        EXPECT_EQ(groups->GetInstanceCount(groups->GetGroupId("g")), GroupedInstances(h.engine));
        if (!h.HasVoice(voice))
        {
            EXPECT_EQ(h.engine.instanceRecords, 2) << "only the plain voice's records";
            EXPECT_EQ(h.Render(5), Repeated(1.0f, 5)) << "the plain voice plays on";
        }
    }
    EXPECT_GT(stops, 10) << "the failures reach starts and renders";
}

TEST(AllocationFailure, NeverEscapesAndLeavesNothingBehind)
{
    for (const char* script : kScripts)
    {
        SCOPED_TRACE(script);
        ExpectNothingLeftBehind(script);
    }
}
} // namespace
