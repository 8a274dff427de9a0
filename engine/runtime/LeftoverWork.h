#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBox;
class CDisposal;
class CEngine;
class CVoice;

// The work that kills and redefinitions leave to later samples, done oldest
// first a slice at a time: a kill of every record or the relinking of a box
// called from everywhere can take more than one sample may. The engine runs
// no command while any is left, so every command finds it done, as if it had
// been done at once; only voices render meanwhile, and a call that starts
// meanwhile follows a replaced box to its successor (CBox::successor). So
// the work cannot pile up: while it lasts no start or compile makes more,
// and the voices can leave no more than the records they hold.
class CLeftoverWork
{
public:
    CLeftoverWork(CEngine& ownerEngine, CDisposal& ownerDisposal);
    CLeftoverWork(const CLeftoverWork&) = delete;
    CLeftoverWork& operator=(const CLeftoverWork&) = delete;

    // A voice killed while its root instance lived: its tree is still to
    // end (CVoice::orphaned tells who deletes the voice).
    void AddKilledVoice(CVoice* voice);
    // A box out of the engine's maps whose successor has taken its place:
    // its calls are still to be relinked, then it retires.
    void AddRelink(CBox* oldBox, CBox* newBox);
    // A box out of the engine's maps and its group: its sequences are still
    // to leave the call-site index and its nested boxes the engine's list;
    // then its memory goes to the disposal.
    void AddRetired(CBox* box);

    bool Idle() const { return next == tasks.size(); }
    // Goes on with the oldest work while *units last. Kills and swaps that
    // the work itself causes only queue theirs behind it.
    void Continue(int64_t* units);
    // The engine lets go of everything (a reset, its end): the work is
    // dropped, the boxes and the orphaned voices go to the disposal.
    void Drop();

private:
    enum TASK_KIND : int32_t
    {
        TASK_KILLED_VOICE,
        TASK_RELINK,
        TASK_RETIRE,
    };
    struct TASK
    {
        explicit TASK(TASK_KIND taskKind) : kind(taskKind) {}

        TASK_KIND kind;
        CVoice* voice = nullptr;
        CBox* box = nullptr;    // relinked or retired
        CBox* newBox = nullptr; // relink only
        // Retire: the box and its nested boxes, walked in turn from `next`;
        // in the one walked, the sequence, its item and its nested box to go
        // on from.
        std::vector<CBox*> walk;
        size_t next = 0;
        int64_t sequence = INT32_MIN; // the first id not yet done
        int32_t item = 0;
        int32_t nested = 0;
    };

    // One task while *units last; true once it is done.
    bool Step(TASK& task, int64_t* units);
    bool StepRetire(TASK& task, int64_t* units);

    CEngine& engine;
    CDisposal& disposal;
    // Tasks from `next` on wait; the list is emptied, keeping its room, each
    // time all are done, so that queuing allocates nothing in the common
    // case (an allocation can make the allocator tidy up for a millisecond).
    std::vector<TASK> tasks;
    size_t next = 0;
    bool running = false;
};
