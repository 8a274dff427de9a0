#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <vector>

// Instance records live by value in ordered maps keyed by id. Calls start and
// end instances on the audio thread, often every few samples; instead of
// freeing the map node of an ended instance, the pool keeps it for the next
// instance of any box or sequence, so a warm pool allocates nothing.
template <typename RECORD> class CRecordPool
{
public:
    using MAP = std::map<int64_t, RECORD>;

    // Room for every spare node up front: erasing never allocates, so ending
    // instances cannot fail, not even while recovering from a failed
    // allocation.
    CRecordPool() { spare.reserve(kMaxSpare); }

    // A default-constructed record under key (a new key of the map). May
    // throw std::bad_alloc, and then changes nothing.
    RECORD& Insert(MAP& map, int64_t key)
    {
        if (spare.empty())
            return map.try_emplace(key).first->second;
        typename MAP::node_type node = std::move(spare.back());
        spare.pop_back();
        node.key() = key;
        RECORD& record = node.mapped();
        record.~RECORD();
        new (&record) RECORD();
        return map.insert(std::move(node)).position->second;
    }

    void Erase(MAP& map, typename MAP::iterator position)
    {
        if (spare.size() < kMaxSpare)
            spare.push_back(map.extract(position));
        else
            map.erase(position);
    }

private:
    // Enough for the instances that busy scripts end within a few samples.
    static constexpr size_t kMaxSpare = 256;

    std::vector<typename MAP::node_type> spare;
};

// One pool per record type and thread: no lock is needed, and a pool only
// ever serves the audio thread that renders.
template <typename RECORD> CRecordPool<RECORD>& GetRecordPool()
{
    thread_local CRecordPool<RECORD> pool;
    return pool;
}
