#include "model/ExpressionNode.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Engine.h"
#include "SafeConvert.h"
#include "model/Tables.h"
#include "model/Variables.h"
#include "WorkBudget.h"

// Rotating each left child above its parent turns the tree into a list along
// `right` that is freed in a loop: no tree shape can exhaust the stack, and
// the loop can stop anywhere and go on later.
EXPRESSION_NODE* FreeNodes(EXPRESSION_NODE* node, int64_t* steps)
{
    for (; node != nullptr && *steps > 0; --*steps)
    {
        if (node->left != nullptr)
        {
            EXPRESSION_NODE* child = node->left;
            node->left = child->right;
            child->right = node;
            node = child;
        }
        else
        {
            EXPRESSION_NODE* next = node->right;
            node->right = nullptr;
            delete node;
            node = next;
        }
    }
    return node;
}

namespace
{

void DestroyTree(EXPRESSION_NODE* node)
{
    int64_t unlimited = INT64_MAX;
    FreeNodes(node, &unlimited);
}

bool IsBinary(int32_t type)
{
    return type >= NODE_ADD && type <= NODE_MODULO;
}

// A sum and a product evaluate their right operand first; that order decides
// which operand gets which draw of '?'.
bool RightFirst(int32_t type)
{
    return type == NODE_ADD || type == NODE_MULTIPLY;
}

float Apply(int32_t type, float left, float right)
{
    switch (type)
    {
    case NODE_ADD:
        return left + right;
    case NODE_SUBTRACT:
        return left - right;
    case NODE_MULTIPLY:
        return left * right;
    case NODE_DIVIDE:
        return left / right;
    default:
        return std::fmod(left, right);
    }
}

float EvaluateChild(const EXPRESSION_NODE* node, CNumericVariablesState* state)
{
    return node != nullptr ? node->Evaluate(state) : 0.0f;
}

// The unit prefixes and period functions, at the engine's rate and tempo now;
// without an engine they convert as at a rate of 0.
float ConvertUnit(int32_t type, float x, const CEngine* engine)
{
    if (engine == nullptr)
        return 0.0f;
    switch (type)
    {
    case NODE_PERIOD:
        return static_cast<float>(engine->GetPeriod(x));
    case NODE_NPER:
        return static_cast<float>(
            engine->GetPeriod(static_cast<float>(GetNoteFrequency(TruncToInt32(x)))));
    case NODE_SECONDS:
        return static_cast<float>(engine->GetSampleRate()) * x;
    case NODE_BEATS:
        return static_cast<float>(engine->GetSamplesPerBeat()) * x;
    case NODE_HERTZ:
        return static_cast<float>(engine->GetCycleLength(static_cast<double>(x)));
    default: // NODE_NOTE
        return static_cast<float>(engine->GetCycleLength(GetNoteFrequency(TruncToInt32(x))));
    }
}

} // namespace

EXPRESSION_NODE::EXPRESSION_NODE(EXPRESSION_NODE&& other) noexcept
    : type(other.type), value(std::move(other.value)), left(other.left), right(other.right)
{
    other.left = nullptr;
    other.right = nullptr;
}

EXPRESSION_NODE& EXPRESSION_NODE::operator=(EXPRESSION_NODE&& other) noexcept
{
    if (this == &other)
        return *this;
    // `other` may live below this node: take its contents before freeing.
    EXPRESSION_NODE* oldLeft = left;
    EXPRESSION_NODE* oldRight = right;
    type = other.type;
    value = std::move(other.value);
    left = other.left;
    right = other.right;
    other.left = nullptr;
    other.right = nullptr;
    DestroyTree(oldLeft);
    DestroyTree(oldRight);
    return *this;
}

EXPRESSION_NODE::~EXPRESSION_NODE()
{
    DestroyTree(left);
    DestroyTree(right);
}

