#include "runtime/Disposal.h"

#include <iterator>
#include <new>

#include "model/Box.h"
#include "model/CallSites.h"
#include "model/ExpressionNode.h"
#include "model/Sequence.h"
#include "runtime/GroupRegistry.h"
#include "runtime/Voice.h"
#include "WorkBudget.h"

namespace
{
// A block this large goes back to the system in one call that unmaps its
// pages: a millisecond or more for the items of a sequence of a quarter
// million, too much for one sample. Such blocks wait for the next compile or
// the engine's end. Only compiles make them, and each compile frees those
// left before it, so they never pile up.
constexpr size_t kLargeBlockBytes = size_t{1} << 20;
// Appends a piece to free later; false when there is no room for it.
template <typename PIECE> bool Keep(std::vector<PIECE*>& list, PIECE* piece)
{
    try
    {
        list.push_back(piece);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
} // namespace

// A map that owns its boxes: each goes to the boxes as its node is freed.
class CDisposal::CBoxMap final : public CPile
{
public:
    explicit CBoxMap(std::map<std::string, CBox*>&& taken) : map(std::move(taken)) {}
    ~CBoxMap() override
    {
        for (auto& entry : map)
            delete entry.second;
    }
    bool FreeOne(CDisposal& disposal) override
    {
        if (map.empty())
            return true;
        CBox* box = map.begin()->second;
        map.erase(map.begin());
        disposal.AddBox(box);
        return false;
    }

private:
    std::map<std::string, CBox*> map;
};

class CDisposal::CVoiceList final : public CPile
{
public:
    explicit CVoiceList(std::vector<CVoice*>&& taken) : voices(std::move(taken)) {}
    ~CVoiceList() override
    {
        for (CVoice* voice : voices)
            delete voice;
    }
    bool FreeOne(CDisposal&) override
    {
        if (voices.empty())
            return true;
        delete voices.back();
        voices.pop_back();
        return false;
    }

private:
    std::vector<CVoice*> voices;
};

// A group registry: thousands of boxes may be members of its groups.
class CDisposal::CGroups final : public CPile
{
public:
    explicit CGroups(std::unique_ptr<CGroupRegistry>&& taken) : groups(std::move(taken)) {}
    bool FreeOne(CDisposal&) override
    {
        if (!groups->members.empty())
        {
            CGroupRegistry::GROUP& group = groups->members.begin()->second;
            if (!group.members.empty())
                group.members.erase(group.members.begin());
            else if (!group.joins.empty())
                group.joins.erase(group.joins.begin());
            else
                groups->members.erase(groups->members.begin());
            return false;
        }
        if (!groups->groupIds.empty())
        {
            groups->groupIds.erase(groups->groupIds.begin());
            return false;
        }
        return true;
    }

private:
    std::unique_ptr<CGroupRegistry> groups;
};

// A call-site index taken whole: a redefined box may be called from every
// sequence.
class CDisposal::CCallSiteIndex final : public CPile
{
public:
    explicit CCallSiteIndex(CCallSites&& taken) : sites(std::move(taken)) {}
    bool FreeOne(CDisposal&) override { return sites.FreeOnePiece(); }

private:
    CCallSites sites;
};

CDisposal::~CDisposal()
{
    FreeAll();
}

void CDisposal::AddBox(CBox* box)
{
    if (!Keep(boxes, box))
        delete box;
}

void CDisposal::AddBoxes(std::map<std::string, CBox*>&& owned)
{
    if (!owned.empty())
        AddPile(std::make_unique<CBoxMap>(std::move(owned)));
}

void CDisposal::AddVoices(std::vector<CVoice*>&& owned)
{
    if (!owned.empty())
        AddPile(std::make_unique<CVoiceList>(std::move(owned)));
}

void CDisposal::AddGroups(CGroupRegistry* groups)
{
    std::unique_ptr<CGroupRegistry> owned(groups);
    AddPile(std::make_unique<CGroups>(std::move(owned)));
}

void CDisposal::AddCallSites(CCallSites&& sites)
{
    AddPile(std::make_unique<CCallSiteIndex>(std::move(sites)));
}

void CDisposal::AddPile(std::unique_ptr<CPile> pile)
{
    try
    {
        piles.push_back(std::move(pile));
    }
    catch (const std::bad_alloc&)
    {
        // pile, and all it holds, is freed here.
    }
}

bool CDisposal::Empty() const
{
    return trees.empty() && sequences.empty() && boxes.empty() && piles.empty();
}

void CDisposal::FreeSome(int64_t* units)
{
    while (*units > 0 && !Empty())
    {
        if (!trees.empty())
        {
            const int64_t allowed = *units / kPriceFreedPiece + 1;
            int64_t steps = allowed;
            trees.back() = FreeNodes(trees.back(), &steps);
            if (trees.back() == nullptr)
                trees.pop_back();
            *units -= (allowed - steps) * kPriceFreedPiece;
            continue;
        }
        if (!sequences.empty())
            FreeSequencePiece();
        else if (!boxes.empty())
            FreeBoxPiece();
        else if (piles.back()->FreeOne(*this))
            piles.pop_back();
        *units -= kPriceFreedPiece;
    }
}

void CDisposal::FreeAll()
{
    int64_t units = kUnlimitedWork;
    FreeSome(&units);
    largeBlocks.clear();
}

void CDisposal::FreeSequencePiece()
{
    CSequence* sequence = sequences.back();
    if (!sequence->items.empty())
    {
        SEQUENCE_ITEM& item = sequence->items.back();
        if (item.expression != nullptr && Keep(trees, item.expression.get()))
            item.expression.release();
        sequence->items.pop_back();
    }
    else if (!sequence->nestedBoxes.empty())
    {
        const auto last = std::prev(sequence->nestedBoxes.end());
        CBox* nested = last->second;
        sequence->nestedBoxes.erase(last);
        AddBox(nested);
    }
    else if (!sequence->instances.empty())
    {
        sequence->instances.erase(sequence->instances.begin());
    }
    else
    {
        if (sequence->items.capacity() * sizeof(SEQUENCE_ITEM) >= kLargeBlockBytes)
        {
            try
            {
                largeBlocks.push_back(std::move(sequence->items));
            }
            catch (const std::bad_alloc&)
            {
                // Freed with the sequence.
            }
        }
        sequences.pop_back();
        delete sequence;
    }
}

void CDisposal::FreeBoxPiece()
{
    CBox* box = boxes.back();
    if (!box->sequences.empty())
    {
        const auto last = std::prev(box->sequences.end());
        CSequence* sequence = last->second;
        box->sequences.erase(last);
        if (!Keep(sequences, sequence))
            delete sequence;
    }
    else if (!box->instances.empty())
    {
        // A record's own map has a node per sequence of the box.
        BOX_INSTANCE_DATA& record = box->instances.begin()->second;
        if (!record.sequenceInstances.empty())
            record.sequenceInstances.erase(record.sequenceInstances.begin());
        else
            box->instances.erase(box->instances.begin());
    }
    else
    {
        boxes.pop_back();
        delete box;
    }
}
