#include "model/SequenceItem.h"

#include <algorithm>

#include "model/Variables.h"
#include "WorkBudget.h"

void SEQUENCE_ITEM::PrepareWork()
{
    // Past the per-voice budget the price no longer matters: the item stops
    // the voice either way.
    int64_t price = type == ITEM_SPAWN ? kPriceSpawn : kPriceItem;
    if (expression != nullptr)
        price += expression->Price();
    work = static_cast<int32_t>(std::min<int64_t>(price, kWorkPerVoice + 1));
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
