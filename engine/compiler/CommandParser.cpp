#include "compiler/CommandParser.h"

#include <memory>

#include "compiler/BoxParser.h"
#include "compiler/CompileLog.h"
#include "Engine.h"
#include "compiler/Expression.h"
#include "compiler/Lexer.h"
#include "compiler/ParseContext.h"
#include "model/Sequence.h"

namespace
{
using ValueAdder = void (CSequence::*)(const SCRIPT_VALUE&);

struct VALUE_COMMAND
{
    const char* name;
    ValueAdder add;
    bool refusesSecondParameter;
};

// Commands of one parenthesised parameter.
const VALUE_COMMAND valueCommands[] = {
    {"fadeout", &CSequence::AddFadeOutItem, true},    {"fadein", &CSequence::AddFadeInItem, false},
    {"vol", &CSequence::AddVolumeItem, false},        {"sqr", &CSequence::AddSquareItem, false},
    {"saw", &CSequence::AddSawItem, false},           {"noise5", &CSequence::AddNoise5Item, false},
    {"noise17e", &CSequence::AddNoise17eItem, false}, {"out", &CSequence::AddOutItem, false},
};

bool ParseValueCommand(PARSE_CONTEXT& context, CSequence* sequence, const VALUE_COMMAND& command)
{
    SCRIPT_VALUE value;
    bool last = false;
    if (!ParseParameter(context, value, last))
        return false;
    value.FoldUnit(context.engine);
    // Commands that accept the comma leave the cursor on it, and the sequence
    // reports it as an unexpected token.
    if (!last && command.refusesSecondParameter)
        return context.Fail("fadeout expects only a single parameter\n");
    (sequence->*command.add)(value);
    return true;
}

using ExpressionAdder = void (CSequence::*)(std::unique_ptr<EXPRESSION_NODE>);

// print(expression) and push(expression).
bool ParseExpressionCommand(PARSE_CONTEXT& context, CSequence* sequence, ExpressionAdder add)
{
    if (!context.Expect(TOKEN_OPEN_PAREN, "Expected '('"))
        return false;
    auto root = std::make_unique<EXPRESSION_NODE>();
    if (!ParseExpression(context, *root) || !context.Expect(TOKEN_CLOSE_PAREN, "Expected ')'"))
        return false;
    (sequence->*add)(std::move(root));
    return true;
}

bool ParsePop(PARSE_CONTEXT& context, CSequence* sequence)
{
    SCRIPT_VALUE value;
    bool last = false;
    if (!ParseParameter(context, value, last))
        return false;
    if (value.kind != VALUE_VARIABLE)
        return context.Fail("Variable name expected\n");
    sequence->AddPopItem(value.slot);
    return true;
}

bool ParseAssignment(PARSE_CONTEXT& context, CSequence* sequence, char letter)
{
    const int slot = sequence->ResolveVariable(letter).slot;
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

bool PushesValue(int firstTokenType)
{
    return firstTokenType == TOKEN_NUMBER || firstTokenType == TOKEN_VARIABLE ||
           firstTokenType == TOKEN_NOTE || firstTokenType == TOKEN_HASH;
}
} // namespace

std::unique_ptr<EXPRESSION_NODE> ParseCallParameter(const PARSE_CONTEXT& context,
                                                    const std::string& parameter)
{
    // The blank lets a number at the very end of the text be read.
    const std::string text = parameter + " ";
    COMPILE_LOG scratch;
    PARSE_CONTEXT parse{context.engine, context.owner, &scratch, text.c_str()};
    if (!PushesValue(parse.Peek(LEX_EXPRESSION)))
        return nullptr;
    auto root = std::make_unique<EXPRESSION_NODE>();
    if (!ParseExpression(parse, *root))
        return nullptr;
    return root;
}

bool ParseCommand(PARSE_CONTEXT& context, CSequence* sequence)
{
    SCRIPT_TOKEN command;
    context.Peek(command);
    if (!context.Skip())
        return false;

    if (command.type == TOKEN_VARIABLE)
        return ParseAssignment(context, sequence, command.text[1]);
    for (const VALUE_COMMAND& valueCommand : valueCommands)
    {
        if (command.text == valueCommand.name)
            return ParseValueCommand(context, sequence, valueCommand);
    }
    if (command.text == "print")
        return ParseExpressionCommand(context, sequence, &CSequence::AddPrintItem);
    if (command.text == "push")
        return ParseExpressionCommand(context, sequence, &CSequence::AddPushItem);
    if (command.text == "pop")
        return ParsePop(context, sequence);
    if (command.text == "own")
    {
        sequence->AddOwnItem();
        return true;
    }
    if (command.text == "spawn")
    {
        sequence->AddSpawnItem();
        return true;
    }
    // "let" is a command word without an action; the statement after it is
    // parsed on its own.
    context.log->Print("WARNING: Unknown command %s ignored\n", command.text.c_str());
    return true;
}

bool EmitBoxCall(const PARSE_CONTEXT& context, CSequence* sequence, const std::string& name,
                 const std::vector<std::string>& parameters)
{
    if (context.engine->FindBox(name) == nullptr)
        return false;
    for (const std::string& parameter : parameters)
    {
        if (auto root = ParseCallParameter(context, parameter))
            sequence->AddPushItem(std::move(root));
    }
    sequence->AddCallItem(name);
    return true;
}

bool ParseBoxCall(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call)
{
    BOX_HEADER header;
    const bool parsed = ParseBoxHeader(context, header);
    call.currentCallName = header.name;
    call.currentCallParameters = std::move(header.parameters);
    if (!parsed)
        return false;
    if (!EmitBoxCall(context, sequence, call.currentCallName, call.currentCallParameters))
        return context.Fail("Box does not exist");
    call.squashIndex = static_cast<int32_t>(call.currentCallParameters.size()) - 1;
    return true;
}

bool ParseSquashValue(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call)
{
    EmitPendingRecall(context, sequence, call);
    SCRIPT_TOKEN token;
    context.Peek(token);
    const std::string value = token.type == TOKEN_NOTE ? "#" + token.text : token.text;
    context.Skip();
    std::vector<std::string>& parameters = call.currentCallParameters;
    if (parameters.empty())
        return context.Fail("There's no param to squash.\n");
    parameters.push_back(value);
    parameters.erase(parameters.begin() + call.squashIndex);
    call.recallPending = true;
    return true;
}

bool ParseSquashShift(PARSE_CONTEXT& context, CALL_STATE& call)
{
    call.squashIndex -= 1;
    if (call.squashIndex < 0)
        return context.Fail("You went too far with param squashing.\n");
    context.Skip();
    call.recallPending = false;
    return true;
}

void EmitPendingRecall(const PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call)
{
    if (!call.recallPending)
        return;
    EmitBoxCall(context, sequence, call.currentCallName, call.currentCallParameters);
    call.recallPending = false;
    call.squashIndex = static_cast<int32_t>(call.currentCallParameters.size()) - 1;
}
