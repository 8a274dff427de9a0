#include "model/Sequence.h"

#include "model/Box.h"
#include "Engine.h"

CSequence::CSequence(int sequenceId, CBox* ownerBox, CEngine* ownerEngine)
    : CNumericVariablesOwner(OWNER_SEQUENCE), engine(ownerEngine), box(ownerBox), id(sequenceId)
{
    duration.SetUnbounded();
    condition.SetFloat(1.0f, UNIT_NONE);
}

CSequence::~CSequence()
{
    engine->callSites.Remove(this);
    for (auto& entry : nestedBoxes)
    {
        engine->UnregisterBox(entry.second);
        delete entry.second;
    }
    // Instance records are dropped without ending them; their voices are gone.
    engine->instanceRecords -= static_cast<int32_t>(instances.size());
}

CNumericVariablesOwner* CSequence::GetParentOwner()
{
    if (box->parentSequence != nullptr)
        return box->parentSequence;
    return box;
}

std::string CSequence::GetScopeName()
{
    return "sequence_of_" + box->GetScopeName();
}

void CSequence::AddItem(SEQUENCE_ITEM item)
{
    items.push_back(std::move(item));
    items.back().PrepareQuickOperand();
    items.back().PrepareWork();
    const int32_t index = static_cast<int32_t>(items.size()) - 1;
    if (releasePending)
    {
        releaseIndex = index;
        releasePending = false;
    }
    if (loopPending)
    {
        loopIndex = index;
        loopPending = false;
    }
}

void CSequence::MarkLoop()
{
    loopPending = true;
}

void CSequence::MarkRelease()
{
    releasePending = true;
}

// The end item bypasses AddItem: a label right before the closing brace marks
// nothing.
void CSequence::AddEndItem()
{
    items.emplace_back(ITEM_END);
    if (releaseIndex == -1)
        releaseIndex = static_cast<int32_t>(items.size()) - 1;
    quickLoopIndex = hasLoop && !isWhile ? loopIndex : -1;
    loopItem = &items[loopIndex];
    releaseItem = &items[releaseIndex];
}
