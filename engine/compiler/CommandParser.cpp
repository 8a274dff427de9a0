/*
 * Turns the statements inside a sequence into its items: commands with their operands, variable
 * assignments, box calls, and squash values that repeat the last box call with changed parameters.
 * ParseCommand looks up a command word and hands it, by its operand kind, to one of the small
 * parsers, each of which appends to the sequence. ParseBoxCall records its call in the CALL_STATE
 * it shares with the squash parsers. ParseSquashValue and ParseSquashShift edit that call's
 * parameter list, and EmitPendingRecall, which each squash value calls first, emits the edited
 * call. ParseCallParameter reparses each parameter text as an expression in a scratch context
 * whose name look-ups are charged to the compile.
 */
#include "compiler/CommandParser.h"

#include <memory>
#include <string>

#include "compiler/BoxParser.h"
#include "compiler/CompileLog.h"
#include "Engine.h"
#include "compiler/Expression.h"
#include "compiler/Lexer.h"
#include "compiler/ParseContext.h"
#include "model/Sequence.h"

namespace
{
// Commands of one parenthesised parameter.
bool ParseValueCommand(PARSE_CONTEXT& context, CSequence* sequence, const ITEM_KIND& command)
{
    SCRIPT_VALUE value;
    bool last = false;
    if (!ParseParameter(context, value, last))
        return false;
    value.FoldUnit(context.engine);
    // Commands that accept the comma leave the cursor on it, and the sequence
    // reports it as an unexpected token.
    if (!last && (command.flags & KIND_SINGLE) != 0)
    {
        // Only a command flagged KIND_SINGLE refuses a list that goes on past its first element.
        context.log->Print("%s expects only a single parameter\n",
                           std::string(command.name).c_str());
        return context.Stop();
    }
    sequence->AddValueItem(command.type, value);
    return true;
}

// print(expression) and push(expression).
bool ParseExpressionCommand(PARSE_CONTEXT& context, CSequence* sequence, int32_t type)
{
    if (!context.Expect(TOKEN_OPEN_PAREN, "Expected '('"))
        return false;
    auto root = std::make_unique<EXPRESSION_NODE>();
    if (!ParseExpression(context, *root) || !context.Expect(TOKEN_CLOSE_PAREN, "Expected ')'"))
        return false;
    sequence->AddExpressionItem(type, std::move(root));
    return true;
}

// One parenthesised variable: pop(%x).
bool ParseVariableCommand(PARSE_CONTEXT& context, CSequence* sequence, int32_t type)
{
    SCRIPT_VALUE value;
    bool last = false;
    if (!ParseParameter(context, value, last))
        return false;
    // Only a '%' variable names a slot for the item to act on; a number or other value is refused.
    if (value.kind != VALUE_VARIABLE)
        return context.Fail("Variable name expected\n");
    sequence->AddSlotItem(type, value.slot);
    return true;
}

bool ParseAssignment(PARSE_CONTEXT& context, CSequence* sequence, char letter)
{
    VARIABLE_BINDING binding;
    // The target letter, the character after '%', is resolved in the sequence itself, while the
    // variables inside the expression resolve in the context's owner through ParsePrimary.
    if (!context.ResolveVariable(sequence, letter, binding))
        return false;
    const int slot = binding.slot;
    if (!context.Expect(TOKEN_EQUALS, "Expected '='"))
        return false;
    auto root = std::make_unique<EXPRESSION_NODE>();
    if (!ParseExpression(context, *root))
    {
        context.log->Print("Couldn't parse the expression");
        return false;
    }
    sequence->AddAssignItem(slot, std::move(root));
    return true;
}

// The pushes of the call's parameters, then the call item of its box.
void AppendCall(CSequence* sequence, CBox* box, CALL_STATE& call)
{
    // The first emission of a call moves each parsed tree into its push item, and push still
    // points at that tree, so each later repetition pushes a clone of it. A parameter with neither
    // pointer pushes nothing, so the box then receives fewer values than its header listed.
    for (CALL_PARAMETER& parameter : call.currentCallParameters)
    {
        if (parameter.parsed != nullptr)
            sequence->AddPushItem(std::move(parameter.parsed));
        else if (parameter.push != nullptr)
            sequence->AddPushItem(parameter.push->Clone());
    }
    sequence->AddCallItem(box);
}

// Only these first tokens start a pushed parameter: a number, a variable, a note, or the '#' note
// prefix; an identifier pushes nothing.
bool PushesValue(int firstTokenType)
{
    return firstTokenType == TOKEN_NUMBER || firstTokenType == TOKEN_VARIABLE ||
           firstTokenType == TOKEN_NOTE || firstTokenType == TOKEN_HASH;
}
} // namespace

std::unique_ptr<EXPRESSION_NODE> ParseCallParameter(PARSE_CONTEXT& context,
                                                    const std::string& parameter)
{
    // The blank lets a number at the very end of the text be read.
    const std::string text = parameter + " ";
    // Messages of the reparse go to a throwaway log, so a parameter that fails to parse is dropped
    // without a message and does not stop the compile.
    COMPILE_LOG scratch;
    PARSE_CONTEXT parse{context.engine, context.owner, &scratch, text.c_str()};
    if (!PushesValue(parse.Peek(LEX_EXPRESSION)))
        return nullptr;
    auto root = std::make_unique<EXPRESSION_NODE>();
    // Parsing stops at the first token that is not an operator, so text after the expression's end
    // is not checked.
    const bool parsed = ParseExpression(parse, *root);
    // The few look-ups of one parameter count against the compile's (a voice
    // start reads its parameters after a header that failed).
    if (context.Ok() && !context.TakeLookUps(kMaxNameLookUpsPerScript - parse.lookUpsLeft))
        return nullptr;
    // The look-ups are charged above even when the parse failed.
    if (!parsed)
        return nullptr;
    return root;
}

