#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// The lock of a ring whose two ends are on one thread.
struct CNoLock
{
    void lock() {}
    void unlock() {}
};

// A fixed ring of entries that each own a text (ENTRY has `text`, made with
// new[], MoveTo and Clear). A push fills the slot at the write end and then
// publishes it by raising the count; a pop moves the oldest entry out. The
// indices change only under LOCK, so only the count is shared with readers
// that take no lock.
template <class ENTRY, int32_t SIZE, class LOCK> class CRing
{
public:
    // Calls fill with the next free slot when fewer than limit entries wait;
    // false, with nothing called, otherwise.
    template <class FILL> bool Push(int32_t limit, FILL&& fill)
    {
        std::lock_guard<LOCK> guard(lock);
        if (count.load(std::memory_order_relaxed) >= limit)
            return false;
        fill(entries[write]);
        write = Next(write);
        count.fetch_add(1, std::memory_order_release);
        return true;
    }

    // Moves the oldest entry into out; false when none waits.
    bool Pop(ENTRY& out)
    {
        std::lock_guard<LOCK> guard(lock);
        if (count.load(std::memory_order_acquire) <= 0)
            return false;
        entries[read].MoveTo(out);
        read = Next(read);
        count.fetch_sub(1, std::memory_order_release);
        return true;
    }

    // Empties the ring, handing each queued entry to `discarded` first. The
    // texts are freed after the lock, which a producer may be waiting on.
    template <class DISCARD> void Clear(DISCARD&& discarded)
    {
        char* texts[SIZE];
        {
            std::lock_guard<LOCK> guard(lock);
            for (int32_t i = 0, slot = read; i < count.load(std::memory_order_relaxed);
                 ++i, slot = Next(slot))
                discarded(static_cast<const ENTRY&>(entries[slot]));
            for (int32_t i = 0; i < SIZE; ++i)
            {
                texts[i] = entries[i].text;
                entries[i].text = nullptr;
                entries[i].Clear();
            }
            read = 0;
            write = 0;
            count.store(0, std::memory_order_release);
        }
        for (char* text : texts)
            delete[] text;
    }
    void Clear()
    {
        Clear([](const ENTRY&) {});
    }

    // The oldest entry, or null when none waits. For the consumer only:
    // the entry stays put until its own Pop or Clear.
    const ENTRY* Front() const
    {
        return count.load(std::memory_order_acquire) > 0 ? &entries[read] : nullptr;
    }

    // Whether any queued entry satisfies pred. For the consumer only, as
    // Front.
    template <class PRED> bool AnyQueued(PRED&& pred) const
    {
        const int32_t queued = count.load(std::memory_order_acquire);
        for (int32_t i = 0, slot = read; i < queued; ++i, slot = Next(slot))
            if (pred(static_cast<const ENTRY&>(entries[slot])))
                return true;
        return false;
    }

    int32_t Count() const { return count.load(std::memory_order_acquire); }
    // Raw slots, as the tests inspect them.
    const ENTRY& At(int32_t slot) const { return entries[slot]; }
    int32_t ReadIndex() const { return read; }

private:
    static int32_t Next(int32_t index) { return index + 1 >= SIZE ? 0 : index + 1; }

    ENTRY entries[SIZE];
    int32_t write = 0;
    int32_t read = 0;
    std::atomic<int32_t> count{0};
    LOCK lock;
};
