#include "compiler/CommandParser.h"

#include <memory>
#include <string>

#include "compiler/BoxParser.h"
#include "compiler/CompileLog.h"
#include "Engine.h"
#include "compiler/Expression.h"
#include "compiler/Lexer.h"
#include "model/Sequence.h"

namespace
{
// Commands of one parenthesised parameter.
const char* ParseValueCommand(CEngine* engine, const char* cursor, COMPILE_LOG* log,
                              CSequence* sequence, const ITEM_KIND& command)
{
    SCRIPT_VALUE value;
    bool last = false;
    cursor = ParseParameter(engine, sequence, cursor, log, value, last);
    if (cursor == nullptr)
        return nullptr;
    value.FoldUnit(engine);
    // Commands that accept the comma leave the cursor on it, and the sequence
    // reports it as an unexpected token.
    if (!last && (command.flags & KIND_SINGLE) != 0)
    {
        log->Print("%s expects only a single parameter\n", std::string(command.name).c_str());
        return nullptr;
    }
    sequence->AddValueItem(command.type, value);
    return cursor;
}

// print(expression) and push(expression).
const char* ParseExpressionCommand(CEngine* engine, const char* cursor, COMPILE_LOG* log,
                                   CSequence* sequence, int32_t type)
{
    if (!PeekTokenIs(cursor, LEX_STATEMENT, TOKEN_OPEN_PAREN))
    {
        log->Print("Expected '('");
        return nullptr;
    }
    SkipToken(&cursor, log, LEX_STATEMENT);
    auto root = std::make_unique<EXPRESSION_NODE>();
    cursor = ParseExpression(engine, sequence, cursor, log, root.get());
    if (cursor == nullptr)
        return nullptr;
    if (!PeekTokenIs(cursor, LEX_STATEMENT, TOKEN_CLOSE_PAREN))
    {
        log->Print("Expected ')'");
        return nullptr;
    }
    SkipToken(&cursor, log, LEX_STATEMENT);
    sequence->AddExpressionItem(type, std::move(root));
    return cursor;
}

// One parenthesised variable: pop(%x).
const char* ParseVariableCommand(CEngine* engine, const char* cursor, COMPILE_LOG* log,
                                 CSequence* sequence, int32_t type)
{
    SCRIPT_VALUE value;
    bool last = false;
    cursor = ParseParameter(engine, sequence, cursor, log, value, last);
    if (cursor == nullptr)
        return nullptr;
    if (value.kind != VALUE_VARIABLE)
    {
        log->Print("Variable name expected\n");
        return nullptr;
    }
    sequence->AddSlotItem(type, value.slot);
    return cursor;
}

const char* ParseAssignment(CEngine* engine, const char* cursor, COMPILE_LOG* log,
                            CSequence* sequence, char letter)
{
    const int slot = sequence->ResolveVariable(letter).slot;
    if (!PeekTokenIs(cursor, LEX_STATEMENT, TOKEN_EQUALS))
    {
        log->Print("Expected '='");
        return nullptr;
    }
    SkipToken(&cursor, log, LEX_STATEMENT);
    auto root = std::make_unique<EXPRESSION_NODE>();
    cursor = ParseExpression(engine, sequence, cursor, log, root.get());
    if (cursor == nullptr)
    {
        log->Print("Couldn't parse the expression");
        return nullptr;
    }
    sequence->AddAssignItem(slot, std::move(root));
    return cursor;
}

bool PushesValue(int firstTokenType)
{
    return firstTokenType == TOKEN_NUMBER || firstTokenType == TOKEN_VARIABLE ||
           firstTokenType == TOKEN_NOTE || firstTokenType == TOKEN_HASH;
}
} // namespace

std::unique_ptr<EXPRESSION_NODE> ParseCallParameter(CEngine* engine, CNumericVariablesOwner* owner,
                                                    const std::string& parameter)
{
    // The blank lets a number at the very end of the text be read.
    const std::string text = parameter + " ";
    SCRIPT_TOKEN first;
    ReadToken(text.c_str(), first, LEX_EXPRESSION);
    if (!PushesValue(first.type))
        return nullptr;
    COMPILE_LOG scratch;
    auto root = std::make_unique<EXPRESSION_NODE>();
    if (ParseExpression(engine, owner, text.c_str(), &scratch, root.get()) == nullptr)
        return nullptr;
    return root;
}

