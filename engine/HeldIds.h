#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SpinLock.h"

// The command ids one engine holds: those of its queued commands, and those
// of its voices, which carry the id of the command that started them. The
// process-wide counter wraps after 2^31 - 16384 ids; Take skips every id the
// engine still holds, so that a release or a kill never reaches a voice other
// than its own, however long a voice lives or a command waits.
//
// Holds count: a start's id is held by its command until the drain is done
// with it, and by its voice from construction to destruction, so the hand-over
// leaves no gap. Both producers (the audio and the message thread) take ids,
// so every operation is under a short lock; each is one probe of a table
// sized to what is held.
class CHeldIds
{
public:
    CHeldIds();

    // A new id from the process-wide counter that this engine does not hold,
    // held once. Out of memory with the table nearly full, the id is handed
    // out unheld (it is still unique until the counter comes round again).
    int32_t Take();
    // One more hold on an id (a voice on its start's id). Throws bad_alloc
    // when a new entry finds no room.
    void Hold(int32_t id);
    // Drops one hold; the id is free again once none is left. Ids not held,
    // and 0 (the answer of a push that queued nothing), are ignored.
    void Release(int32_t id);
    bool IsHeld(int32_t id) const;

private:
    struct ENTRY
    {
        int32_t id; // 0: an empty slot
        int32_t holds;
    };

    // The rest under the lock.
    size_t Home(int32_t id) const;
    // The slot of id, or the empty slot that ends its probe.
    size_t Find(int32_t id) const;
    // Enters id with one hold at `slot` (from Find); false when the table
    // could not grow and is too full to take it.
    bool Insert(int32_t id, size_t slot);
    void Erase(size_t slot);
    void Rehash(size_t capacity);

    mutable CSpinLock lock;
    // Open addressing with linear probing, at most half full so that probes
    // stay short; a power of two long.
    std::vector<ENTRY> table;
    int32_t shift; // of the hash: 32 less the table's bits
    size_t used = 0;
};
