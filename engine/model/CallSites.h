#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CBox;
class CSequence;

// Where each named box is called from. A redefinition relinks the calls of
// the old box; with this index it visits only the sequences that hold such
// calls, and in each only those items, instead of every item of every box
// for each redefined box. One entry per calling sequence and callee, with the
// indexes of its call items: a long run of calls costs an int each.
class CCallSites
{
public:
    // The call of callee at index of the sequence.
    void Add(const CBox* callee, CSequence* sequence, int32_t index);
    // Undoes the last Add of the sequence.
    void Erase(const CBox* callee, const CSequence* sequence, int32_t index);
    // The call items of the sequence from index `from` on, before it is
    // destroyed, while *units last (kPriceWalkedItem an item,
    // kPriceUnindexedCall an entry taken out); answers the index to go on
    // from, the number of items once all are done.
    int32_t RemoveSome(const CSequence* sequence, int32_t from, int64_t* units);
    // The boxes whose sequences call callee, each once.
    std::vector<CBox*> CallingBoxes(const CBox* callee) const;
    // Points the sequence's calls of oldBox at newBox.
    void Relink(const CBox* oldBox, CBox* newBox, CSequence* sequence);
    // Relinks the calls of oldBox in every sequence, one calling sequence
    // after another, while *units last (kPriceRelinkedSequence a sequence,
    // kPriceRelinkedCall a call); answers whether none is left.
    bool RelinkSome(const CBox* oldBox, CBox* newBox, int64_t* units);

    // Callee and sequence. Addresses as numbers: a callee may be gone by the
    // time its caller is destroyed, and only the value is compared.
    using KEY = std::pair<uintptr_t, uintptr_t>;
    using SITES = std::map<KEY, std::vector<int32_t>>; // call item indexes, rising

    // Every entry, leaving the index empty (a reset frees them later).
    SITES TakeAll();

private:
    static KEY MakeKey(const CBox* callee, const CSequence* sequence);

    SITES sites;
};
