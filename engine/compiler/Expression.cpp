#include "compiler/Expression.h"

#include <memory>
#include <string>
#include <utility>

#include "compiler/CompileLog.h"
#include "compiler/Lexer.h"
#include "SafeConvert.h"
#include "model/Variables.h"

namespace
{

// Each level of parentheses costs the parser a few stack frames, so a script
// of thousands of '(' would overflow the audio thread's stack.
constexpr int kMaxNesting = 256;

const char* const kOperandExpected = "A variable, a numeric constant, '(', or '?' expected here.\n";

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

// The engine is part of every compiler operation's signature; expressions
// need only the owner.
const char* ParseExpression(CEngine* /*engine*/, CNumericVariablesOwner* owner,
                            const char* position, COMPILE_LOG* log, EXPRESSION_NODE* root)
{
    return ParseGroupedExpression(PARSER{owner, log}, position, root, 0);
}
