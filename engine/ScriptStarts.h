#pragma once

#include <cstdint>

#include "EngineCommand.h"
#include "Ring.h"

// Spawns that may wait at once; a spawn that finds this many is dropped. A
// spawn loop fills them in one sample, and the drain takes them in order.
constexpr int32_t kSpawnQueueSize = 64;
// `run` lines that may wait at once. A compile queues all of its lines before
// any starts, so this is the most one compile can start; past it the compile
// log says so. Four times what the host's ring holds, and still few enough
// that a host command queued behind everything else gets through within a
// block of 512 samples at one command a sample.
constexpr int32_t kRunQueueSize = 256;

// The starts the script makes, on the audio thread only: spawn items
// (CMD_SPAWN_VOICE) and a compile's `run` lines (CMD_START_VOICE). One ring
// keeps them in push order; spawns and runs each have room of their own, so a
// spawn loop fills its share but never crowds out the lines the user wrote.
class CScriptStarts
{
public:
    static constexpr int32_t kSize = kSpawnQueueSize + kRunQueueSize;

    // Calls fill with a free slot, unless the command's share is full (then
    // false, with nothing called).
    template <class FILL> bool Push(int32_t type, FILL&& fill)
    {
        const bool run = type == CMD_START_VOICE;
        if (run ? runs >= kRunQueueSize : ring.Count() - runs >= kSpawnQueueSize)
            return false;
        ring.Push(kSize, fill);
        if (run)
            ++runs;
        return true;
    }

    bool Pop(ENGINE_COMMAND& out)
    {
        if (!ring.Pop(out))
            return false;
        if (out.type == CMD_START_VOICE)
            --runs;
        return true;
    }

    // Empties both shares, handing each start to `discarded` first.
    template <class DISCARD> void Clear(DISCARD&& discarded)
    {
        ring.Clear(discarded);
        runs = 0;
    }

    const ENGINE_COMMAND* Front() const { return ring.Front(); }
    int32_t Count() const { return ring.Count(); }
    // The `run` lines waiting.
    int32_t Runs() const { return runs; }
    // Raw slots, as the tests inspect them.
    const ENGINE_COMMAND& At(int32_t slot) const { return ring.At(slot); }
    int32_t ReadIndex() const { return ring.ReadIndex(); }

private:
    CRing<ENGINE_COMMAND, kSize, CNoLock> ring;
    int32_t runs = 0;
};
