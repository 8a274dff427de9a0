#pragma once

#include <cstdint>
#include <memory>

#include "model/ScriptValue.h"

class CNumericVariablesState;

enum EXPRESSION_NODE_TYPE : int32_t
{
    NODE_VALUE = 1,
    NODE_RANDOM = 2,
    NODE_ADD = 3,
    NODE_SUBTRACT = 4,
    NODE_MULTIPLY = 5,
    NODE_DIVIDE = 6,
    NODE_MODULO = 7,
    NODE_WRAP = 8,
    NODE_FLOOR = 9,
    NODE_NEGATE = 11,
    NODE_SIN2PI = 12,
    NODE_NFREQ = 13,
    NODE_PERIOD = 14,
    NODE_NPER = 15,
    NODE_SECONDS = 16,
    NODE_BEATS = 17,
    NODE_HERTZ = 18,
    NODE_NOTE = 19,
};

// One node of a compiled arithmetic expression. A node owns its children and
// is move-only, so no subtree is ever shared. A fresh node is a NODE_VALUE
// of 0 without children.
struct EXPRESSION_NODE
{
    EXPRESSION_NODE() = default;
    EXPRESSION_NODE(EXPRESSION_NODE&& other) noexcept;
    EXPRESSION_NODE& operator=(EXPRESSION_NODE&& other) noexcept;
    EXPRESSION_NODE(const EXPRESSION_NODE&) = delete;
    EXPRESSION_NODE& operator=(const EXPRESSION_NODE&) = delete;
    ~EXPRESSION_NODE();

    // Value of the tree with the variables of `state` and the rate and tempo
    // of its engine now. Allocates nothing; a missing child counts as 0.
    float Evaluate(CNumericVariablesState* state) const;
    // Work units one Evaluate of the tree costs (WorkBudget.h).
    int64_t Price() const;
    // A tree of its own with the same nodes: a parameter parsed once and
    // pushed by every repetition of its call.
    std::unique_ptr<EXPRESSION_NODE> Clone() const;

    int32_t type = NODE_VALUE;
    SCRIPT_VALUE value;               // NODE_VALUE only
    EXPRESSION_NODE* left = nullptr;  // left operand, or the operand of a prefix or function
    EXPRESSION_NODE* right = nullptr; // right operand of the two-operand operators

private:
    float EvaluateChain(CNumericVariablesState* state) const;

    // Holds a right operand that has to be drawn before its left one while
    // Evaluate walks a chain of operators.
    float pendingRight = 0.0f;
};

// Frees the nodes of a tree that no owner holds any more, at most `steps`
// steps (a node freed, or one rotated on the way), taking them from *steps;
// answers what is left of the tree, to be passed again, or null once it is
// all freed.
EXPRESSION_NODE* FreeNodes(EXPRESSION_NODE* tree, int64_t* steps);
