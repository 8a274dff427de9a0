#include "model/CallSites.h"

#include <cstdint>
#include <limits>

#include "model/Sequence.h"

CCallSites::KEY CCallSites::MakeKey(const CBox* callee, const CSequence* sequence, int32_t index)
{
    return KEY(reinterpret_cast<uintptr_t>(callee), reinterpret_cast<uintptr_t>(sequence), index);
}

void CCallSites::Add(const CBox* callee, CSequence* sequence, int32_t index)
{
    sites.emplace(MakeKey(callee, sequence, index), sequence);
}

void CCallSites::Erase(const CBox* callee, const CSequence* sequence, int32_t index)
{
    sites.erase(MakeKey(callee, sequence, index));
}

void CCallSites::Remove(const CSequence* sequence)
{
    if (sites.empty())
        return;
    const int32_t count = static_cast<int32_t>(sequence->items.size());
    for (int32_t index = 0; index < count; ++index)
    {
        const SEQUENCE_ITEM& item = sequence->items[static_cast<size_t>(index)];
        if (item.type == ITEM_CALL)
            Erase(item.box, sequence, index);
    }
}

void CCallSites::Relink(const CBox* oldBox, CBox* newBox)
{
    const uintptr_t oldKey = reinterpret_cast<uintptr_t>(oldBox);
    auto site = sites.lower_bound(KEY(oldKey, 0, std::numeric_limits<int32_t>::min()));
    while (site != sites.end() && std::get<0>(site->first) == oldKey)
    {
        const auto current = site++;
        CSequence* sequence = current->second;
        const int32_t index = std::get<2>(current->first);
        sequence->items[static_cast<size_t>(index)].box = newBox;
        auto node = sites.extract(current);
        node.key() = MakeKey(newBox, sequence, index);
        sites.insert(std::move(node));
    }
}

void CCallSites::Clear()
{
    sites.clear();
}
