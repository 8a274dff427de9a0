/*
 * Parses an arithmetic expression by recursive descent into a tree of EXPRESSION_NODE, built in
 * place in a node the caller owns. The levels run from an optional leading double-backslash wrap
 * over a whole sum, through sums and products (both left-associative), down to at most one prefix
 * on a primary. A primary is a number, a note, a variable, '?', a function call or a parenthesised
 * group. Each level grows the tree upward by moving the root's contents into a child, so the
 * caller's node ends up holding the whole expression. Operands draw on the compile's term budget,
 * and parentheses are bounded by a nesting depth.
 */
#include "compiler/Expression.h"

#include <memory>
#include <string>
#include <utility>

#include "compiler/ParseContext.h"
#include "SafeConvert.h"
#include "model/Variables.h"

namespace
{

// Each level of parentheses costs the parser a few stack frames, so a script
// of thousands of '(' would overflow the audio thread's stack.
constexpr int kMaxNesting = 256;

const char* const kOperandExpected = "A variable, a numeric constant, '(', or '?' expected here.\n";

// The root keeps its identity: its contents move into a new left child.
void MakeBinary(EXPRESSION_NODE* root, int32_t type, std::unique_ptr<EXPRESSION_NODE> right)
{
    // For 1-2-3, the root holds 1, then SUBTRACT(1,2), then SUBTRACT(SUBTRACT(1,2),3); the
    // caller's pointer to the root never changes.
    EXPRESSION_NODE* left = new EXPRESSION_NODE(std::move(*root));
    root->type = type;
    // The moved-out value is reset, so an operator node carries none.
    root->value = SCRIPT_VALUE();
    root->left = left;
    root->right = right.release();
}

void MakeUnary(EXPRESSION_NODE* root, int32_t type, std::unique_ptr<EXPRESSION_NODE> operand)
{
    root->type = type;
    root->left = operand.release();
}

using LEVEL_PARSER = bool (*)(PARSE_CONTEXT&, EXPRESSION_NODE*, int);

bool ParseGroupedExpression(PARSE_CONTEXT& context, EXPRESSION_NODE* root, int depth);

// Maps each prefix token to its unary node. A return of 0 means no prefix, which ParseUnary reads
// as a bare primary.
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

// Any name other than the three tested maps to NODE_NPER.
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
bool ParseParenthesised(PARSE_CONTEXT& context, EXPRESSION_NODE* root, int depth)
{
    // Only a parenthesised group adds to the depth, so the nesting limit counts parentheses and
    // function arguments, not operators.
    return ParseGroupedExpression(context, root, depth + 1) &&
           context.Expect(TOKEN_CLOSE_PAREN, "Expected ')'\n", LEX_EXPRESSION);
}

bool ParsePrimary(PARSE_CONTEXT& context, EXPRESSION_NODE* root, int depth)
{
    // Each operand costs the tree a node or three.
    if (!context.Take(context.termsLeft, 1, kMaxTermsPerScript, "expression terms"))
        return false;
    // The budget is drawn before the token is checked, so a failed operand still spends one term.
    SCRIPT_TOKEN token;
    // A '%' that names no variable reads as TOKEN_INVALID: it gets the message
    // rather than stopping the compile without a word.
    switch (context.Peek(token, LEX_EXPRESSION))
    {
    case TOKEN_MATH_FUNCTION:
    {
        // The token was copied by Peek, so its text still names the function after the Skip.
        context.Skip(LEX_EXPRESSION);
        if (!context.Expect(TOKEN_OPEN_PAREN, "Expected '('\n", LEX_EXPRESSION))
            return false;
        auto argument = std::make_unique<EXPRESSION_NODE>();
        if (!ParseParenthesised(context, argument.get(), depth))
            return false;
        MakeUnary(root, FunctionNode(token.text), std::move(argument));
        return true;
    }
    case TOKEN_OPEN_PAREN:
        context.Skip(LEX_EXPRESSION);
        return ParseParenthesised(context, root, depth);
    case TOKEN_NUMBER:
        root->type = NODE_VALUE;
        // A number's text becomes a float with no unit.
        root->value.SetFloat(static_cast<float>(ParseNumberC(token.text.c_str())), UNIT_NONE);
        return context.Skip(LEX_EXPRESSION);
    case TOKEN_NOTE:
        root->type = NODE_VALUE;
        // A note's text is read as a number in the same way, but tagged UNIT_NOTE.
        root->value.SetFloat(static_cast<float>(ParseNumberC(token.text.c_str())), UNIT_NOTE);
        return context.Skip(LEX_EXPRESSION);
    case TOKEN_VARIABLE:
    {
        // With no owner, the variable is left at kNoSlot, unresolved. Otherwise the letter after
        // '%' is resolved in the owner, and a failed resolution fails the expression.
        VARIABLE_BINDING binding{OWNER_LOCAL, 0, kNoSlot, kNoSlot};
        if (context.owner != nullptr &&
            !context.ResolveVariable(context.owner, token.text[1], binding))
            return false;
        root->type = NODE_VALUE;
        root->value.SetVariable(binding.slot, UNIT_NONE);
        return context.Skip(LEX_EXPRESSION);
    }
    case TOKEN_QUESTION:
        // '?' takes no operand; the node alone stands for the random value.
        root->type = NODE_RANDOM;
        return context.Skip(LEX_EXPRESSION);
    default:
        return context.Fail(kOperandExpected);
    }
}

// One prefix at most: its operand is a primary, so "--1" fails.
bool ParseUnary(PARSE_CONTEXT& context, EXPRESSION_NODE* root, int depth)
{
    // A prefix binds tighter than any operator: -2*3 parses as NEGATE(2) times 3, and #60 as
    // NOTE(60).
    const int32_t prefix = PrefixNode(context.Peek(LEX_EXPRESSION));
    if (prefix == 0)
        return ParsePrimary(context, root, depth);
    context.Skip(LEX_EXPRESSION);
    auto operand = std::make_unique<EXPRESSION_NODE>();
    if (!ParsePrimary(context, operand.get(), depth))
        return false;
    MakeUnary(root, prefix, std::move(operand));
    return true;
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
        // A single backslash is modulo. The double backslash is a separate token, handled in
        // ParseGroupedExpression.
        return NODE_MODULO;
    default:
        return 0;
    }
}

