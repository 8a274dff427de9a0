/*
 * Holds a script's tagged constants and variable references and turns them into numbers. The only
 * memory a value owns is its text: every setter starts with Reset, so no value keeps text from an
 * earlier kind. FoldUnit turns a unit-prefixed constant into whole samples once, at compile time.
 * Evaluate applies the same units on each call from a state's variables and engine.
 */
#include "model/ScriptValue.h"

#include <climits>
#include <cmath>

#include "Engine.h"
#include "SafeConvert.h"
#include "Text.h"
#include "model/Tables.h"

namespace
{
// Static text kept in the union's literal member, never in text, so no Reset or destructor frees
// it.
const char kSpawnLiteral[] = "[spawn]";

// Product clamped to the int64 range: on overflow, differing signs give INT64_MIN and equal signs
// INT64_MAX, e.g. INT64_MAX times -2 gives INT64_MIN.
int64_t SaturatingMultiply(int64_t a, int64_t b)
{
    int64_t product;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    return ((a < 0) != (b < 0)) ? INT64_MIN : INT64_MAX;
}
} // namespace

// other.text is nulled before other.Reset, which would otherwise free the text now held here;
// copying intValue carries the union's contents.
SCRIPT_VALUE::SCRIPT_VALUE(SCRIPT_VALUE&& other) noexcept
    : kind(other.kind), unit(other.unit), intValue(other.intValue), text(other.text)
{
    other.text = nullptr;
    other.Reset();
}

