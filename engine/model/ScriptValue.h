#pragma once

#include <cstdint>

class CEngine;
class CNumericVariablesState;

enum SCRIPT_VALUE_KIND : int32_t
{
    VALUE_FLOAT = 0,
    VALUE_INTEGER = 1,
    VALUE_STRING = 2,   // owned text
    VALUE_LITERAL = 3,  // static text, not owned
    VALUE_VARIABLE = 4, // slot number (kNoSlot for a refused declaration)
};

enum SCRIPT_VALUE_UNIT : int32_t
{
    UNIT_NONE = 0,
    UNIT_NEGATE = 1,  // '-'
    UNIT_SECONDS = 2, // '~'
    UNIT_BEATS = 3,   // '!'
    UNIT_HERTZ = 4,   // '@'
    UNIT_NOTE = 5,    // '#' or a lower-case note name
};

// A tagged constant or variable reference with a unit prefix still to apply.
// Every copy of a VALUE_STRING owns a copy of its own of the text.
struct SCRIPT_VALUE
{
    SCRIPT_VALUE() = default;
    SCRIPT_VALUE(const SCRIPT_VALUE& other) { CopyFrom(other); }
    SCRIPT_VALUE(SCRIPT_VALUE&& other) noexcept;
    SCRIPT_VALUE& operator=(const SCRIPT_VALUE& other);
    SCRIPT_VALUE& operator=(SCRIPT_VALUE&& other) noexcept;
    ~SCRIPT_VALUE();

    void Reset();
    void SetFloat(float value, int32_t valueUnit);
    void SetUnbounded();               // VALUE_INTEGER -1: a sequence without a duration
    void SetString(const char* value); // keeps the unit
    void SetSpawnTarget();             // VALUE_LITERAL "[spawn]"
    void SetVariable(int32_t variableSlot, int32_t valueUnit);

    void CopyFrom(const SCRIPT_VALUE& other);
    const char* GetText() const; // null unless a string or literal
    int64_t ToInteger() const;

    // The run-time value: variables are read from state, rate and tempo come
    // from its engine. Without a state a variable reads 0 and units convert
    // as at a sample rate of 0.
    float Evaluate(CNumericVariablesState* state) const;
    // Compile-time conversion of a float or integer constant to whole samples.
    void FoldUnit(CEngine* engine);

    int32_t kind = VALUE_FLOAT;
    int32_t unit = UNIT_NONE;
    union
    {
        float floatValue;
        int64_t intValue = 0;
        const char* literal;
        int32_t slot;
    };
    char* text = nullptr;

private:
    void ReleaseText();
};

// Evaluate truncated toward zero (sequence durations).
int64_t EvaluateValue(const SCRIPT_VALUE& value, CNumericVariablesState* state);
