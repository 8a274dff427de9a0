/*
 * Indexes every call item by its callee so that a redefinition touches only the sequences that
 * call the redefined box. Each callee's CALLERS array holds SITE entries, one for each run of
 * consecutive calls from one sequence, and every call item keeps its entry's place in callSite;
 * Place rewrites those places whenever Sweep or MoveCalls shifts entries. Removing an entry only
 * nulls its sequence and lowers live, so places stay valid until a later Sweep compacts the array,
 * and sorting by Before happens only when a lookup by caller needs it. RemoveSome and RelinkSome
 * resume across calls and charge their work to the units they are given.
 */
#include "model/CallSites.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "model/Sequence.h"
#include "WorkBudget.h"

namespace
{
uintptr_t Address(const CBox* box)
{
    return reinterpret_cast<uintptr_t>(box);
}
} // namespace

bool CCallSites::Before(const SITE& a, const SITE& b)
{
    // Entries are ordered by calling box address, then sequence id, then first item index, so one
    // caller's entries lie together, and within them one sequence's.
    if (a.box != b.box)
        return a.box < b.box;
    if (a.id != b.id)
        return a.id < b.id;
    return a.index < b.index;
}

int32_t CCallSites::Append(CALLERS& callers, SITE site)
{
    // A new entry that does not sort after the current last one clears ordered; only a sweep asked
    // to order sorts again.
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
    // Only the last entry can be extended, and a dropped last entry with a null sequence never
    // matches.
    if (!callers.sites.empty() && callers.sites.back().sequence == sequence)
    {
        // The run of calls of this sequence goes on.
        SITE& run = callers.sites.back();
        if (run.more == nullptr)
            run.more = std::make_unique<std::vector<int32_t>>();
        run.more->push_back(index);
        return static_cast<int32_t>(callers.sites.size()) - 1;
    }
    // The entries that went are swept here, at a compile, whose time is
    // bounded apart: sweeping once half went keeps the array within twice
    // the live ones, at a constant cost per entry.
    if (callers.sites.size() > 2 * static_cast<size_t>(callers.live))
        Sweep(callers, false);
    // Example: with 3 live entries out of 7, 7 > 6 triggers the sweep above. The new entry's place
    // is only returned here, not written into the item.
    return Append(callers, SITE{Address(sequence->box), sequence->id, index, sequence, nullptr});
}

void CCallSites::Erase(const CBox* callee, int32_t site, int32_t index)
{
    const auto found = callees.find(Address(callee));
    // Only the most recent Add can be undone; any site other than the array's last leaves the
    // index unchanged.
    if (found == callees.end() || site != static_cast<int32_t>(found->second.sites.size()) - 1)
        return;
    SITE& run = found->second.sites.back();
    // A run with later calls gives back only its last call, and only when that call is index; the
    // entry itself remains.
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
    // Nulling the sequence instead of erasing keeps every other item's place valid, while more is
    // freed at once.
    entry.sequence = nullptr;
    entry.more.reset();
    if (--callers.live > 0)
        return true;
    // Erasing invalidates the iterator, and the false answer tells the caller not to use it again.
    callees.erase(callee);
    return false;
}

void CCallSites::Sweep(CALLERS& callers, bool order)
{
    std::vector<SITE>& sites = callers.sites;
    // remove_if keeps the survivors in their relative order, so an ordered array stays ordered
    // without a sort.
    sites.erase(std::remove_if(sites.begin(), sites.end(),
                               [](const SITE& site) { return site.sequence == nullptr; }),
                sites.end());
    if (order && !callers.ordered)
        std::sort(sites.begin(), sites.end(), Before);
    callers.ordered = callers.ordered || order;
    // Places change here, so RelinkSome's resume point no longer names the same entry and restarts
    // at 0.
    callers.relinked = 0;
    for (size_t i = 0; i < sites.size(); ++i)
        Place(sites[i], static_cast<int32_t>(i));
}

