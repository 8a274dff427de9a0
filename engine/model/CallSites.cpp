#include "model/CallSites.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "model/Sequence.h"

namespace
{
uintptr_t Address(const CBox* box)
{
    return reinterpret_cast<uintptr_t>(box);
}
} // namespace

bool CCallSites::Before(const SITE& a, const SITE& b)
{
    if (a.box != b.box)
        return a.box < b.box;
    if (a.id != b.id)
        return a.id < b.id;
    return a.index < b.index;
}

int32_t CCallSites::Append(CALLERS& callers, SITE site)
{
    if (!callers.sites.empty() && !Before(callers.sites.back(), site))
        callers.ordered = false;
    callers.sites.push_back(std::move(site));
    ++callers.live;
    return static_cast<int32_t>(callers.sites.size()) - 1;
}

void CCallSites::Place(const SITE& entry, int32_t site)
{
    std::vector<SEQUENCE_ITEM>& items = entry.sequence->items;
    items[static_cast<size_t>(entry.index)].callSite = site;
    if (entry.more != nullptr)
        for (int32_t index : *entry.more)
            items[static_cast<size_t>(index)].callSite = site;
}

int32_t CCallSites::Add(const CBox* callee, CSequence* sequence, int32_t index)
{
    CALLERS& callers = callees[Address(callee)];
    if (!callers.sites.empty() && callers.sites.back().sequence == sequence)
    {
        // The run of calls of this sequence goes on.
        SITE& run = callers.sites.back();
        if (run.more == nullptr)
            run.more = std::make_unique<std::vector<int32_t>>();
        run.more->push_back(index);
        return static_cast<int32_t>(callers.sites.size()) - 1;
    }
    return Append(callers, SITE{Address(sequence->box), sequence->id, index, sequence, nullptr});
}

void CCallSites::Erase(const CBox* callee, int32_t site, int32_t index)
{
    const auto found = callees.find(Address(callee));
    if (found == callees.end() || site != static_cast<int32_t>(found->second.sites.size()) - 1)
        return;
    SITE& run = found->second.sites.back();
    if (run.more != nullptr && !run.more->empty())
    {
        if (run.more->back() == index)
            run.more->pop_back();
        return;
    }
    if (run.index != index)
        return;
    found->second.sites.pop_back();
    if (--found->second.live == 0)
        callees.erase(found);
}

bool CCallSites::Drop(CALLEE_MAP::iterator callee, int32_t site)
{
    CALLERS& callers = callee->second;
    SITE& entry = callers.sites[static_cast<size_t>(site)];
    entry.sequence = nullptr;
    entry.more.reset();
    if (--callers.live == 0)
    {
        callees.erase(callee);
        return false;
    }
    // Sweeping when half the entries went keeps the array within twice the
    // live ones, at a constant cost per entry.
    if (callers.sites.size() > 2 * static_cast<size_t>(callers.live))
        Sweep(callers, false);
    return true;
}

void CCallSites::Sweep(CALLERS& callers, bool order)
{
    std::vector<SITE>& sites = callers.sites;
    sites.erase(std::remove_if(sites.begin(), sites.end(),
                               [](const SITE& site) { return site.sequence == nullptr; }),
                sites.end());
    if (order && !callers.ordered)
        std::sort(sites.begin(), sites.end(), Before);
    callers.ordered = callers.ordered || order;
    for (size_t i = 0; i < sites.size(); ++i)
        Place(sites[i], static_cast<int32_t>(i));
}

void CCallSites::Remove(const CSequence* sequence)
{
    if (callees.empty())
        return;
    // A run of calls of one box needs one look-up.
    const CBox* looked = nullptr;
    auto callee = callees.end();
    for (const SEQUENCE_ITEM& item : sequence->items)
    {
        if (item.type != ITEM_CALL || item.callSite < 0)
            continue;
        if (item.box != looked)
        {
            looked = item.box;
            callee = callees.find(Address(looked));
        }
        if (callee == callees.end())
            continue;
        const std::vector<SITE>& sites = callee->second.sites;
        const size_t site = static_cast<size_t>(item.callSite);
        // The later calls of a run find its entry gone; after a Clear, the
        // places items keep name nothing.
        if (site < sites.size() && sites[site].sequence == sequence && !Drop(callee, item.callSite))
            callee = callees.end();
    }
}

std::vector<CBox*> CCallSites::CallingBoxes(const CBox* callee)
{
    std::vector<CBox*> boxes;
    const auto found = callees.find(Address(callee));
    if (found == callees.end())
        return boxes;
    Sweep(found->second, true);
    // The entries of one caller lie together.
    for (const SITE& site : found->second.sites)
        if (boxes.empty() || Address(boxes.back()) != site.box)
            boxes.push_back(site.sequence->box);
    return boxes;
}

std::vector<CSequence*> CCallSites::CallingSequences(const CBox* callee, const CBox* caller)
{
    std::vector<CSequence*> sequences;
    const auto found = callees.find(Address(callee));
    if (found == callees.end())
        return sequences;
    CALLERS& callers = found->second;
    if (!callers.ordered)
        Sweep(callers, true);
    const SITE first{Address(caller), std::numeric_limits<int32_t>::min(), 0, nullptr, nullptr};
    for (auto site = std::lower_bound(callers.sites.begin(), callers.sites.end(), first, Before);
         site != callers.sites.end() && site->box == first.box; ++site)
        if (site->sequence != nullptr && (sequences.empty() || sequences.back() != site->sequence))
            sequences.push_back(site->sequence);
    return sequences;
}

void CCallSites::Relink(const CBox* oldBox, CBox* newBox, CSequence* sequence)
{
    const auto from = callees.find(Address(oldBox));
    if (from == callees.end() || oldBox == newBox)
        return;
    CALLERS& callers = from->second;
    if (!callers.ordered)
        Sweep(callers, true);
    const SITE first{Address(sequence->box), sequence->id, std::numeric_limits<int32_t>::min(),
                     nullptr, nullptr};
    CALLERS* to = nullptr;
    int32_t moved = 0;
    for (auto site = std::lower_bound(callers.sites.begin(), callers.sites.end(), first, Before);
         site != callers.sites.end() && site->box == first.box && site->id == first.id; ++site)
    {
        if (site->sequence == nullptr)
            continue;
        if (to == nullptr)
            to = &callees[Address(newBox)];
        std::vector<SEQUENCE_ITEM>& items = sequence->items;
        items[static_cast<size_t>(site->index)].box = newBox;
        if (site->more != nullptr)
            for (int32_t index : *site->more)
                items[static_cast<size_t>(index)].box = newBox;
        const int32_t place = Append(*to, std::move(*site));
        Place(to->sites.back(), place);
        site->sequence = nullptr;
        ++moved;
    }
    if (moved == 0)
        return;
    // The moved entries went from oldBox's array; sweep it as Drop would.
    callers.live -= moved;
    if (callers.live == 0)
        callees.erase(from);
    else if (callers.sites.size() > 2 * static_cast<size_t>(callers.live))
        Sweep(callers, false);
}

void CCallSites::Clear()
{
    callees.clear();
}
