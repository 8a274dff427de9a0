/*
 * Checks SCRIPT_VALUE against a CEngine's sample rate and tempo. FoldUnit turns a constant
 * carrying a unit into a whole sample count and drops the unit, whereas Evaluate converts a
 * variable's unit afresh each time from the engine's current rate and tempo. Further tests cover
 * conversion to integer by kind, evaluation with no engine, and the ownership of string text
 * across copies and moves.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "Engine.h"
#include "model/ScriptValue.h"

// Constants with a unit fold to whole samples at the rate and tempo of the
// moment; folding again changes nothing.
TEST(UnitFolding, FloatConstantsFoldToWholeSamples)
{
    // Traces: 440 Hz at 48000 is 48000 / 440 ≈ 109.09, kept as 109, and at 44100 about 100.2, kept
    // as 100; note 69 is 440 Hz and folds the same; note 60 at 44100 is about 168.6, kept as 168;
    // one beat at 120 bpm is 48000 × 60 / 120 = 24000.
    struct
    {
        int sampleRate;
        float bpm;
        int32_t unit;
        float value;
        int64_t samples;
    } const cases[] = {
        {48000, 120, UNIT_HERTZ, 440, 109},
        {48000, 120, UNIT_NOTE, 69, 109},
        {44100, 120, UNIT_HERTZ, 440, 100},
        {44100, 120, UNIT_NOTE, 69, 100},
        {48000, 120, UNIT_NOTE, 60, 183},
        {44100, 120, UNIT_NOTE, 60, 168},
        {48000, 120, UNIT_SECONDS, 1, 48000},
        {44100, 120, UNIT_SECONDS, 1, 44100},
        {48000, 120, UNIT_SECONDS, 0.1f, 4800},
        {48000, 120, UNIT_BEATS, 1, 24000},
        {48000, 120, UNIT_BEATS, 0.5f, 12000},
        // spb 24,935; 12,467.5 rounds down.
        {48000, 115.5f, UNIT_BEATS, 0.5f, 12467},
        // Down, not toward zero.
        {48000, 115.5f, UNIT_BEATS, -0.5f, -12468},
        // Below the 0.1 Hz threshold, and note 0, give no period.
        {48000, 120, UNIT_HERTZ, 0.05f, 0},
        {48000, 120, UNIT_HERTZ, 0, 0},
        {48000, 120, UNIT_NOTE, 0, 0},
        // Degenerate values fold to defined numbers.
        {48000, 120, UNIT_NOTE, -12, 0},
        {48000, 120, UNIT_NOTE, 1e9f, 0},
        {48000, 120, UNIT_HERTZ, NAN, 0},
        {48000, 120, UNIT_SECONDS, 1e30f, INT64_MAX},
        {48000, 0, UNIT_BEATS, 1, INT64_MAX},
        {0, 0, UNIT_BEATS, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.bpm << " bpm, unit "
                                        << c.unit << ", value " << c.value);
        CEngine engine(c.sampleRate);
        engine.beatsPerMinute = c.bpm;
        SCRIPT_VALUE value;
        value.SetFloat(c.value, c.unit);
        value.FoldUnit(&engine);
        EXPECT_EQ(value.kind, VALUE_INTEGER);
        EXPECT_EQ(value.unit, UNIT_NONE);
        EXPECT_EQ(value.intValue, c.samples);
        // A second fold meets UNIT_NONE, so the count must come through unchanged.
        value.FoldUnit(&engine);
        EXPECT_EQ(value.intValue, c.samples);
    }
}

TEST(UnitFoldingInteger, IntegerConstantsMultiplyExactly)
{
    // Integers multiply without a float step: 3 s × 48000 = 144000 and 2 beats × 24000 = 48000,
    // while INT64_MAX / 2 × 48000 would overflow and saturates instead.
    CEngine engine(48000);
    SCRIPT_VALUE value;
    value.kind = VALUE_INTEGER;
    value.intValue = 3;
    value.unit = UNIT_SECONDS;
    value.FoldUnit(&engine);
    EXPECT_EQ(value.intValue, 144000);

    value.intValue = 2;
    value.unit = UNIT_BEATS;
    value.FoldUnit(&engine);
    EXPECT_EQ(value.intValue, 48000);

    value.intValue = INT64_MAX / 2;
    value.unit = UNIT_SECONDS;
    value.FoldUnit(&engine);
    EXPECT_EQ(value.intValue, INT64_MAX) << "saturates instead of overflowing";
}

TEST(UnitFoldingNegate, KeepsTheKindAndOtherKindsStayAlone)
{
    CEngine engine(48000);
    SCRIPT_VALUE minusFive;
    // UNIT_NEGATE folds by flipping the sign but the value stays a float; strings and variables
    // keep both kind and unit, a variable's unit being applied by Evaluate.
    minusFive.SetFloat(5, UNIT_NEGATE);
    minusFive.FoldUnit(&engine);
    EXPECT_EQ(minusFive.kind, VALUE_FLOAT);
    EXPECT_EQ(minusFive.unit, UNIT_NONE);
    EXPECT_EQ(minusFive.floatValue, -5.0f);

    SCRIPT_VALUE text;
    text.unit = UNIT_SECONDS;
    text.SetString("abc");
    text.FoldUnit(&engine);
    EXPECT_EQ(text.kind, VALUE_STRING);
    EXPECT_EQ(text.unit, UNIT_SECONDS);

    SCRIPT_VALUE variable;
    variable.SetVariable(0, UNIT_HERTZ);
    variable.FoldUnit(&engine);
    EXPECT_EQ(variable.kind, VALUE_VARIABLE);
    EXPECT_EQ(variable.unit, UNIT_HERTZ);
}

// A variable with a unit converts at every evaluation, with the rate and
// tempo then in force; seconds and beats stay fractional.
TEST(ValueEvaluation, VariableUnitsFollowTheEngine)
{
    CEngine engine(48000);
    // f is declared on the engine and then bound, since a declared but unbound global drops writes
    // and Set would be lost.
    engine.ResolveVariable('f');
    engine.BindVariables();
    VARIABLE_SLOT* f = engine.FindSlot('f');
    f->Set(440.0f);
    const int32_t slot = engine.GetSlotIndex('f');

    SCRIPT_VALUE period;
    period.SetVariable(slot, UNIT_HERTZ);
    SCRIPT_VALUE folded;
    folded.SetFloat(440, UNIT_HERTZ);
    folded.FoldUnit(&engine);
    EXPECT_EQ(period.Evaluate(&engine), 109.0f);
    // Re-evaluated at 44100 the variable gives 100, while the constant folded at 48000 keeps 109.
    engine.SetSampleRate(44100);
    EXPECT_EQ(period.Evaluate(&engine), 100.0f);
    EXPECT_EQ(folded.Evaluate(&engine), 109.0f) << "a folded constant keeps its compile-time rate";

    // Evaluated at 44100 Hz with a beat of 22050 samples: 0.5 s gives 22050 and 0.00001 s a
    // fractional 0.441; a quarter beat gives 5512.5. Note 69.9 gives the same 100 as note 69, 0.05
    // Hz lies under the threshold, and the unit number 17 gives 0.
    struct
    {
        int32_t unit;
        float x;
        float expected;
    } const cases[] = {
        {UNIT_NONE, 0.5f, 0.5f},
        {UNIT_NEGATE, 0.5f, -0.5f},
        {UNIT_SECONDS, 0.5f, 22050.0f},
        {UNIT_SECONDS, 0.00001f, 0.441f},
        {UNIT_BEATS, 0.25f, 5512.5f},
        {UNIT_NOTE, 69.9f, 100.0f},
        {UNIT_NOTE, 500.0f, 0.0f},
        {UNIT_HERTZ, 0.05f, 0.0f},
        {17, 3.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        f->Set(c.x);
        SCRIPT_VALUE value;
        value.SetVariable(slot, c.unit);
        EXPECT_FLOAT_EQ(value.Evaluate(&engine), c.expected) << "unit " << c.unit << " x " << c.x;
    }
}

TEST(ValueEvaluation, WithoutAStateVariablesAndUnitsGiveZero)
{
    // With a null engine anything needing the engine gives 0, even a variable with no unit, but
    // constants still apply UNIT_NEGATE; EvaluateValue turns the -3.5 into -3, toward zero.
    SCRIPT_VALUE variable;
    variable.SetVariable(0, UNIT_HERTZ);
    EXPECT_EQ(variable.Evaluate(nullptr), 0.0f);
    variable.SetVariable(0, UNIT_NONE);
    EXPECT_EQ(variable.Evaluate(nullptr), 0.0f);

    SCRIPT_VALUE number;
    number.SetFloat(3.5f, UNIT_NONE);
    EXPECT_EQ(number.Evaluate(nullptr), 3.5f);
    number.SetFloat(3.5f, UNIT_NEGATE);
    EXPECT_EQ(number.Evaluate(nullptr), -3.5f);

    SCRIPT_VALUE text;
    text.SetString("12");
    EXPECT_EQ(text.Evaluate(nullptr), 0.0f);
    EXPECT_EQ(EvaluateValue(number, nullptr), -3);
}

TEST(ValueToInteger, ByKind)
{
    // Strings parse a leading number and clamp to the int range, so 99999999999 gives INT32_MAX;
    // floats go toward zero, -2.7 to -2, and NaN to 0; variables and spawn targets give 0.
    // SetUnbounded makes an integer -1 without text.
    SCRIPT_VALUE value;
    value.SetString("12abc");
    EXPECT_EQ(value.ToInteger(), 12);
    value.SetString("99999999999");
    EXPECT_EQ(value.ToInteger(), INT32_MAX) << "an int, clamped";
    value.SetString("x");
    EXPECT_EQ(value.ToInteger(), 0);
    value.SetFloat(-2.7f, UNIT_NONE);
    EXPECT_EQ(value.ToInteger(), -2);
    value.SetFloat(NAN, UNIT_NONE);
    EXPECT_EQ(value.ToInteger(), 0);
    value.SetVariable(3, UNIT_NONE);
    EXPECT_EQ(value.ToInteger(), 0);
    value.SetSpawnTarget();
    EXPECT_EQ(value.ToInteger(), 0);
    EXPECT_STREQ(value.GetText(), "[spawn]");
    value.SetUnbounded();
    EXPECT_EQ(value.kind, VALUE_INTEGER);
    EXPECT_EQ(value.ToInteger(), -1);
    EXPECT_EQ(value.GetText(), nullptr);
}

// Every copy owns its own text; run under the address sanitizer this also
// catches a shared or twice-freed text.
TEST(ValueText, CopiesOwnTheirText)
{
    // A copy and an assignment each hold their own text, so changing the original leaves both at
    // abc; self-assignment keeps the text, a move leaves the source with none, and the static
    // [spawn] text is shared by pointer.
    SCRIPT_VALUE original;
    original.SetString("abc");
    SCRIPT_VALUE copy(original);
    SCRIPT_VALUE assigned;
    assigned.SetString("old");
    assigned = original;
    EXPECT_NE(copy.text, original.text);
    EXPECT_NE(assigned.text, original.text);

    original.SetString("xyz");
    EXPECT_STREQ(copy.GetText(), "abc");
    EXPECT_STREQ(assigned.GetText(), "abc");

    assigned = assigned;
    EXPECT_STREQ(assigned.GetText(), "abc");

    SCRIPT_VALUE moved(std::move(copy));
    EXPECT_STREQ(moved.GetText(), "abc");
    EXPECT_EQ(copy.GetText(), nullptr);

    SCRIPT_VALUE literal;
    literal.SetSpawnTarget();
    SCRIPT_VALUE literalCopy(literal);
    EXPECT_EQ(literalCopy.GetText(), literal.GetText()) << "static text is shared";
}
