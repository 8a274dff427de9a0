#include "Engine.h"
#include "model/Sequence.h"
#include "WorkBudget.h"

namespace
{
SEQUENCE_ITEM MakeItem(int32_t type, const SCRIPT_VALUE& value)
{
    SEQUENCE_ITEM item(type);
    item.value = value;
    return item;
}

SEQUENCE_ITEM MakeExpressionItem(int32_t type, std::unique_ptr<EXPRESSION_NODE> expression)
{
    SEQUENCE_ITEM item(type);
    item.expression = std::move(expression);
    return item;
}

SEQUENCE_ITEM MakeSlotItem(int32_t type, int slot)
{
    SEQUENCE_ITEM item(type);
    item.value.SetVariable(slot, UNIT_NONE);
    return item;
}
} // namespace

void SEQUENCE_ITEM::PrepareWork()
{
    work = 1;
    if (expression != nullptr)
        work += expression->CountNodes();
    if (type == ITEM_PRINT || type == ITEM_PUSH)
        work += kWorkPerPrint;
}

void SEQUENCE_ITEM::PrepareQuickOperand()
{
    quickOperand = QUICK_NONE;
    if (!IsSampleItem(type) || value.unit != UNIT_NONE)
        return;
    if (value.kind == VALUE_VARIABLE)
    {
        // A refused declaration has no slot and reads 0.
        if (value.slot >= 0 && value.slot < kVariableSlots)
        {
            quickOperand = QUICK_SLOT;
            return;
        }
        quickOperand = QUICK_CONSTANT;
        quickConstant = 0.0f;
    }
    else if (value.kind == VALUE_INTEGER)
    {
        quickOperand = QUICK_CONSTANT;
        quickConstant = static_cast<float>(value.intValue);
    }
    else if (value.kind == VALUE_FLOAT)
    {
        quickOperand = QUICK_CONSTANT;
        quickConstant = value.floatValue;
    }
}

void CSequence::AddLevelItem(float level)
{
    SEQUENCE_ITEM item(ITEM_LEVEL);
    item.value.SetFloat(level, UNIT_NONE);
    AddItem(std::move(item));
}

void CSequence::AddNoiseItem()
{
    AddItem(SEQUENCE_ITEM(ITEM_NOISE));
}

void CSequence::AddSawItem(const SCRIPT_VALUE& value)
{
    AddItem(MakeItem(ITEM_SAW, value));
}

void CSequence::AddSquareItem(const SCRIPT_VALUE& value)
{
    AddItem(MakeItem(ITEM_SQUARE, value));
}

void CSequence::AddNoise5Item(const SCRIPT_VALUE& value)
{
    AddItem(MakeItem(ITEM_NOISE5, value));
}

void CSequence::AddNoise17eItem(const SCRIPT_VALUE& value)
{
    AddItem(MakeItem(ITEM_NOISE17E, value));
}

void CSequence::AddOutItem(const SCRIPT_VALUE& value)
{
    AddItem(MakeItem(ITEM_OUT, value));
}

void CSequence::AddFadeOutItem(const SCRIPT_VALUE& value)
{
    AddItem(MakeItem(ITEM_FADEOUT, value));
}

void CSequence::AddFadeInItem(const SCRIPT_VALUE& value)
{
    AddItem(MakeItem(ITEM_FADEIN, value));
}

void CSequence::AddVolumeItem(const SCRIPT_VALUE& value)
{
    AddItem(MakeItem(ITEM_VOLUME, value));
}

SEQUENCE_ITEM* CSequence::AddCallItem(const std::string& boxName)
{
    CBox* called = engine->FindBox(boxName);
    if (called == nullptr)
        return nullptr;
    SEQUENCE_ITEM item(ITEM_CALL);
    item.box = called;
    // Indexed first: a call that a redefinition could not find would keep
    // pointing at the deleted box.
    const int32_t index = static_cast<int32_t>(items.size());
    engine->callSites.Add(called, this, index);
    try
    {
        AddItem(std::move(item));
    }
    catch (...)
    {
        engine->callSites.Erase(called, this, index);
        throw;
    }
    return &items.back();
}

int CSequence::AddNestedBoxItem(CBox* nestedBox)
{
    SEQUENCE_ITEM item(ITEM_CALL);
    item.box = nestedBox;
    AddItem(std::move(item));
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
    AddItem(MakeExpressionItem(ITEM_PRINT, std::move(expression)));
}

void CSequence::AddPushItem(std::unique_ptr<EXPRESSION_NODE> expression)
{
    AddItem(MakeExpressionItem(ITEM_PUSH, std::move(expression)));
}

void CSequence::AddPopItem(int slot)
{
    AddItem(MakeSlotItem(ITEM_POP, slot));
}

void CSequence::AddOwnItem()
{
    AddItem(SEQUENCE_ITEM(ITEM_OWN));
}
