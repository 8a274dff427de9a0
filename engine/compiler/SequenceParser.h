#pragma once

class CBox;
class CSequence;
struct PARSE_CONTEXT;

// Parses one sequence of the box, from its conditions to its closing brace,
// with the new sequence as the owner its variables resolve in. False after
// printing a message.
bool ParseSequence(PARSE_CONTEXT& context, CBox* box);

// "dur", "if" and "while" before the opening brace; stops at the first token
// that is no condition keyword. False after an error.
bool ParseSequenceConditions(PARSE_CONTEXT& context, CSequence* sequence);

// "@loop" or "@release".
bool ParseLabel(PARSE_CONTEXT& context, CSequence* sequence);
