#include "HeldIds.h"

#include <mutex>
#include <new>

#include "EngineCommand.h"

namespace
{
// Room for the ids of a few hundred voices and every queued command before
// the table first grows.
constexpr size_t kFirstCapacity = 1024;

int32_t ShiftFor(size_t capacity)
{
    int32_t bits = 0;
    while ((size_t{1} << bits) < capacity)
        ++bits;
    return 32 - bits;
}
} // namespace

CHeldIds::CHeldIds() : table(kFirstCapacity, ENTRY{0, 0}), shift(ShiftFor(kFirstCapacity)) {}

int32_t CHeldIds::Take()
{
    std::lock_guard<CSpinLock> guard(lock);
    for (;;)
    {
        const int32_t id = TakeCommandId();
        const size_t slot = Find(id);
        if (table[slot].id == id)
            continue;
        Insert(id, slot);
        return id;
    }
}

void CHeldIds::Hold(int32_t id)
{
    if (id == 0)
        return;
    std::lock_guard<CSpinLock> guard(lock);
    const size_t slot = Find(id);
    if (table[slot].id == id)
        ++table[slot].holds;
    else if (!Insert(id, slot))
        throw std::bad_alloc();
}

void CHeldIds::Release(int32_t id)
{
    if (id == 0)
        return;
    std::lock_guard<CSpinLock> guard(lock);
    const size_t slot = Find(id);
    if (table[slot].id == id && --table[slot].holds == 0)
        Erase(slot);
}

bool CHeldIds::IsHeld(int32_t id) const
{
    if (id == 0)
        return false;
    std::lock_guard<CSpinLock> guard(lock);
    return table[Find(id)].id == id;
}

size_t CHeldIds::Home(int32_t id) const
{
    // Fibonacci hashing spreads the runs of consecutive ids that the counter
    // hands out.
    return static_cast<size_t>((static_cast<uint32_t>(id) * 2654435769u) >> shift);
}

size_t CHeldIds::Find(int32_t id) const
{
    const size_t mask = table.size() - 1;
    size_t slot = Home(id);
    while (table[slot].id != 0 && table[slot].id != id)
        slot = (slot + 1) & mask;
    return slot;
}

bool CHeldIds::Insert(int32_t id, size_t slot)
{
    if ((used + 1) * 2 > table.size())
    {
        try
        {
            Rehash(table.size() * 2);
            slot = Find(id);
        }
        catch (const std::bad_alloc&)
        {
            // Probes still end soon while a quarter of the table is free.
            if ((used + 1) * 4 > table.size() * 3)
                return false;
        }
    }
    table[slot] = ENTRY{id, 1};
    ++used;
    return true;
}

void CHeldIds::Erase(size_t slot)
{
    // Backward shift: every entry of the probe run behind the hole that may
    // live in it moves up, so no probe ever stops short of its entry.
    const size_t mask = table.size() - 1;
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; table[next].id != 0; next = (next + 1) & mask)
    {
        const size_t home = Home(table[next].id);
        const bool homeAfterHole =
            hole <= next ? hole < home && home <= next : hole < home || home <= next;
        if (homeAfterHole)
            continue;
        table[hole] = table[next];
        hole = next;
    }
    table[hole] = ENTRY{0, 0};
    --used;
}

void CHeldIds::Rehash(size_t capacity)
{
    // The new table first: a failed allocation leaves the old one whole.
    std::vector<ENTRY> old(capacity, ENTRY{0, 0});
    old.swap(table);
    shift = ShiftFor(capacity);
    for (const ENTRY& entry : old)
        if (entry.id != 0)
            table[Find(entry.id)] = entry;
}
