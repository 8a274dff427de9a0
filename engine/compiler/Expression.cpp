#include "compiler/Expression.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "compiler/CompileLog.h"
#include "Engine.h"
#include "compiler/Lexer.h"
#include "SafeConvert.h"
#include "model/Tables.h"
#include "model/Variables.h"

namespace
{

// Each level of parentheses costs the parser a few stack frames, so a script
// of thousands of '(' would overflow the audio thread's stack.
constexpr int kMaxNesting = 256;

const char* const kOperandExpected = "A variable, a numeric constant, '(', or '?' expected here.\n";

// Rotating each left child above its parent turns the tree into a list along
// `right` that is freed in a loop: no tree shape can exhaust the stack.
void DestroyTree(EXPRESSION_NODE* node)
{
    while (node != nullptr)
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

const char* Fail(COMPILE_LOG* log, const char* message)
{
    if (log != nullptr)
        log->Print("%s", message);
    return nullptr;
}

// The root keeps its identity: its contents move into a new left child.
void MakeBinary(EXPRESSION_NODE* root, int32_t type, std::unique_ptr<EXPRESSION_NODE> right)
{
    EXPRESSION_NODE* left = new EXPRESSION_NODE(std::move(*root));
    root->type = type;
    root->value = SCRIPT_VALUE();
    root->left = left;
    root->right = right.release();
}

void MakeUnary(EXPRESSION_NODE* root, int32_t type, std::unique_ptr<EXPRESSION_NODE> operand)
{
    root->type = type;
    root->left = operand.release();
}

struct PARSER
{
    CNumericVariablesOwner* owner;
    COMPILE_LOG* log;
};

using LEVEL_PARSER = const char* (*)(const PARSER&, const char*, EXPRESSION_NODE*, int);

const char* ParseGroupedExpression(const PARSER& parser, const char* position,
                                   EXPRESSION_NODE* root, int depth);

const char* Skip(const PARSER& parser, const char* position)
{
    SkipToken(&position, parser.log, LEX_EXPRESSION);
    return position;
}

int32_t PrefixNode(int tokenType)
{
    switch (tokenType)
    {
    case TOKEN_MINUS:
        return NODE_NEGATE;
    case TOKEN_UNDERSCORE:
        return NODE_FLOOR;
    case TOKEN_TILDE:
        return NODE_SECONDS;
    case TOKEN_EXCLAMATION:
        return NODE_BEATS;
    case TOKEN_AT:
        return NODE_HERTZ;
    case TOKEN_HASH:
        return NODE_NOTE;
    default:
        return 0;
    }
}

int32_t FunctionNode(const std::string& name)
{
    if (name == "sin2pi")
        return NODE_SIN2PI;
    if (name == "nfreq")
        return NODE_NFREQ;
    if (name == "period")
        return NODE_PERIOD;
    return NODE_NPER;
}

// Parses the inside of "(...)" into root and consumes the ')'.
const char* ParseParenthesised(const PARSER& parser, const char* position, EXPRESSION_NODE* root,
                               int depth)
{
    position = ParseGroupedExpression(parser, position, root, depth + 1);
    if (position == nullptr)
        return nullptr;
    if (!PeekTokenIs(position, LEX_EXPRESSION, TOKEN_CLOSE_PAREN))
        return Fail(parser.log, "Expected ')'\n");
    return Skip(parser, position);
}

const char* ParsePrimary(const PARSER& parser, const char* position, EXPRESSION_NODE* root,
                         int depth)
{
    SCRIPT_TOKEN token;
    // A '%' that names no variable makes the scan fail; say so rather than
    // stopping the compile without a word.
    if (ReadToken(position, token, LEX_EXPRESSION) == nullptr)
        return Fail(parser.log, kOperandExpected);

    switch (token.type)
    {
    case TOKEN_MATH_FUNCTION:
    {
        position = Skip(parser, position);
        if (!PeekTokenIs(position, LEX_EXPRESSION, TOKEN_OPEN_PAREN))
            return Fail(parser.log, "Expected '('\n");
        auto argument = std::make_unique<EXPRESSION_NODE>();
        position = ParseParenthesised(parser, Skip(parser, position), argument.get(), depth);
        if (position != nullptr)
            MakeUnary(root, FunctionNode(token.text), std::move(argument));
        return position;
    }
    case TOKEN_OPEN_PAREN:
        return ParseParenthesised(parser, Skip(parser, position), root, depth);
    case TOKEN_NUMBER:
        root->type = NODE_VALUE;
        root->value.SetFloat(static_cast<float>(ParseNumberC(token.text.c_str())), UNIT_NONE);
        return Skip(parser, position);
    case TOKEN_NOTE:
        root->type = NODE_VALUE;
        root->value.SetFloat(static_cast<float>(ParseNumberC(token.text.c_str())), UNIT_NOTE);
        return Skip(parser, position);
    case TOKEN_VARIABLE:
        root->type = NODE_VALUE;
        root->value.SetVariable(
            parser.owner != nullptr ? parser.owner->ResolveVariable(token.text[1]).slot : kNoSlot,
            UNIT_NONE);
        return Skip(parser, position);
    case TOKEN_QUESTION:
        root->type = NODE_RANDOM;
        return Skip(parser, position);
    default:
        return Fail(parser.log, kOperandExpected);
    }
}

// One prefix at most: its operand is a primary, so "--1" fails.
const char* ParseUnary(const PARSER& parser, const char* position, EXPRESSION_NODE* root, int depth)
{
    SCRIPT_TOKEN token;
    ReadToken(position, token, LEX_EXPRESSION);
    const int32_t prefix = PrefixNode(token.type);
    if (prefix == 0)
        return ParsePrimary(parser, position, root, depth);
    auto operand = std::make_unique<EXPRESSION_NODE>();
    position = ParsePrimary(parser, Skip(parser, position), operand.get(), depth);
    if (position != nullptr)
        MakeUnary(root, prefix, std::move(operand));
    return position;
}

int32_t SumOperator(int tokenType)
{
    return tokenType == TOKEN_PLUS ? NODE_ADD : tokenType == TOKEN_MINUS ? NODE_SUBTRACT : 0;
}

int32_t ProductOperator(int tokenType)
{
    switch (tokenType)
    {
    case TOKEN_STAR:
        return NODE_MULTIPLY;
    case TOKEN_SLASH:
        return NODE_DIVIDE;
    case TOKEN_BACKSLASH:
        return NODE_MODULO;
    default:
        return 0;
    }
}

// operand (op operand)*, associating to the left.
const char* ParseLeftAssociative(const PARSER& parser, const char* position, EXPRESSION_NODE* root,
                                 int depth, LEVEL_PARSER parseOperand, int32_t (*operatorOf)(int))
{
    position = parseOperand(parser, position, root, depth);
    while (position != nullptr)
    {
        SCRIPT_TOKEN token;
        ReadToken(position, token, LEX_EXPRESSION);
        const int32_t type = operatorOf(token.type);
        if (type == 0)
            break;
        auto right = std::make_unique<EXPRESSION_NODE>();
        position = parseOperand(parser, Skip(parser, position), right.get(), depth);
        if (position != nullptr)
            MakeBinary(root, type, std::move(right));
    }
    return position;
}

const char* ParseProduct(const PARSER& parser, const char* position, EXPRESSION_NODE* root,
                         int depth)
{
    return ParseLeftAssociative(parser, position, root, depth, ParseUnary, ProductOperator);
}

const char* ParseSum(const PARSER& parser, const char* position, EXPRESSION_NODE* root, int depth)
{
    return ParseLeftAssociative(parser, position, root, depth, ParseProduct, SumOperator);
}

const char* ParseGroupedExpression(const PARSER& parser, const char* position,
                                   EXPRESSION_NODE* root, int depth)
{
    if (depth > kMaxNesting)
        return Fail(parser.log, "Expression nested too deeply.\n");
    if (!PeekTokenIs(position, LEX_EXPRESSION, TOKEN_DOUBLE_BACKSLASH))
        return ParseSum(parser, position, root, depth);
    auto operand = std::make_unique<EXPRESSION_NODE>();
    position = ParseSum(parser, Skip(parser, position), operand.get(), depth);
    if (position != nullptr)
        MakeUnary(root, NODE_WRAP, std::move(operand));
    return position;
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

int32_t EXPRESSION_NODE::CountNodes() const
{
    // A worklist instead of recursion: trees may be deep. Counted once, when
    // the tree joins its item.
    int32_t count = 0;
    std::vector<const EXPRESSION_NODE*> pending{this};
    while (!pending.empty())
    {
        const EXPRESSION_NODE* node = pending.back();
        pending.pop_back();
        ++count;
        for (const EXPRESSION_NODE* child : {node->left, node->right})
            if (child != nullptr)
                pending.push_back(child);
    }
    return count;
}

// The engine is part of every compiler operation's signature; expressions
// need only the owner.
const char* ParseExpression(CEngine* /*engine*/, CNumericVariablesOwner* owner,
                            const char* position, COMPILE_LOG* log, EXPRESSION_NODE* root)
{
    return ParseGroupedExpression(PARSER{owner, log}, position, root, 0);
}
