#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/SequenceItem.h"

class CBox;
class CCallSites;
class CGroupRegistry;
class CSequence;
class CVoice;
struct EXPRESSION_NODE;

// Memory the engine no longer uses, freed a slice at a time: a replaced box
// can hold hundreds of thousands of items, and a reset lets go of a whole
// model, more than one sample can free. Whatever is handed over has already
// left the engine's maps and lists, so freeing it changes nothing but memory.
// What is handed over is owned from then on; should there be no room to keep
// it, it is freed at once. Nothing is kept for what is empty: after many
// frees, an allocation can make the allocator tidy up for a millisecond.
class CDisposal
{
public:
    CDisposal() = default;
    ~CDisposal(); // frees the rest at once
    CDisposal(const CDisposal&) = delete;
    CDisposal& operator=(const CDisposal&) = delete;

    void AddBox(CBox* box);
    void AddBoxes(std::map<std::string, CBox*>&& owned);
    void AddVoices(std::vector<CVoice*>&& owned);
    void AddGroups(CGroupRegistry* groups);
    void AddCallSites(CCallSites&& sites);
    // The nodes of a map whose values own nothing.
    template <typename MAP> void AddNodes(MAP&& map)
    {
        if (!map.empty())
            AddPile(std::make_unique<CNodes<MAP>>(std::forward<MAP>(map)));
    }

    // Whether anything is left to free a slice at a time; large blocks wait
    // for FreeAll.
    bool Empty() const;
    // Frees pieces while *units last, taking kPriceFreedPiece from it for
    // each.
    void FreeSome(int64_t* units);
    // Everything, large blocks too: at a compile, whose time is bounded
    // apart, and at the engine's end.
    void FreeAll();

private:
    // Something freed a piece at a time; FreeOne answers whether it is gone.
    class CPile
    {
    public:
        virtual ~CPile() = default;
        virtual bool FreeOne(CDisposal& disposal) = 0;
    };
    template <typename MAP> class CNodes final : public CPile
    {
    public:
        explicit CNodes(MAP&& taken) : map(std::move(taken)) {}
        bool FreeOne(CDisposal&) override
        {
            if (map.empty())
                return true;
            map.erase(map.begin());
            return false;
        }

    private:
        MAP map;
    };
    class CBoxMap;
    class CVoiceList;
    class CGroups;
    class CCallSiteIndex;

    void AddPile(std::unique_ptr<CPile> pile);
    void FreeBoxPiece();
    void FreeSequencePiece();

    // Freed deepest first: expression trees, then sequences, then boxes,
    // then the piles.
    std::vector<EXPRESSION_NODE*> trees;
    std::vector<CSequence*> sequences;
    std::vector<CBox*> boxes;
    std::vector<std::unique_ptr<CPile>> piles;
    // The item arrays of sequences of many thousand items, emptied.
    std::vector<std::vector<SEQUENCE_ITEM>> largeBlocks;
};
