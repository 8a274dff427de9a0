#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/ExpressionNode.h"

class CBox;
class CSequence;
struct PARSE_CONTEXT;

// One parameter of the current call, parsed once. Its first push takes the
// tree; each repetition of the call pushes a copy of it.
struct CALL_PARAMETER
{
    explicit CALL_PARAMETER(std::unique_ptr<EXPRESSION_NODE> tree)
        : parsed(std::move(tree)), push(parsed.get())
    {
    }

    std::unique_ptr<EXPRESSION_NODE> parsed; // until its first push
    const EXPRESSION_NODE* push;             // null: the parameter pushes nothing
};

// The last box call of the sequence being parsed, which parameter squashing
// repeats with changed parameters. Fresh for each sequence.
struct CALL_STATE
{
    std::string currentCallName;
    std::vector<CALL_PARAMETER> currentCallParameters;
    int32_t squashIndex = 0;
    bool recallPending = false;
};

// A sequence command or a variable assignment. False after printing a
// message.
bool ParseCommand(PARSE_CONTEXT& context, CSequence* sequence);

// The expression one parameter text of a box call or voice start begins, with
// variables resolved in the context's owner (the context's cursor and log are
// left alone; its look-ups are taken from the context's). Null when the text begins otherwise (an
// identifier) or does not parse: such a parameter pushes nothing.
std::unique_ptr<EXPRESSION_NODE> ParseCallParameter(PARSE_CONTEXT& context,
                                                    const std::string& parameter);

// Appends one call of the current call's live box: a push per parameter that
// is a number, note or variable, then the call item. False, with nothing
// appended, when no live box has that name.
bool EmitBoxCall(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call);

// A box call statement; it becomes the call that squashing repeats.
bool ParseBoxCall(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call);

// A number or note name standing alone: replaces a parameter of the current
// call and leaves the repeated call pending.
bool ParseSquashValue(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call);

// A ":" standing alone: moves the squash position one parameter to the left.
bool ParseSquashShift(PARSE_CONTEXT& context, CALL_STATE& call);

// Emits the call that squash values left pending, if any.
void EmitPendingRecall(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call);
