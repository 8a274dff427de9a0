#include "model/CallSites.h"

#include <algorithm>
#include <cstdint>

#include "model/Sequence.h"
#include "WorkBudget.h"

CCallSites::KEY CCallSites::MakeKey(const CBox* callee, const CSequence* sequence)
{
    return KEY(reinterpret_cast<uintptr_t>(callee), reinterpret_cast<uintptr_t>(sequence));
}

void CCallSites::Add(const CBox* callee, CSequence* sequence, int32_t index)
{
    sites[MakeKey(callee, sequence)].push_back(index);
}

void CCallSites::Erase(const CBox* callee, const CSequence* sequence, int32_t index)
{
    const auto site = sites.find(MakeKey(callee, sequence));
    if (site == sites.end() || site->second.empty() || site->second.back() != index)
        return;
    site->second.pop_back();
    if (site->second.empty())
        sites.erase(site);
}

int32_t CCallSites::RemoveSome(const CSequence* sequence, int32_t from, int64_t* units)
{
    const auto count = static_cast<int32_t>(sequence->items.size());
    if (sites.empty())
        return count;
    // A run of calls of one box needs one look-up.
    const CBox* erased = from > 0 ? sequence->items[static_cast<size_t>(from - 1)].box : nullptr;
    int32_t index = from;
    for (; index<count&& * units> 0; ++index)
    {
        const SEQUENCE_ITEM& item = sequence->items[static_cast<size_t>(index)];
        *units -= kPriceWalkedItem;
        if (item.type != ITEM_CALL || item.box == erased)
            continue;
        erased = item.box;
        *units -= kPriceUnindexedCall;
        sites.erase(MakeKey(erased, sequence));
    }
    return index;
}

std::vector<CBox*> CCallSites::CallingBoxes(const CBox* callee) const
{
    const uintptr_t calleeKey = reinterpret_cast<uintptr_t>(callee);
    std::vector<CBox*> boxes;
    for (auto site = sites.lower_bound(KEY(calleeKey, 0));
         site != sites.end() && site->first.first == calleeKey; ++site)
        boxes.push_back(reinterpret_cast<CSequence*>(site->first.second)->box);
    std::sort(boxes.begin(), boxes.end());
    boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
    return boxes;
}

void CCallSites::Relink(const CBox* oldBox, CBox* newBox, CSequence* sequence)
{
    const auto site = sites.find(MakeKey(oldBox, sequence));
    if (site == sites.end())
        return;
    std::vector<int32_t> indexes = std::move(site->second);
    sites.erase(site);
    for (int32_t index : indexes)
        sequence->items[static_cast<size_t>(index)].box = newBox;
    std::vector<int32_t>& relinked = sites[MakeKey(newBox, sequence)];
    if (relinked.empty())
    {
        relinked = std::move(indexes);
        return;
    }
    // The sequence called both boxes: keep the indexes rising.
    const size_t middle = relinked.size();
    relinked.insert(relinked.end(), indexes.begin(), indexes.end());
    std::inplace_merge(relinked.begin(), relinked.begin() + static_cast<std::ptrdiff_t>(middle),
                       relinked.end());
}

bool CCallSites::RelinkSome(const CBox* oldBox, CBox* newBox, int64_t* units)
{
    const KEY first(reinterpret_cast<uintptr_t>(oldBox), 0);
    for (auto site = sites.lower_bound(first);
         site != sites.end() && site->first.first == first.first; site = sites.lower_bound(first))
    {
        if (*units <= 0)
            return false;
        auto* sequence = reinterpret_cast<CSequence*>(site->first.second);
        std::vector<int32_t>& calls = site->second;
        const int64_t affordable = (*units - kPriceRelinkedSequence) / kPriceRelinkedCall + 1;
        if (static_cast<int64_t>(calls.size()) <= affordable)
        {
            *units -=
                kPriceRelinkedSequence + kPriceRelinkedCall * static_cast<int64_t>(calls.size());
            Relink(oldBox, newBox, sequence);
            continue;
        }
        // A sequence of a quarter million calls goes a part at a time, its
        // first calls first, so that the relinked ones stay in rising order.
        const auto part = static_cast<std::ptrdiff_t>(std::max<int64_t>(affordable, 1));
        for (auto index = calls.begin(); index != calls.begin() + part; ++index)
            sequence->items[static_cast<size_t>(*index)].box = newBox;
        std::vector<int32_t>& relinked = sites[MakeKey(newBox, sequence)];
        const size_t middle = relinked.size();
        relinked.insert(relinked.end(), calls.begin(), calls.begin() + part);
        if (middle > 0 && relinked[middle - 1] > relinked[middle])
            std::inplace_merge(relinked.begin(),
                               relinked.begin() + static_cast<std::ptrdiff_t>(middle),
                               relinked.end());
        calls.erase(calls.begin(), calls.begin() + part);
        *units = 0;
        return false;
    }
    return true;
}

CCallSites::SITES CCallSites::TakeAll()
{
    SITES taken;
    taken.swap(sites);
    return taken;
}