int32_t CCallSites::RemoveSome(const CSequence* sequence, int32_t from, int64_t* units)
{
    const auto count = static_cast<int32_t>(sequence->items.size());
    if (callees.empty())
        return count;
    // A run of calls of one box needs one look-up.
    const CBox* looked = nullptr;
    auto callee = callees.end();
    int32_t index = from;
    for (; index < count; ++index)
    {
        // Units are checked before each item, so the last item walked may leave *units below zero.
        if (*units <= 0)
            break;
        const SEQUENCE_ITEM& item = sequence->items[static_cast<size_t>(index)];
        *units -= kPriceWalkedItem;
        if (item.type != ITEM_CALL || item.callSite < 0)
            continue;
        // Consecutive calls of one box share a single map lookup. looked stays set after its
        // callee is erased, so later calls of that box skip at once.
        if (item.box != looked)
        {
            *units -= kPriceUnindexedCall;
            looked = item.box;
            callee = callees.find(Address(looked));
        }
        if (callee == callees.end())
            continue;
        const std::vector<SITE>& sites = callee->second.sites;
        const size_t site = static_cast<size_t>(item.callSite);
        // The later calls of a run find its entry gone; after a TakeAll, the
        // places items keep name nothing.
        if (site >= sites.size() || sites[site].sequence != sequence)
            continue;
        *units -= kPriceUnindexedCall;
        const auto entries = static_cast<int64_t>(sites.size());
        if (!Drop(callee, item.callSite))
        {
            // The callee's array went with its last entry.
            *units -= entries * kPriceWalkedItem;
            // Drop erased the callee, so the iterator is no longer valid and is reset to end.
            callee = callees.end();
        }
    }
    return index;
}

std::vector<CBox*> CCallSites::CallingBoxes(const CBox* callee)
{
    std::vector<CBox*> boxes;
    const auto found = callees.find(Address(callee));
    if (found == callees.end())
        return boxes;
    // This always sweeps and sorts, so no dropped entry remains and each caller's entries are
    // adjacent; a box is added only when it differs from the last one added.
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
    // With the smallest int32 as its id, the probe sorts before every entry of caller, so
    // lower_bound lands on that caller's first entry.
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
    bool moved = false;
    std::vector<SITE>& sites = callers.sites;
    for (auto site = std::lower_bound(sites.begin(), sites.end(), first, Before);
         site != sites.end() && site->box == first.box && site->id == first.id; ++site)
    {
        if (site->sequence == nullptr)
            continue;
        // The destination array is made only when something moves. Inserting into the std::map
        // leaves the iterator from and the reference callers valid.
        if (to == nullptr)
            to = &callees[Address(newBox)];
        // With calls at SIZE_MAX each run moves whole, leaving a null entry behind, so the loop
        // steps past it.
        MoveCalls(callers, static_cast<size_t>(site - sites.begin()), newBox, *to,
                  std::numeric_limits<size_t>::max());
        moved = true;
    }
    if (!moved)
        return;
    // The moved entries went from oldBox's array: a compile sweeps it at once.
    if (callers.live == 0)
        callees.erase(from);
    else if (sites.size() > 2 * static_cast<size_t>(callers.live))
        Sweep(callers, false);
}

