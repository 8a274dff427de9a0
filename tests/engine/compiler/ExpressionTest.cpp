#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "compiler/CompileLog.h"
#include "Engine.h"
#include "compiler/Expression.h"
#include "support/RepeatText.h"
#include "support/SmallStack.h"
#include "support/TextParse.h"

namespace
{

const char* const kOperandExpected = "A variable, a numeric constant, '(', or '?' expected here.\n";

// An engine at 48,000 Hz and 120 bpm owns the variables and is the state
// they are read from.
class Expression : public testing::Test
{
protected:
    // Parses into a fresh tree with a fresh log; `end` receives the offset of the returned
    // position, -1 when the parse failed.
    std::unique_ptr<EXPRESSION_NODE> Parse(const std::string& script, long* end = nullptr)
    {
        TEXT_PARSE parse(engine, script.c_str());
        auto root = std::make_unique<EXPRESSION_NODE>();
        const bool parsed = ParseExpression(parse.context, *root);
        log = parse.log;
        if (end != nullptr)
            *end = parsed ? parse.context.cursor - script.c_str() : -1;
        engine.BindVariables();
        return parsed ? std::move(root) : nullptr;
    }

    float Evaluate(const std::string& script)
    {
        auto tree = Parse(script);
        EXPECT_NE(tree, nullptr) << log.text;
        return tree != nullptr ? tree->Evaluate(&engine) : NAN;
    }

    void SetVariable(char name, float value)
    {
        engine.ResolveVariable(name);
        engine.BindVariables();
        engine.FindSlot(name)->Set(value);
    }

