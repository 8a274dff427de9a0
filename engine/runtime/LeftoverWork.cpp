/*
 * Queues killed voices, relinks and retirements, and works through them oldest first against a
 * unit budget. Continue moves `next` past a task only when Step reports it done; a task that runs
 * out of units keeps its progress fields and resumes on a later call. A finished relink becomes a
 * retirement of the old box. A retirement walks each sequence of the box in id order: it removes
 * the sequence's call sites, drops its nested boxes from the engine's anonymous list and appends
 * them to the walk, and at the end hands the box to the disposal.
 */
#include "runtime/LeftoverWork.h"

#include "Engine.h"
#include "model/Box.h"
#include "model/Sequence.h"
#include "runtime/Disposal.h"
#include "runtime/Voice.h"
#include "WorkBudget.h"

namespace
{
// Room for the tasks of a kill of many voices or of many boxes swapped in one
// sample; more grows the list.
constexpr size_t kTaskRoom = 1024;
} // namespace

CLeftoverWork::CLeftoverWork(CEngine& ownerEngine, CDisposal& ownerDisposal)
    : engine(ownerEngine), disposal(ownerDisposal)
{
    // With the room reserved, and clear() keeping it, queueing usually allocates nothing.
    tasks.reserve(kTaskRoom);
}

void CLeftoverWork::AddKilledVoice(CVoice* voice)
{
    TASK task(TASK_KILLED_VOICE);
    task.voice = voice;
    tasks.push_back(std::move(task));
}

void CLeftoverWork::AddRelink(CBox* oldBox, CBox* newBox)
{
    TASK task(TASK_RELINK);
    task.box = oldBox;
    task.newBox = newBox;
    tasks.push_back(std::move(task));
}

void CLeftoverWork::AddRetired(CBox* box)
{
    TASK task(TASK_RETIRE);
    task.box = box;
    task.walk.push_back(box);
    tasks.push_back(std::move(task));
}

void CLeftoverWork::Continue(int64_t* units)
{
    // A call made from inside a Step returns at once; tasks it queues are picked up by the outer
    // loop, which reads tasks.size() on each pass.
    if (running)
        return;
    running = true;
    while (next < tasks.size() && *units > 0 && Step(tasks[next], units))
        ++next;
    if (next == tasks.size())
    {
        tasks.clear();
        next = 0;
    }
    running = false;
}

bool CLeftoverWork::Step(TASK& task, int64_t* units)
{
    switch (task.kind)
    {
    case TASK_KILLED_VOICE:
    {
        // Ending can swap boxes, whose tasks may move this one.
        CVoice* voice = task.voice;
        // Returns false when the units ran out; the same task is tried again on the next call.
        if (!voice->rootBox->EndInstanceWithin(voice->rootId, units))
            return false;
        // Only an orphaned voice is deleted here; the engine's list keeps the others.
        if (voice->orphaned)
            delete voice;
        return true;
    }
    case TASK_RELINK:
        if (!engine.callSites.RelinkSome(task.box, task.newBox, units))
            return false;
        // Nothing calls the old box now: it retires.
        task.kind = TASK_RETIRE;
        task.walk.push_back(task.box);
        return StepRetire(task, units);
    default:
        return StepRetire(task, units);
    }
}

bool CLeftoverWork::StepRetire(TASK& task, int64_t* units)
{
    while (task.next < task.walk.size())
    {
        const CBox* box = task.walk[task.next];
        // `sequence` is 64-bit so it can hold one past INT32_MAX. After the id INT32_MAX it
        // becomes INT32_MAX+1, which maps to end() and moves the walk on to the next box.
        const auto sequence = task.sequence > INT32_MAX
                                  ? box->sequences.end()
                                  : box->sequences.lower_bound(static_cast<int32_t>(task.sequence));
        if (sequence == box->sequences.end())
        {
            ++task.next;
            // The next box's walk starts from its lowest sequence id.
            task.sequence = INT32_MIN;
            continue;
        }
        // Units are checked only when a sequence remains, so a walk with nothing left still
        // finishes at zero units.
        if (*units <= 0)
            return false;
        const CSequence* walked = sequence->second;
        task.sequence = sequence->first;
        const auto items = static_cast<int32_t>(walked->items.size());
        if (task.item < items)
        {
            // RemoveSome returns the item to resume from; the loop checks the units again before
            // going on.
            task.item = engine.callSites.RemoveSome(walked, task.item, units);
            continue;
        }
        const auto nested = walked->nestedBoxes.lower_bound(task.nested);
        if (nested != walked->nestedBoxes.end())
        {
            *units -= kPriceUnindexedCall;
            engine.anonymousBoxes.erase(nested->second->serial);
            // The nested box is walked later within this same task, after the boxes already
            // queued.
            task.walk.push_back(nested->second);
            task.nested = nested->first + 1;
            continue;
        }
        // The next sequence.
        task.sequence = static_cast<int64_t>(sequence->first) + 1;
        task.item = 0;
        task.nested = 0;
    }
    // Only the task's own box goes to the disposal.
    disposal.AddBox(task.box);
    return true;
}

void CLeftoverWork::Drop()
{
    std::vector<CVoice*> orphans;
    for (size_t index = next; index < tasks.size(); ++index)
    {
        const TASK& task = tasks[index];
        // Relink and retire tasks hand over their box even when the walk is unfinished, since the
        // engine is letting go of everything.
        if (task.kind != TASK_KILLED_VOICE)
            disposal.AddBox(task.box);
        else if (task.voice->orphaned)
            orphans.push_back(task.voice); // the others go with the engine's list
    }
    disposal.AddVoices(std::move(orphans));
    tasks.clear();
    next = 0;
}