SCRIPT_VALUE& SCRIPT_VALUE::operator=(const SCRIPT_VALUE& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

SCRIPT_VALUE& SCRIPT_VALUE::operator=(SCRIPT_VALUE&& other) noexcept
{
    if (this != &other)
    {
        ReleaseText();
        kind = other.kind;
        unit = other.unit;
        intValue = other.intValue;
        text = other.text;
        other.text = nullptr;
        other.Reset();
    }
    return *this;
}

SCRIPT_VALUE::~SCRIPT_VALUE()
{
    ReleaseText();
}

// Nulling after the delete keeps a later Reset or the destructor from freeing the same text twice.
void SCRIPT_VALUE::ReleaseText()
{
    delete[] text;
    text = nullptr;
}

void SCRIPT_VALUE::Reset()
{
    ReleaseText();
    kind = VALUE_FLOAT;
    unit = UNIT_NONE;
    intValue = 0;
}

void SCRIPT_VALUE::SetFloat(float value, int32_t valueUnit)
{
    Reset();
    floatValue = value;
    unit = valueUnit;
}

void SCRIPT_VALUE::SetUnbounded()
{
    Reset();
    kind = VALUE_INTEGER;
    intValue = -1;
}

void SCRIPT_VALUE::SetString(const char* value)
{
    // Reset clears the unit, so it is saved and put back around it.
    const int32_t keptUnit = unit;
    Reset();
    kind = VALUE_STRING;
    unit = keptUnit;
    text = CopyText(value);
}

void SCRIPT_VALUE::SetSpawnTarget()
{
    Reset();
    kind = VALUE_LITERAL;
    literal = kSpawnLiteral;
}

void SCRIPT_VALUE::SetVariable(int32_t variableSlot, int32_t valueUnit)
{
    Reset();
    kind = VALUE_VARIABLE;
    slot = variableSlot;
    unit = valueUnit;
}

// A VALUE_LITERAL shares its static text through the union; only a VALUE_STRING gets a copy of its
// own, and a null string text stays null.
void SCRIPT_VALUE::CopyFrom(const SCRIPT_VALUE& other)
{
    if (this == &other)
        return;
    ReleaseText();
    kind = other.kind;
    unit = other.unit;
    intValue = other.intValue;
    if (other.kind == VALUE_STRING && other.text != nullptr)
        text = CopyText(other.text);
}

const char* SCRIPT_VALUE::GetText() const
{
    if (kind == VALUE_STRING)
        return text;
    if (kind == VALUE_LITERAL)
        return literal;
    return nullptr;
}

int64_t SCRIPT_VALUE::ToInteger() const
{
    switch (kind)
    {
    case VALUE_FLOAT:
        return TruncToInt64(floatValue);
    case VALUE_INTEGER:
        return intValue;
    case VALUE_STRING:
    case VALUE_LITERAL:
        return ParseIntC(GetText());
    // A variable reference has no state here and counts as 0.
    default:
        return 0;
    }
}

float SCRIPT_VALUE::Evaluate(CNumericVariablesState* state) const
{
    float x = 0.0f;
    if (kind == VALUE_FLOAT)
        x = floatValue;
    else if (kind == VALUE_INTEGER)
        x = static_cast<float>(intValue);
    else if (kind == VALUE_VARIABLE && state != nullptr)
        x = state->ReadSlot(slot);

    if (unit == UNIT_NONE)
        return x;
    if (unit == UNIT_NEGATE)
        return -x;
    // Without a state there is no rate or tempo: a unit applied to the 0 of
    // a stateless variable gives 0, and constants arrive here already folded.
    const CEngine* engine = state != nullptr ? state->engine : nullptr;
    if (engine == nullptr)
        return 0.0f;
    // Example: seconds at a rate of 48000 with x of 0.5 give 24000 samples; a note is first
    // truncated to a whole note number, then turned into a cycle length like hertz.
    switch (unit)
    {
    case UNIT_SECONDS:
        return static_cast<float>(engine->sampleRate) * x;
    case UNIT_BEATS:
        return static_cast<float>(engine->GetSamplesPerBeat()) * x;
    case UNIT_HERTZ:
        return static_cast<float>(engine->GetCycleLength(static_cast<double>(x)));
    case UNIT_NOTE:
        return static_cast<float>(engine->GetCycleLength(GetNoteFrequency(TruncToInt32(x))));
    default:
        return 0.0f;
    }
}

void SCRIPT_VALUE::FoldUnit(CEngine* engine)
{
    // Strings, literals and variables keep their unit for Evaluate.
    if (kind != VALUE_FLOAT && kind != VALUE_INTEGER)
        return;
    const bool isFloat = kind == VALUE_FLOAT;

    int64_t samples;
    switch (unit)
    {
    // INT64_MIN has no positive counterpart, so its negation saturates to INT64_MAX.
    case UNIT_NEGATE:
        if (isFloat)
            floatValue = -floatValue;
        else
            intValue = intValue == INT64_MIN ? INT64_MAX : -intValue;
        unit = UNIT_NONE;
        return;
    case UNIT_SECONDS:
        // Integer seconds are multiplied without overflow, e.g. 3 at a rate of 48000 gives 144000;
        // a float is scaled in float, then truncated.
        samples = isFloat ? TruncToInt64(static_cast<float>(engine->sampleRate) * floatValue)
                          : SaturatingMultiply(intValue, engine->sampleRate);
        break;
    case UNIT_BEATS:
    {
        // With 10 samples per beat, -0.25 beats gives -3, where truncation would give -2.
        const int64_t spb = engine->GetSamplesPerBeat();
        // Rounded down, not toward zero.
        samples = isFloat ? TruncToInt64(std::floor(static_cast<float>(spb) * floatValue))
                          : SaturatingMultiply(spb, intValue);
        break;
    }
    case UNIT_HERTZ:
        samples = engine->GetCycleLength(isFloat ? static_cast<double>(floatValue)
                                                 : static_cast<double>(intValue));
        break;
    case UNIT_NOTE:
    {
        // An integer note keeps only its low 32 bits.
        const int32_t note = isFloat ? TruncToInt32(floatValue)
                                     : static_cast<int32_t>(static_cast<uint32_t>(intValue));
        samples = engine->GetCycleLength(GetNoteFrequency(note));
        break;
    }
    default:
        return;
    }
    // Every folded unit ends as a whole-sample integer, so a float constant changes kind here.
    kind = VALUE_INTEGER;
    intValue = samples;
    unit = UNIT_NONE;
}

int64_t EvaluateValue(const SCRIPT_VALUE& value, CNumericVariablesState* state)
{
    return TruncToInt64(value.Evaluate(state));
}