float EXPRESSION_NODE::Evaluate(CNumericVariablesState* state) const
{
    auto operand = [this, state] { return EvaluateChild(left, state); };
    switch (type)
    {
    case NODE_VALUE:
        return value.Evaluate(state);
    case NODE_RANDOM:
        return static_cast<float>(std::rand() % 1000) / 1000.0f;
    case NODE_ADD:
    case NODE_SUBTRACT:
    case NODE_MULTIPLY:
    case NODE_DIVIDE:
    case NODE_MODULO:
        return EvaluateChain(state);
    case NODE_WRAP:
    {
        const float x = operand();
        return x > 1.0f ? x - 1.0f : x;
    }
    case NODE_FLOOR:
        return std::floor(operand());
    case NODE_NEGATE:
        return -operand();
    case NODE_SIN2PI:
        return static_cast<float>(LookupSine(operand()));
    case NODE_NFREQ:
        return static_cast<float>(GetNoteFrequency(TruncToInt32(operand())));
    case NODE_PERIOD:
    case NODE_NPER:
    case NODE_SECONDS:
    case NODE_BEATS:
    case NODE_HERTZ:
    case NODE_NOTE:
        return ConvertUnit(type, operand(), state != nullptr ? state->engine : nullptr);
    default:
        return 0.0f;
    }
}

// Sums and products associate to the left, so a long sum is a long chain of
// left children. Recursing down it would use a stack frame per term; instead
// the chain is walked with its left links reversed on the way down and
// restored on the way up, which needs no stack and no allocation. The root
// itself is not touched.
float EXPRESSION_NODE::EvaluateChain(CNumericVariablesState* state) const
{
    const float rootRight = RightFirst(type) ? EvaluateChild(right, state) : 0.0f;
    EXPRESSION_NODE* above = nullptr;
    EXPRESSION_NODE* node = left;
    while (node != nullptr && IsBinary(node->type))
    {
        if (RightFirst(node->type))
            node->pendingRight = EvaluateChild(node->right, state);
        EXPRESSION_NODE* below = node->left;
        node->left = above;
        above = node;
        node = below;
    }

    float result = EvaluateChild(node, state);
    while (above != nullptr)
    {
        EXPRESSION_NODE* next = above->left;
        above->left = node;
        const float operand =
            RightFirst(above->type) ? above->pendingRight : EvaluateChild(above->right, state);
        result = Apply(above->type, result, operand);
        node = above;
        above = next;
    }
    return Apply(type, result, RightFirst(type) ? rootRight : EvaluateChild(right, state));
}

int64_t EXPRESSION_NODE::Price() const
{
    // A worklist instead of recursion: trees may be deep. Priced once, when
    // the tree joins its item.
    int64_t price = 0;
    std::vector<const EXPRESSION_NODE*> pending{this};
    while (!pending.empty())
    {
        const EXPRESSION_NODE* node = pending.back();
        pending.pop_back();
        price += node->type == NODE_MODULO   ? kPriceRemainderNode
                 : node->type == NODE_RANDOM ? kPriceRandomNode
                                             : kPriceNode;
        for (const EXPRESSION_NODE* child : {node->left, node->right})
            if (child != nullptr)
                pending.push_back(child);
    }
    return price;
}

std::unique_ptr<EXPRESSION_NODE> EXPRESSION_NODE::Clone() const
{
    auto root = std::make_unique<EXPRESSION_NODE>();
    // A worklist, as in Price. Each copy hangs in the new tree before it
    // is filled, so the tree frees it if a later allocation fails.
    std::vector<std::pair<const EXPRESSION_NODE*, EXPRESSION_NODE*>> pending{{this, root.get()}};
    while (!pending.empty())
    {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->type = from->type;
        to->value = from->value;
        if (from->left != nullptr)
        {
            to->left = new EXPRESSION_NODE();
            pending.emplace_back(from->left, to->left);
        }
        if (from->right != nullptr)
        {
            to->right = new EXPRESSION_NODE();
            pending.emplace_back(from->right, to->right);
        }
    }
    return root;
}