bool ParseCommand(PARSE_CONTEXT& context, CSequence* sequence)
{
    SCRIPT_TOKEN command;
    context.Peek(command);
    if (!context.Skip())
        return false;

    // For a variable token, text[1] is the letter after '%', and the statement is an assignment.
    if (command.type == TOKEN_VARIABLE)
        return ParseAssignment(context, sequence, command.text[1]);
    // Three cases fall to the warning below: an unknown word, a word whose type is kNoItem, and an
    // operand kind the switch does not list.
    const ITEM_KIND* kind = FindCommandWord(command.text);
    if (kind != nullptr && kind->type != kNoItem)
    {
        switch (kind->operand)
        {
        case OPERAND_VALUE:
            return ParseValueCommand(context, sequence, *kind);
        case OPERAND_EXPRESSION:
            return ParseExpressionCommand(context, sequence, kind->type);
        case OPERAND_VARIABLE:
            return ParseVariableCommand(context, sequence, kind->type);
        case OPERAND_SPAWN_TARGET:
            // A spawn command appends its item without reading anything more here.
            sequence->AddSpawnItem();
            return true;
        case OPERAND_NONE:
            sequence->AddItem(SEQUENCE_ITEM(kind->type));
            return true;
        }
    }
    // "let" is a command word without an action; the statement after it is
    // parsed on its own.
    if (!context.TakeWarning())
        return false;
    // Reached only while the warning budget lasts; the unknown word has been skipped, and parsing
    // goes on with the next token.
    context.log->Print("WARNING: Unknown command %s ignored\n", command.text.c_str());
    return true;
}

bool EmitBoxCall(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call)
{
    // Each repetition costs one name look-up, like the first call. A missing box returns false
    // without a message.
    if (!context.TakeLookUps(1))
        return false;
    CBox* box = context.engine->FindBox(call.currentCallName);
    if (box == nullptr)
        return false;
    AppendCall(sequence, box, call);
    return true;
}

bool ParseBoxCall(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call)
{
    BOX_HEADER header;
    const bool parsed = ParseBoxHeader(context, header);
    // The name is recorded and the old parameters are dropped even when the header fails, so no
    // earlier call's parameters survive into squashing.
    call.currentCallName = header.name;
    call.currentCallParameters.clear();
    if (!parsed || !context.TakeLookUps(1))
        return false;
    CBox* box = context.engine->FindBox(call.currentCallName);
    if (box == nullptr)
        return context.Fail("Box does not exist");
    // Parsed in the sequence, where their variables resolve, once the box is
    // known to exist.
    call.currentCallParameters.reserve(header.parameters.size());
    for (const std::string& parameter : header.parameters)
        call.currentCallParameters.emplace_back(ParseCallParameter(context, parameter));
    // ParseCallParameter also returns null when its look-ups overrun the compile's budget; this
    // check stops the statement in that case.
    if (!context.Ok())
        return false;
    AppendCall(sequence, box, call);
    // The squash position starts at the last parameter. With no parameters it is -1, and a squash
    // value then fails on the empty list.
    call.squashIndex = static_cast<int32_t>(call.currentCallParameters.size()) - 1;
    return true;
}

bool ParseSquashValue(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call)
{
    // The call left pending by the previous squash value is emitted before this value edits the
    // list, so consecutive values each produce one call.
    EmitPendingRecall(context, sequence, call);
    SCRIPT_TOKEN token;
    context.Peek(token);
    // A note token is re-read behind a '#', which is the note prefix of expressions.
    const std::string value = token.type == TOKEN_NOTE ? "#" + token.text : token.text;
    context.Skip();
    std::vector<CALL_PARAMETER>& parameters = call.currentCallParameters;
    if (parameters.empty())
        return context.Fail("There's no param to squash.\n");
    // Together with the erase below, this removes the parameter at the squash position and appends
    // the new one at the end. With [a,b,c] and index 2, a value d gives [a,b,d]; after one ':'
    // (index 1), it gives [a,c,d]. Appending first keeps the erase index in range. The push
    // pointers survive the vector's reallocation because they point at heap nodes.
    parameters.emplace_back(ParseCallParameter(context, value));
    parameters.erase(parameters.begin() + call.squashIndex);
    // The repeated call is emitted by the next squash value or by a later EmitPendingRecall.
    call.recallPending = true;
    return true;
}

bool ParseSquashShift(PARSE_CONTEXT& context, CALL_STATE& call)
{
    // The decrement stands even when it fails. With three parameters the index goes 2, 1, 0, and a
    // third ':' fails.
    call.squashIndex -= 1;
    if (call.squashIndex < 0)
        return context.Fail("You went too far with param squashing.\n");
    context.Skip();
    // Cancelling the pending call lets values joined by ':' edit one call. With [a,b,c], 'x : y'
    // builds [a,b,x] and then [a,x,y], and only the latter is emitted.
    call.recallPending = false;
    return true;
}

void EmitPendingRecall(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call)
{
    if (!call.recallPending)
        return;
    // The result is not checked: when no box has the name, nothing is emitted, but the state is
    // reset anyway.
    EmitBoxCall(context, sequence, call);
    call.recallPending = false;
    // Resetting the position makes the next squash value replace the last parameter again.
    call.squashIndex = static_cast<int32_t>(call.currentCallParameters.size()) - 1;
}