    CEngine engine{48000};
    COMPILE_LOG log;
};

TEST_F(Expression, EvaluatesOperatorsPrefixesAndFunctions)
{
    SetVariable('a', 3.0f);
    SetVariable('n', 69.0f);
    SetVariable('f', 440.0f);
    const struct
    {
        const char* script;
        float value;
    } cases[] = {
        // Precedence and associativity.
        {"2 + 3 * 4 ", 14.0f},
        {"2 * 3 + 4 ", 10.0f},
        {"10 - 4 - 3 ", 3.0f},
        {"16 / 4 / 2 ", 2.0f},
        {"(2 + 3) * 4 ", 20.0f},
        {"7 \\ 4 ", 3.0f},
        {"-7 \\ 4 ", -3.0f},
        {"7.5 \\ 2 ", 1.5f},
        {"-%a * 2 ", -6.0f},
        {"-(-1) ", 1.0f},
        {"2 - -3 ", 5.0f},
        {"#%n + 1 ", 110.0f},
        // Wrap: one subtraction, values up to 1 pass; it covers the whole sum.
        {"\\\\1.5 ", 0.5f},
        {"\\\\2.5 ", 1.5f},
        {"\\\\1 ", 1.0f},
        {"\\\\-0.5 ", -0.5f},
        {"\\\\ 1 + 1.5 ", 1.5f},
        {"(\\\\3) * 2 ", 4.0f},
        // Floor rounds down, not toward zero.
        {"_2.7 ", 2.0f},
        {"_(-2.5) ", -3.0f},
        {"_(%a / 2) ", 1.0f},
        // Tables.
        {"sin2pi(0.25) ", 1.0f},
        {"sin2pi(1.25) ", 1.0f},
        {"sin2pi(-0.25) ", -1.0f},
        {"nfreq(69) ", 440.0f},
        {"nfreq(69.9) ", 440.0f},
        // Whole-sample periods, fractional ones from the functions.
        {"#69 ", 109.0f},
        {"@440 ", 109.0f},
        {"@%f ", 109.0f},
        {"@0.1 ", 479999.0f}, // 0.1f is a little above 0.1
        {"@0.05 ", 0.0f},
        {"#0 ", 0.0f},
        {"period(440) ", 48000.0f / 440.0f},
        {"nper(69) ", 48000.0f / 440.0f},
        {"period(%f) ", 48000.0f / 440.0f},
        {"period(0.0009) ", 0.0f},
        {"nper(0) ", 0.0f},
        // Seconds and beats stay fractional at run time.
        {"~0.5 ", 24000.0f},
        {"~%a ", 144000.0f},
        {"!1 ", 24000.0f},
        {"!0.5 ", 12000.0f},
        {"~0.00001 ", 0.48f},
        // Note names: upper case is the note number, lower case its period.
        {"C5 ", 72.0f},
        {"c5 ", 91.0f},
        {"c5 + 1 ", 92.0f},
        // Numbers read as far as they make sense; new variables start at 0.
        {"1.2.3 ", 1.2f},
        {".5 ", 0.5f},
        {"%z ", 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        EXPECT_FLOAT_EQ(Evaluate(c.script), c.value);
        EXPECT_EQ(log.text, "");
    }
    EXPECT_NEAR(Evaluate("sin2pi(0.5) "), 0.0f, 1e-6f);
}

TEST_F(Expression, DivisionByZeroFollowsFloatArithmetic)
{
    EXPECT_EQ(Evaluate("1 / 0 "), INFINITY);
    EXPECT_EQ(Evaluate("-1 / 0 "), -INFINITY);
    EXPECT_TRUE(std::isnan(Evaluate("0 / 0 ")));
    EXPECT_TRUE(std::isnan(Evaluate("1 \\ 0 ")));
}

// Note indices and periods come from the script: nothing may read outside
// the note table or convert an out-of-range float.
TEST_F(Expression, OutOfRangeOperandsStayDefined)
{
    const char* scripts[] = {
        "nfreq(99999999999999999999) ",
        "nfreq(-5) ",
        "nfreq(0/0) ",
        "nper(99999999999999999999) ",
        "#(0/0) ",
        "#(-99999999999999999999) ",
        "@(0/0) ",
        "@(1/0) ",
        "sin2pi(99999999999999999999) ",
        "sin2pi(0/0) ",
        "nper(-1/0) ",
    };
    for (const char* script : scripts)
        EXPECT_TRUE(std::isfinite(Evaluate(script))) << script;
}

// Nothing is folded: units use the rate and tempo in force at each evaluation.
TEST_F(Expression, UnitsFollowTheEngineAtEvaluation)
{
    auto tree = Parse("~1 + @440 + !1 ");
    ASSERT_NE(tree, nullptr);
    EXPECT_FLOAT_EQ(tree->Evaluate(&engine), 48000.0f + 109.0f + 24000.0f);
    engine.sampleRate = 44100;
    engine.beatsPerMinute = 60.0f;
    EXPECT_FLOAT_EQ(tree->Evaluate(&engine), 44100.0f + 100.0f + 44100.0f);
    engine.beatsPerMinute = 115.5f; // 24,935 samples per beat at 48,000 Hz
    engine.sampleRate = 48000;
    EXPECT_FLOAT_EQ(Evaluate("!0.5 "), 12467.5f);
}

TEST_F(Expression, StopsAtTheFirstTokenThatCannotContinue)
{
    const struct
    {
        const char* script;
        long end;
        float value;
    } cases[] = {
        {"1 + 2 %a", 5, 3.0f},          // a variable after an operand is the caller's
        {"1 2 ", 1, 1.0f},              //
        {"1\n+ 2 ", 1, 1.0f},           // a line break ends the expression
        {"1 + // c\n\n  2 ", 13, 3.0f}, // but a comment takes its line break with it
        {"(1) x", 3, 1.0f},             //
        {"sin2pi(0.25)) ", 12, 1.0f},   // a surplus ')' is left too
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        long end = 0;
        auto tree = Parse(c.script, &end);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(end, c.end);
        EXPECT_FLOAT_EQ(tree->Evaluate(&engine), c.value);
    }
}

// Each message carries the line and column after the last consumed token.
TEST_F(Expression, FailuresPrintOneMessageWhereTheyStop)
{
    const std::string deep = Repeat("(", 257) + "1" + Repeat(")", 257) + " ";
    const struct
    {
        std::string script;
        std::string message;
    } cases[] = {
        {"sin2pi 0.25 ", std::string("LINE 1 COLUMN 7: Expected '('\n")},
        {"nper\n(69) ", "LINE 1 COLUMN 5: Expected '('\n"},
        {"sin2pi(0.25\n", "LINE 1 COLUMN 12: Expected ')'\n"},
        {"(1 + 2 ", "LINE 1 COLUMN 7: Expected ')'\n"},
        {"1 +\n2 ", std::string("LINE 1 COLUMN 4: ") + kOperandExpected},
        {"--1 ", std::string("LINE 1 COLUMN 2: ") + kOperandExpected},
        {"-~1 ", std::string("LINE 1 COLUMN 2: ") + kOperandExpected},
        {"\"s\" ", std::string("LINE 1 COLUMN 1: ") + kOperandExpected},
        {"x ", std::string("LINE 1 COLUMN 1: ") + kOperandExpected},
        {"sqr ", std::string("LINE 1 COLUMN 1: ") + kOperandExpected},
        {" ", std::string("LINE 1 COLUMN 1: ") + kOperandExpected},
        {"1 + \\\\2 ", std::string("LINE 1 COLUMN 4: ") + kOperandExpected},
        {"1 + 2", std::string("LINE 1 COLUMN 4: ") + kOperandExpected}, // 2 runs into the end
        {"1 + // c\n 2 *\n3 ", std::string("LINE 2 COLUMN 5: ") + kOperandExpected},
        // A '%' that names no variable gets a message instead of a silent stop.
        {"%$ ", std::string("LINE 1 COLUMN 1: ") + kOperandExpected},
        {"2 * %$ ", std::string("LINE 1 COLUMN 4: ") + kOperandExpected},
        {"sin2pi(%%) ", std::string("LINE 1 COLUMN 8: ") + kOperandExpected},
        {deep, "LINE 1 COLUMN 258: Expression nested too deeply.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script.substr(0, 40));
        long end = 0;
        EXPECT_EQ(Parse(c.script, &end), nullptr);
        EXPECT_EQ(end, -1);
        EXPECT_EQ(log.text, c.message);
    }
}

TEST_F(Expression, NestingIsLimitedBeforeTheStackIs)
{
    RunOnSmallStack(
        [this]
        {
            const std::string deepest = Repeat("-(", 256) + "1" + Repeat(")", 256) + " ";
            EXPECT_FLOAT_EQ(Evaluate(deepest), 1.0f);

            const std::string hostile[] = {
                Repeat("(", 100000) + "1",
                Repeat("-(", 50000) + "1",
                Repeat("sin2pi(", 20000) + "1",
                Repeat("\\\\(", 50000) + "1",
            };
            for (const std::string& script : hostile)
            {
                EXPECT_EQ(Parse(script), nullptr);
                EXPECT_NE(log.text.find("Expression nested too deeply.\n"), std::string::npos);
            }
        });
}

// A long sum or product is a chain of left children as deep as it is long.
TEST_F(Expression, LongChainsEvaluateAndDestroyWithoutRecursion)
{
    const int pairs = 50000;
    auto sum = Parse(Repeat("2-1+", pairs) + "0 ");
    auto product = Parse("(" + Repeat("4/2*0.5*", pairs) + "3) - 1 ");
    ASSERT_NE(sum, nullptr);
    ASSERT_NE(product, nullptr);
    RunOnSmallStack(
        [&]
        {
            EXPECT_FLOAT_EQ(sum->Evaluate(&engine), static_cast<float>(pairs));
            EXPECT_FLOAT_EQ(product->Evaluate(&engine), 2.0f);
        });

    // Evaluation leaves the tree as it found it.
    int depth = 0;
    for (const EXPRESSION_NODE* node = sum.get();
         node->type == NODE_ADD || node->type == NODE_SUBTRACT; node = node->left)
    {
        ASSERT_EQ(node->right->type, NODE_VALUE);
        ++depth;
    }
    EXPECT_EQ(depth, 2 * pairs);

    RunOnSmallStack(
        [&]
        {
            sum.reset();
            product.reset();
        });
}

TEST_F(Expression, SumsAssociateLeftAndTheRootKeepsItsIdentity)
{
    EXPRESSION_NODE root;
    TEXT_PARSE parse(engine, "10 - 4 - 3 ");
    ASSERT_TRUE(ParseExpression(parse.context, root));
    ASSERT_EQ(root.type, NODE_SUBTRACT);
    ASSERT_EQ(root.right->type, NODE_VALUE);
    EXPECT_FLOAT_EQ(root.right->value.floatValue, 3.0f);
    ASSERT_EQ(root.left->type, NODE_SUBTRACT);
    EXPECT_FLOAT_EQ(root.left->left->value.floatValue, 10.0f);
    EXPECT_FLOAT_EQ(root.left->right->value.floatValue, 4.0f);
}

// '?' draws from the C generator; the operators decide the order of draws:
// + and * take their right operand first, the others their left.
TEST_F(Expression, RandomDrawsGoToOperandsInEvaluationOrder)
{
    const unsigned seed = 12345;
    std::srand(seed);
    float draw[4];
    for (float& d : draw)
        d = static_cast<float>(std::rand() % 1000) / 1000.0f;

    const struct
    {
        const char* script;
        float value;
    } cases[] = {
        {"? - ? + ? ", (draw[1] - draw[2]) + draw[0]},
        {"? * (? - ?) ", draw[2] * (draw[0] - draw[1])},
        {"? / ? - ? ", draw[0] / draw[1] - draw[2]},
        {"? - ? + ? - ? ", ((draw[1] - draw[2]) + draw[0]) - draw[3]},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        auto tree = Parse(c.script);
        ASSERT_NE(tree, nullptr);
        std::srand(seed);
        EXPECT_FLOAT_EQ(tree->Evaluate(&engine), c.value);
    }
}

TEST_F(Expression, RandomStaysOnTheThousandthsGrid)
{
    auto tree = Parse("? ");
    ASSERT_NE(tree, nullptr);
    for (int i = 0; i < 5000; ++i)
    {
        const float r = tree->Evaluate(&engine);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 0.999f);
        ASSERT_NEAR(r * 1000.0f, std::round(r * 1000.0f), 1e-3f);
    }
}

TEST_F(Expression, NodesMoveWithoutSharing)
{
    auto tree = Parse("(1 + 2) * 4 ");
    ASSERT_NE(tree, nullptr);
    EXPRESSION_NODE moved(std::move(*tree));
    EXPECT_EQ(tree->left, nullptr);
    EXPECT_EQ(tree->right, nullptr);
    EXPECT_FLOAT_EQ(moved.Evaluate(&engine), 12.0f);

    // Taking over one's own subtree frees the rest and keeps that subtree.
    moved = std::move(*moved.left);
    EXPECT_EQ(moved.type, NODE_ADD);
    EXPECT_FLOAT_EQ(moved.Evaluate(&engine), 3.0f);
}

TEST_F(Expression, FreshAndUnknownNodesEvaluateToZero)
{
    EXPRESSION_NODE node;
    EXPECT_EQ(node.type, NODE_VALUE);
    EXPECT_FLOAT_EQ(node.Evaluate(&engine), 0.0f);
    node.type = 10;
    EXPECT_FLOAT_EQ(node.Evaluate(&engine), 0.0f);
}

} // namespace
