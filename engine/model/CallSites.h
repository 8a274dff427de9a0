#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CBox;
class CSequence;

// Where each named box is called from. A redefinition relinks the calls of
// the old box; with this index it visits only the boxes that call it, in
// each only the sequences that do, and in each only those items, so that it
// costs what the call sites cost.
//
// A script may call as many boxes from as many sequences as it has items:
// the calls of one callee lie in one array, a run of calls from one sequence
// costs one entry (and an int for each call after its first), and each call
// item keeps the place of its entry (SEQUENCE_ITEM::callSite). The array is
// put in order of calling box, sequence and item only when a redefinition
// asks for it, and an entry that goes is marked and swept later, so that
// the order holds. What samples do (RelinkSome, RemoveSome) goes in parts
// bounded by the units given; only compiles sweep and sort.
class CCallSites
{
public:
    // Indexes the call of callee at index of the sequence; answers the place
    // its item keeps.
    int32_t Add(const CBox* callee, CSequence* sequence, int32_t index);
    // Undoes the Add of the call at index that answered site.
    void Erase(const CBox* callee, int32_t site, int32_t index);
    // The call items of the sequence from index `from` on, before it is
    // destroyed, while *units last (kPriceWalkedItem an item,
    // kPriceUnindexedCall a look-up and an entry taken out); answers the
    // index to go on from, the number of items once all are done. Entries
    // that go are only marked: the next Add of their callee sweeps them.
    int32_t RemoveSome(const CSequence* sequence, int32_t from, int64_t* units);
    // The boxes whose sequences call callee, each once.
    std::vector<CBox*> CallingBoxes(const CBox* callee);
    // The sequences of caller that call callee, in sequence-id order.
    std::vector<CSequence*> CallingSequences(const CBox* callee, const CBox* caller);
    // Points the sequence's calls of oldBox at newBox.
    void Relink(const CBox* oldBox, CBox* newBox, CSequence* sequence);
    // Points the calls of oldBox in every sequence at newBox, one calling
    // sequence after another in the order of oldBox's entries, while *units
    // last (kPriceWalkedItem an entry walked, kPriceRelinkedSequence an
    // entry moved, kPriceRelinkedCall a call); a long run of calls goes a
    // part at a time. Called again, it goes on where it stopped; answers
    // whether none is left.
    bool RelinkSome(const CBox* oldBox, CBox* newBox, int64_t* units);

    // Every entry, leaving this index empty: a reset hands them over whole.
    CCallSites TakeAll();
    // Frees one piece of an index taken whole (an entry and its later
    // calls, or a callee's emptied array); answers whether it is all freed.
    bool FreeOnePiece();

private:
    // A run of calls of one callee from one sequence. Addresses as numbers:
    // an entry that went keeps its key after its sequence (or calling box)
    // is gone, and only the value is compared.
    struct SITE
    {
        uintptr_t box;                              // the calling box
        int32_t id;                                 // the calling sequence's id
        int32_t index;                              // the first call item's index in it
        CSequence* sequence;                        // null once the entry went
        std::unique_ptr<std::vector<int32_t>> more; // the later call items, rising
    };
    static bool Before(const SITE& a, const SITE& b);

    // The entries of one callee.
    struct CALLERS
    {
        std::vector<SITE> sites;
        int32_t live = 0;
        bool ordered = true; // sites are in the order of Before
        // The entries before this one went to a redefinition (RelinkSome),
        // which goes on from here; a sweep starts it again from 0.
        size_t relinked = 0;
    };
    using CALLEE_MAP = std::map<uintptr_t, CALLERS>;

    static int32_t Append(CALLERS& callers, SITE site);
    // Tells each call item of the entry at place site that place.
    static void Place(const SITE& entry, int32_t site);
    // Marks the entry gone; false when it was the callee's last, and the
    // callee is forgotten.
    bool Drop(CALLEE_MAP::iterator callee, int32_t site);
    // Points the last `calls` calls of the entry at place site at newBox and
    // moves them to its array `to`; when that is all of them, the entry
    // goes.
    void MoveCalls(CALLERS& from, size_t site, CBox* newBox, CALLERS& to, size_t calls);
    // Sweeps the entries that went and, when asked, puts the rest in order,
    // telling each item its new place.
    static void Sweep(CALLERS& callers, bool order);

    CALLEE_MAP callees;
};