// operand (op operand)*, associating to the left.
bool ParseLeftAssociative(PARSE_CONTEXT& context, EXPRESSION_NODE* root, int depth,
                          LEVEL_PARSER parseOperand, int32_t (*operatorOf)(int))
{
    if (!parseOperand(context, root, depth))
        return false;
    for (;;)
    {
        // The loop ends at the first token that is not an operator of this level, and that token
        // is left for the caller.
        const int32_t type = operatorOf(context.Peek(LEX_EXPRESSION));
        if (type == 0)
            return true;
        context.Skip(LEX_EXPRESSION);
        auto right = std::make_unique<EXPRESSION_NODE>();
        if (!parseOperand(context, right.get(), depth))
            return false;
        MakeBinary(root, type, std::move(right));
    }
}

bool ParseProduct(PARSE_CONTEXT& context, EXPRESSION_NODE* root, int depth)
{
    // Products sit below sums, so 1+2*3 gives ADD(1, MULTIPLY(2,3)).
    return ParseLeftAssociative(context, root, depth, ParseUnary, ProductOperator);
}

bool ParseSum(PARSE_CONTEXT& context, EXPRESSION_NODE* root, int depth)
{
    return ParseLeftAssociative(context, root, depth, ParseProduct, SumOperator);
}

bool ParseGroupedExpression(PARSE_CONTEXT& context, EXPRESSION_NODE* root, int depth)
{
    // Depth is 0 at the top and grows by one per parenthesis or function argument, so a 257th
    // level of nesting fails.
    if (depth > kMaxNesting)
        return context.Fail("Expression nested too deeply.\n");
    // The wrap covers the whole sum that follows: a double backslash before 1+2 gives
    // WRAP(ADD(1,2)). It is accepted only at the start of a group.
    if (!context.PeekIs(TOKEN_DOUBLE_BACKSLASH, LEX_EXPRESSION))
        return ParseSum(context, root, depth);
    context.Skip(LEX_EXPRESSION);
    auto operand = std::make_unique<EXPRESSION_NODE>();
    if (!ParseSum(context, operand.get(), depth))
        return false;
    MakeUnary(root, NODE_WRAP, std::move(operand));
    return true;
}

} // namespace

bool ParseExpression(PARSE_CONTEXT& context, EXPRESSION_NODE& root)
{
    // Starts at depth 0 and stops at the first token that continues no expression, without
    // checking what comes after it.
    return ParseGroupedExpression(context, &root, 0);
}