const char* ParseCommand(CEngine* engine, const char* cursor, COMPILE_LOG* log, CSequence* sequence)
{
    SCRIPT_TOKEN command;
    ReadToken(cursor, command, LEX_STATEMENT);
    if (!SkipToken(&cursor, log, LEX_STATEMENT))
        return nullptr;

    if (command.type == TOKEN_VARIABLE)
        return ParseAssignment(engine, cursor, log, sequence, command.text[1]);
    const ITEM_KIND* kind = FindCommandWord(command.text);
    if (kind != nullptr && kind->type != kNoItem)
    {
        switch (kind->operand)
        {
        case OPERAND_VALUE:
            return ParseValueCommand(engine, cursor, log, sequence, *kind);
        case OPERAND_EXPRESSION:
            return ParseExpressionCommand(engine, cursor, log, sequence, kind->type);
        case OPERAND_VARIABLE:
            return ParseVariableCommand(engine, cursor, log, sequence, kind->type);
        case OPERAND_SPAWN_TARGET:
            sequence->AddSpawnItem();
            return cursor;
        case OPERAND_NONE:
            sequence->AddItem(SEQUENCE_ITEM(kind->type));
            return cursor;
        }
    }
    // "let" is a command word without an action; the statement after it is
    // parsed on its own.
    log->Print("WARNING: Unknown command %s ignored\n", command.text.c_str());
    return cursor;
}

bool EmitBoxCall(CEngine* engine, CSequence* sequence, const std::string& name,
                 const std::vector<std::string>& parameters)
{
    if (engine->FindBox(name) == nullptr)
        return false;
    for (const std::string& parameter : parameters)
    {
        if (auto root = ParseCallParameter(engine, sequence, parameter))
            sequence->AddPushItem(std::move(root));
    }
    sequence->AddCallItem(name);
    return true;
}

const char* ParseBoxCall(CEngine* engine, const char* cursor, COMPILE_LOG* log, CSequence* sequence,
                         CALL_STATE* call)
{
    BOX_HEADER header;
    cursor = ParseBoxHeader(engine, cursor, log, header);
    call->currentCallName = header.name;
    call->currentCallParameters = std::move(header.parameters);
    if (cursor == nullptr)
        return nullptr;
    if (!EmitBoxCall(engine, sequence, call->currentCallName, call->currentCallParameters))
    {
        log->Print("Box does not exist");
        return nullptr;
    }
    call->squashIndex = static_cast<int32_t>(call->currentCallParameters.size()) - 1;
    return cursor;
}

const char* ParseSquashValue(CEngine* engine, const char* cursor, COMPILE_LOG* log,
                             CSequence* sequence, CALL_STATE* call)
{
    EmitPendingRecall(engine, sequence, call);
    SCRIPT_TOKEN token;
    ReadToken(cursor, token, LEX_STATEMENT);
    const std::string value = token.type == TOKEN_NOTE ? "#" + token.text : token.text;
    SkipToken(&cursor, log, LEX_STATEMENT);
    std::vector<std::string>& parameters = call->currentCallParameters;
    if (parameters.empty())
    {
        log->Print("There's no param to squash.\n");
        return nullptr;
    }
    parameters.push_back(value);
    parameters.erase(parameters.begin() + call->squashIndex);
    call->recallPending = true;
    return cursor;
}

const char* ParseSquashShift(CEngine* /*engine*/, const char* cursor, COMPILE_LOG* log,
                             CALL_STATE* call)
{
    call->squashIndex -= 1;
    if (call->squashIndex < 0)
    {
        log->Print("You went too far with param squashing.\n");
        return nullptr;
    }
    SkipToken(&cursor, log, LEX_STATEMENT);
    call->recallPending = false;
    return cursor;
}

void EmitPendingRecall(CEngine* engine, CSequence* sequence, CALL_STATE* call)
{
    if (!call->recallPending)
        return;
    EmitBoxCall(engine, sequence, call->currentCallName, call->currentCallParameters);
    call->recallPending = false;
    call->squashIndex = static_cast<int32_t>(call->currentCallParameters.size()) - 1;
}
