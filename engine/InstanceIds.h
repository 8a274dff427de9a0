#pragma once

#include <atomic>
#include <cstdint>

// Counters and the noise seed shared by every engine of the process. Engines of
// several plug-in instances can render on different threads, so all are atomic.

// Numbers box instances, sequence instances and maxinst groups; first 1024,
// never reset. 64 bits wide: a short box called on every sample by many voices
// takes millions of ids a minute, and an id must never wrap into 0 (no child)
// or below the ids still playing (maxinst picks the oldest by id).
extern std::atomic<int64_t> nextInstanceId;

// Takes the current value of nextInstanceId and increments it.
int64_t TakeInstanceId();

// Sequence ids, a counter of their own, first 1024.
int32_t TakeSequenceId();

// A number per box that is never given out twice: the release owner is
// compared by it, since a deleted box's address can be reused by a new one.
int64_t TakeBoxSerial();

// The last register value any noise5 item produced; new sequence instances
// start their register from it.
uint8_t GetLastNoise5Value();
void SetLastNoise5Value(uint8_t value);
