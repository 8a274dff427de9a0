#pragma once

#include <cstdint>
#include <map>
#include <tuple>

class CBox;
class CSequence;

// Where each named box is called from. A redefinition relinks the calls of
// the old box; with this index it touches only those items, instead of every
// item of every box for each redefined box.
class CCallSites
{
public:
    // The call of callee at index of the sequence.
    void Add(const CBox* callee, CSequence* sequence, int32_t index);
    void Erase(const CBox* callee, const CSequence* sequence, int32_t index);
    // Every call item of the sequence, before it is destroyed.
    void Remove(const CSequence* sequence);
    // Points every call of oldBox at newBox.
    void Relink(const CBox* oldBox, CBox* newBox);
    void Clear();

private:
    // Callee, sequence and item index. Addresses as numbers: a callee may be
    // gone by the time its caller is destroyed, and only the value is compared.
    using KEY = std::tuple<uintptr_t, uintptr_t, int32_t>;
    static KEY MakeKey(const CBox* callee, const CSequence* sequence, int32_t index);

    std::map<KEY, CSequence*> sites;
};
