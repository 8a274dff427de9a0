#pragma once

#include <cstdint>
#include <memory>

#include "model/ExpressionNode.h"
#include "model/ItemKinds.h"
#include "model/ScriptValue.h"

class CBox;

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
    // A call of a named box: its place in the engine's call-site index
    // (CallSites.h); -1 for every other item.
    int32_t callSite = -1;

    // Sets quickOperand and quickConstant from type and value.
    void PrepareQuickOperand();
    // Sets work from type and expression.
    void PrepareWork();
};
