/*
 * Builds a compiled sequence. Every adder but AddEndItem wraps its operand in an item and hands it
 * to AddItem. AddItem registers calls of named boxes with the engine's call sites, stores and
 * prepares the item, and pins any pending loop or release mark on it. AddEndItem closes the list
 * and takes pointers to the loop and release items, so it must be the last add: a later push could
 * move the items.
 */
#include "model/Sequence.h"

#include <algorithm>

#include "model/Box.h"
#include "Engine.h"

namespace
{
// Most sequences are short: room for this many items at first.
constexpr size_t kFirstItemRoom = 8;

// An item whose value names a variable slot, with no unit to apply.
SEQUENCE_ITEM MakeSlotItem(int32_t type, int slot)
{
    SEQUENCE_ITEM item(type);
    item.value.SetVariable(slot, UNIT_NONE);
    return item;
}
} // namespace

CSequence::CSequence(int sequenceId, CBox* ownerBox, CEngine* ownerEngine)
    : CNumericVariablesOwner(OWNER_SEQUENCE), engine(ownerEngine), box(ownerBox), id(sequenceId)
{
    duration.SetUnbounded();
    condition.SetFloat(1.0f, UNIT_NONE);
}

// Only memory, as a box's destructor.
CSequence::~CSequence()
{
    for (auto& entry : nestedBoxes)
        delete entry.second;
}

// The enclosing owner: the sequence a nested box sits in, or else the box itself.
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
    const int32_t index = static_cast<int32_t>(items.size());
    // Calls of named boxes are indexed first: a call that a redefinition
    // could not find would keep pointing at the deleted box.
    CBox* named =
        item.type == ITEM_CALL && item.box != nullptr && item.box->parentSequence == nullptr
            ? item.box
            : nullptr;
    // -1 marks an item that has no call-site entry.
    const int32_t site = named != nullptr ? engine->callSites.Add(named, this, index) : -1;
    item.callSite = site;
    try
    {
        // Growing fourfold: the copies of a long sequence touch a third of
        // its size in fresh memory instead of all of it, and room reserved
        // but not yet filled costs no page.
        if (items.size() == items.capacity())
            items.reserve(std::max<size_t>(kFirstItemRoom, items.capacity() * 4));
        // Capacity runs 8, 32, 128, 512: the first add reserves 8, and each full vector reserves
        // four times its size.
        items.push_back(std::move(item));
    }
    catch (...)
    {
        // Undoing the registration keeps the call sites from naming an index that holds no item.
        if (named != nullptr)
            engine->callSites.Erase(named, site, index);
        throw;
    }
    // Prepared on the stored item, after the move, not on the parameter.
    items.back().PrepareQuickOperand();
    items.back().PrepareWork();
    // A mark lands on the next item added: with three items in place, MarkLoop followed by an add
    // makes index 3 the loop target.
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

// Only the call items registered in AddItem are reached this way: those of boxes with no parent
// sequence.
void CSequence::RebindCalls(const CBox* oldBox, CBox* newBox)
{
    engine->callSites.Relink(oldBox, newBox, this);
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
    // With no release mark, a release goes to the end item.
    if (releaseIndex == -1)
        releaseIndex = static_cast<int32_t>(items.size()) - 1;
    quickLoopIndex = hasLoop && !isWhile ? loopIndex : -1;
    // These pointers into items stay valid only while nothing more is added, since a push can move
    // the storage; loopIndex starts at 0, and the end item makes that index exist.
    loopItem = &items[loopIndex];
    releaseItem = &items[releaseIndex];
}

void CSequence::AddValueItem(int32_t type, const SCRIPT_VALUE& value)
{
    SEQUENCE_ITEM item(type);
    item.value = value;
    AddItem(std::move(item));
}

void CSequence::AddExpressionItem(int32_t type, std::unique_ptr<EXPRESSION_NODE> expression)
{
    SEQUENCE_ITEM item(type);
    item.expression = std::move(expression);
    AddItem(std::move(item));
}

void CSequence::AddSlotItem(int32_t type, int slot)
{
    AddItem(MakeSlotItem(type, slot));
}

void CSequence::AddLevelItem(float level)
{
    SCRIPT_VALUE value;
    value.SetFloat(level, UNIT_NONE);
    AddValueItem(ITEM_LEVEL, value);
}

void CSequence::AddNoiseItem()
{
    AddItem(SEQUENCE_ITEM(ITEM_NOISE));
}

void CSequence::AddSawItem(const SCRIPT_VALUE& value)
{
    AddValueItem(ITEM_SAW, value);
}

void CSequence::AddSquareItem(const SCRIPT_VALUE& value)
{
    AddValueItem(ITEM_SQUARE, value);
}

void CSequence::AddNoise5Item(const SCRIPT_VALUE& value)
{
    AddValueItem(ITEM_NOISE5, value);
}

void CSequence::AddNoise17eItem(const SCRIPT_VALUE& value)
{
    AddValueItem(ITEM_NOISE17E, value);
}

void CSequence::AddOutItem(const SCRIPT_VALUE& value)
{
    AddValueItem(ITEM_OUT, value);
}

void CSequence::AddFadeOutItem(const SCRIPT_VALUE& value)
{
    AddValueItem(ITEM_FADEOUT, value);
}

void CSequence::AddFadeInItem(const SCRIPT_VALUE& value)
{
    AddValueItem(ITEM_FADEIN, value);
}

void CSequence::AddVolumeItem(const SCRIPT_VALUE& value)
{
    AddValueItem(ITEM_VOLUME, value);
}

SEQUENCE_ITEM* CSequence::AddCallItem(const std::string& boxName)
{
    CBox* called = engine->FindBox(boxName);
    if (called == nullptr)
        return nullptr;
    return AddCallItem(called);
}

SEQUENCE_ITEM* CSequence::AddCallItem(CBox* called)
{
    SEQUENCE_ITEM item(ITEM_CALL);
    item.box = called;
    AddItem(std::move(item));
    // The pointer lasts until the next add, which may move the items.
    return &items.back();
}

int CSequence::AddNestedBoxItem(CBox* nestedBox)
{
    SEQUENCE_ITEM item(ITEM_CALL);
    item.box = nestedBox;
    AddItem(std::move(item));
    // While only this method adds keys, they run 0, 1, 2 and so on, so each key is new; the map
    // takes the box only after its item is stored.
    const int key = static_cast<int>(nestedBoxes.size());
    nestedBoxes[key] = nestedBox;
    return key;
}

SEQUENCE_ITEM* CSequence::AddSpawnItem()
{
    SEQUENCE_ITEM item(ITEM_SPAWN);
    item.value.SetSpawnTarget();
    AddItem(std::move(item));
    return &items.back();
}

void CSequence::AddAssignItem(int slot, std::unique_ptr<EXPRESSION_NODE> expression)
{
    SEQUENCE_ITEM item = MakeSlotItem(ITEM_ASSIGN, slot);
    item.expression = std::move(expression);
    AddItem(std::move(item));
}

void CSequence::AddPrintItem(std::unique_ptr<EXPRESSION_NODE> expression)
{
    AddExpressionItem(ITEM_PRINT, std::move(expression));
}

void CSequence::AddPushItem(std::unique_ptr<EXPRESSION_NODE> expression)
{
    AddExpressionItem(ITEM_PUSH, std::move(expression));
}

void CSequence::AddPopItem(int slot)
{
    AddSlotItem(ITEM_POP, slot);
}

void CSequence::AddOwnItem()
{
    AddItem(SEQUENCE_ITEM(ITEM_OWN));
}
