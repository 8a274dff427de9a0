/*
 * Hands out process-wide numbers with relaxed fetch_add, so each call gets a distinct value but
 * orders no other memory. The noise5 seed is one relaxed load and store.
 */
#include "InstanceIds.h"

std::atomic<int64_t> nextInstanceId{1024};

namespace
{
std::atomic<int32_t> nextSequenceId{1024};
std::atomic<int64_t> nextBoxSerial{1};
std::atomic<uint8_t> lastNoise5Value{0};
} // namespace

int64_t TakeInstanceId()
{
    return nextInstanceId.fetch_add(1, std::memory_order_relaxed);
}

int32_t TakeSequenceId()
{
    return nextSequenceId.fetch_add(1, std::memory_order_relaxed);
}

int64_t TakeBoxSerial()
{
    return nextBoxSerial.fetch_add(1, std::memory_order_relaxed);
}

uint8_t GetLastNoise5Value()
{
    return lastNoise5Value.load(std::memory_order_relaxed);
}

void SetLastNoise5Value(uint8_t value)
{
    lastNoise5Value.store(value, std::memory_order_relaxed);
}
