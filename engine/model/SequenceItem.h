#pragma once

#include <cstdint>
#include <memory>

#include "model/ExpressionNode.h"
#include "model/ScriptValue.h"

class CBox;

// Item type numbers. 7 and 8 are never produced; the interpreter reports any
// type it does not know.
enum SEQUENCE_ITEM_TYPE : int32_t
{
    ITEM_LEVEL = 1,
    ITEM_NOISE = 2,
    ITEM_SAW = 3,
    ITEM_SQUARE = 4,
    ITEM_NOISE5 = 5,
    ITEM_NOISE17E = 6,
    ITEM_OUT = 9,
    ITEM_CALL = 10,
    ITEM_SPAWN = 11,
    ITEM_FADEOUT = 12,
    ITEM_FADEIN = 13,
    ITEM_VOLUME = 14,
    ITEM_ASSIGN = 15,
    ITEM_PRINT = 16,
    ITEM_PUSH = 17,
    ITEM_POP = 18,
    ITEM_OWN = 19,
    ITEM_END = 99,
};

// The items that make a sample by themselves (calls make theirs through the
// box they call).
inline bool IsSampleItem(int32_t type)
{
    return (type >= ITEM_LEVEL && type <= ITEM_NOISE17E) || type == ITEM_OUT;
}

// How the interpreter's quick path reads a sample item's operand: set as the
// item joins its sequence, none for every other item and for operands that
// need SCRIPT_VALUE::Evaluate.
enum QUICK_OPERAND : int32_t
{
    QUICK_NONE = 0,
    QUICK_SLOT = 1,     // value.slot, a slot number within range
    QUICK_CONSTANT = 2, // quickConstant
};

// One step of a sequence. Items are move-only: the expression tree and the
// text of a VALUE_STRING operand belong to exactly one item, so growing the
// item vector hands them over instead of sharing them.
struct SEQUENCE_ITEM
{
    explicit SEQUENCE_ITEM(int32_t itemType = ITEM_END) : type(itemType) {}
    SEQUENCE_ITEM(SEQUENCE_ITEM&&) = default;
    SEQUENCE_ITEM& operator=(SEQUENCE_ITEM&&) = default;
    SEQUENCE_ITEM(const SEQUENCE_ITEM&) = delete;
    SEQUENCE_ITEM& operator=(const SEQUENCE_ITEM&) = delete;
    ~SEQUENCE_ITEM() = default;

    int32_t type;
    SCRIPT_VALUE value;  // zero value (VALUE_FLOAT 0, UNIT_NONE) for items without an operand
    CBox* box = nullptr; // ITEM_CALL only; not owned
    std::unique_ptr<EXPRESSION_NODE> expression; // ITEM_ASSIGN, ITEM_PRINT, ITEM_PUSH
    int32_t quickOperand = QUICK_NONE;
    float quickConstant = 0.0f;
    // Work units one execution costs (WorkBudget.h).
    int32_t work = 1;

    // Sets quickOperand and quickConstant from type and value.
    void PrepareQuickOperand();
    // Sets work from type and expression.
    void PrepareWork();
};