void CCallSites::MoveCalls(CALLERS& from, size_t site, CBox* newBox, CALLERS& to, size_t calls)
{
    SITE& entry = from.sites[site];
    const size_t later = entry.more != nullptr ? entry.more->size() : 0;
    SITE moved{entry.box, entry.id, entry.index, entry.sequence, nullptr};
    // A calls count above the later calls covers all of them. The entry is dropped without
    // touching the map, and an emptied callee is left for the caller to erase.
    if (calls > later)
    {
        moved.more = std::move(entry.more);
        entry.sequence = nullptr;
        --from.live;
    }
    else
    {
        // The run's last calls: the first of them begins the moved entry.
        std::vector<int32_t>& more = *entry.more;
        // Example: more {5, 7, 9} with calls 2 gives a moved entry that starts at 7 with more {9},
        // and leaves more {5}.
        const auto first = more.end() - static_cast<std::ptrdiff_t>(calls);
        moved.index = *first;
        if (calls > 1)
            moved.more = std::make_unique<std::vector<int32_t>>(first + 1, more.end());
        more.erase(first, more.end());
    }
    std::vector<SEQUENCE_ITEM>& items = moved.sequence->items;
    items[static_cast<size_t>(moved.index)].box = newBox;
    if (moved.more != nullptr)
        for (int32_t index : *moved.more)
            items[static_cast<size_t>(index)].box = newBox;
    // The items are already repointed at newBox; Place then gives them their place in the
    // destination array.
    const int32_t place = Append(to, std::move(moved));
    Place(to.sites.back(), place);
}

bool CCallSites::RelinkSome(const CBox* oldBox, CBox* newBox, int64_t* units)
{
    const auto from = callees.find(Address(oldBox));
    if (from == callees.end() || oldBox == newBox)
        return true;
    CALLERS& callers = from->second;
    CALLERS* to = nullptr;
    // callers.relinked persists between calls as the resume point.
    for (; callers.relinked < callers.sites.size(); ++callers.relinked)
    {
        if (*units <= 0)
            return false;
        *units -= kPriceWalkedItem;
        const SITE& entry = callers.sites[callers.relinked];
        if (entry.sequence == nullptr)
            continue;
        if (to == nullptr)
        {
            // Room for every entry at once: an allocation in a sample can
            // make the allocator tidy up for a long while, after many frees.
            to = &callees[Address(newBox)];
            // room counts the existing entries plus every live entry still to come, so the Appends
            // that follow do not reallocate.
            const size_t room = to->sites.size() + static_cast<size_t>(callers.live);
            if (to->sites.capacity() < room)
            {
                *units -= kPriceWalkedItem * static_cast<int64_t>(to->sites.size());
                to->sites.reserve(room);
            }
        }
        const size_t calls = 1 + (entry.more != nullptr ? entry.more->size() : 0);
        // affordable is the number of calls that fit after the entry's price, plus one, so units
        // may end below zero. For example, 100 units, an entry price of 10 and a call price of 5
        // give 90 / 5 + 1 = 19.
        const int64_t affordable = (*units - kPriceRelinkedSequence) / kPriceRelinkedCall + 1;
        if (static_cast<int64_t>(calls) <= affordable)
        {
            *units -= kPriceRelinkedSequence + kPriceRelinkedCall * static_cast<int64_t>(calls);
            MoveCalls(callers, callers.relinked, newBox, *to, calls);
            continue;
        }
        // A run of a quarter million calls goes a part at a time, from its
        // end, and the entry stays where it is until its first call goes.
        MoveCalls(callers, callers.relinked, newBox, *to,
                  static_cast<size_t>(std::max<int64_t>(affordable, 1)));
        *units = 0;
        // Because affordable is below calls, the partial move never takes the run's first call.
        // The entry stays and relinked is not advanced, so the next call resumes on the rest of
        // the run.
        return false;
    }
    // Every entry went: nothing calls oldBox any more.
    callees.erase(from);
    return true;
}

CCallSites CCallSites::TakeAll()
{
    CCallSites taken;
    // The items keep their callSite values, which now name nothing here; RemoveSome checks an
    // entry's sequence before dropping it.
    taken.callees.swap(callees);
    return taken;
}

bool CCallSites::FreeOnePiece()
{
    if (callees.empty())
        return true;
    // Each call frees one entry of the first callee, with its more vector, or that callee's
    // emptied array, which bounds the work per call.
    std::vector<SITE>& sites = callees.begin()->second.sites;
    if (sites.empty())
        callees.erase(callees.begin());
    else
        sites.pop_back();
    return false;
}
