#include "compiler/BoxParser.h"
#include "compiler/CommandParser.h"
#include "compiler/CompileLog.h"
#include "model/Box.h"
#include "compiler/Lexer.h"
#include "model/Sequence.h"

namespace
{
// Reads the blockquote tokens from the cursor until its closing backquote or
// the first character a blockquote cannot hold; that character is left for
// the statement reader.
const char* ParseBlockquote(const char* cursor, COMPILE_LOG* log, CSequence* sequence, bool* closed)
{
    SCRIPT_TOKEN token;
    for (;;)
    {
        ReadToken(cursor, token, LEX_BLOCKQUOTE);
        switch (token.type)
        {
        case TOKEN_LEVEL:
            sequence->AddLevelItem(BlockquoteLevel(token.text));
            break;
        case TOKEN_QUESTION:
            sequence->AddNoiseItem();
            break;
        case TOKEN_IDENTIFIER:
            // A letter that names no live box is skipped without a word.
            sequence->AddCallItem(token.text);
            break;
        case TOKEN_BACKQUOTE:
            SkipToken(&cursor, log, LEX_BLOCKQUOTE);
            *closed = true;
            return cursor;
        default:
            *closed = false;
            return cursor;
        }
        SkipToken(&cursor, log, LEX_BLOCKQUOTE);
    }
}

// A box's first sequence opens with one pop per parameter, last parameter
// first, since a call pushes them first to last.
void AddParameterPops(CBox* box, CSequence* sequence)
{
    for (auto letter = box->parameters.rbegin(); letter != box->parameters.rend(); ++letter)
        sequence->AddPopItem(sequence->ResolveVariable(*letter).slot);
}

const char* CloseSequence(CEngine* engine, const char* cursor, COMPILE_LOG* log,
                          CSequence* sequence, CALL_STATE* call)
{
    SkipToken(&cursor, log, LEX_STATEMENT);
    EmitPendingRecall(engine, sequence, call);
    sequence->AddEndItem();
    return cursor;
}

const char* UnexpectedToken(COMPILE_LOG* log)
{
    log->Print("Unexpected token\n");
    return nullptr;
}
} // namespace

const char* ParseSequence(CEngine* engine, const char* cursor, COMPILE_LOG* log, CBox* box)
{
    CSequence* sequence = box->AddSequence();
    if (PeekTokenIs(cursor, LEX_STATEMENT, TOKEN_CONDITION))
    {
        cursor = ParseSequenceConditions(engine, cursor, log, sequence);
        if (cursor == nullptr)
            return nullptr;
    }
    if (!PeekTokenIs(cursor, LEX_STATEMENT, TOKEN_OPEN_BRACE))
    {
        log->Print("Expected '{'\n");
        return nullptr;
    }
    SkipToken(&cursor, log, LEX_STATEMENT);
    if (box->sequences.size() == 1)
        AddParameterPops(box, sequence);

    CALL_STATE call;
    SCRIPT_TOKEN token;
    while (cursor != nullptr)
    {
        if (ReadToken(cursor, token, LEX_STATEMENT) == nullptr)
            return UnexpectedToken(log); // a '%' that names no variable
        switch (token.type)
        {
        case TOKEN_NUMBER:
        case TOKEN_NOTE:
            cursor = ParseSquashValue(engine, cursor, log, sequence, &call);
            continue;
        case TOKEN_COLON:
            cursor = ParseSquashShift(engine, cursor, log, &call);
            continue;
        case TOKEN_CLOSE_BRACE:
            return CloseSequence(engine, cursor, log, sequence, &call);
        case TOKEN_IDENTIFIER:
        case TOKEN_OPEN_BRACKET:
        case TOKEN_BACKQUOTE:
        case TOKEN_QUESTION:
        case TOKEN_OPEN_BRACE:
        case TOKEN_CONDITION:
        case TOKEN_LABEL:
        case TOKEN_COMMAND:
        case TOKEN_VARIABLE:
            EmitPendingRecall(engine, sequence, &call);
            break;
        default:
            return UnexpectedToken(log);
        }

        switch (token.type)
        {
        case TOKEN_IDENTIFIER:
        case TOKEN_OPEN_BRACKET:
            cursor = ParseBoxCall(engine, cursor, log, sequence, &call);
            break;
        case TOKEN_BACKQUOTE:
        {
            SkipToken(&cursor, log, LEX_BLOCKQUOTE);
            bool closed = false;
            cursor = ParseBlockquote(cursor, log, sequence, &closed);
            if (closed)
                break;
            // A closing brace ends the sequence with the blockquote still open;
            // any other character is out of place.
            if (PeekTokenIs(cursor, LEX_STATEMENT, TOKEN_CLOSE_BRACE))
                return CloseSequence(engine, cursor, log, sequence, &call);
            return UnexpectedToken(log);
        }
        case TOKEN_QUESTION:
            SkipToken(&cursor, log, LEX_STATEMENT);
            sequence->AddNoiseItem();
            break;
        case TOKEN_OPEN_BRACE:
        case TOKEN_CONDITION:
            cursor = ParseBoxDefinition(engine, cursor, log, sequence);
            break;
        case TOKEN_LABEL:
            cursor = ParseLabel(engine, cursor, log, sequence);
            break;
        default: // TOKEN_COMMAND, TOKEN_VARIABLE
            cursor = ParseCommand(engine, cursor, log, sequence);
            break;
        }
    }
    return nullptr;
}

const char* ParseSequenceConditions(CEngine* engine, const char* cursor, COMPILE_LOG* log,
                                    CSequence* sequence)
{
    SCRIPT_TOKEN keyword;
    for (;;)
    {
        ReadToken(cursor, keyword, LEX_STATEMENT);
        if (keyword.type != TOKEN_CONDITION)
            return cursor;
        SkipToken(&cursor, log, LEX_STATEMENT);

        SCRIPT_VALUE value;
        bool last = false;
        cursor = ParseParameter(engine, sequence, cursor, log, value, last);
        if (cursor == nullptr)
            return nullptr;
        const bool isDuration = keyword.text == "dur";
        if (!last)
        {
            if (isDuration)
                log->Print("dur expects only a single parameter\n");
            else
                log->Print("'%s' expects only a single parameter\n", keyword.text.c_str());
            return nullptr;
        }
        value.FoldUnit(engine);
        if (isDuration)
        {
            sequence->duration = std::move(value);
        }
        else
        {
            sequence->condition = std::move(value);
            sequence->isWhile = keyword.text == "while";
        }
    }
}

const char* ParseLabel(CEngine* /*engine*/, const char* cursor, COMPILE_LOG* log,
                       CSequence* sequence)
{
    SCRIPT_TOKEN label;
    ReadToken(cursor, label, LEX_STATEMENT);
    SkipToken(&cursor, log, LEX_STATEMENT);
    if (label.text == "loop")
    {
        sequence->hasLoop = true;
        sequence->MarkLoop();
    }
    else if (label.text == "release")
    {
        sequence->MarkRelease();
    }
    return cursor;
}
