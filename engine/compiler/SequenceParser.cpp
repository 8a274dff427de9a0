#include "compiler/SequenceParser.h"

#include "compiler/BoxParser.h"
#include "compiler/CommandParser.h"
#include "compiler/CompileLog.h"
#include "compiler/ParseContext.h"
#include "Engine.h"
#include "model/Box.h"
#include "model/Sequence.h"

namespace
{
// Charges the items a sequence gains to the compile's allowance, at each
// statement and each blockquote token.
class CItemMeter
{
public:
    explicit CItemMeter(const CSequence* metered) : sequence(metered) {}

    bool Charge(PARSE_CONTEXT& context)
    {
        const size_t count = sequence->items.size();
        const bool taken = context.Take(context.itemsLeft, static_cast<int64_t>(count - charged),
                                        kMaxItemsPerScript, "items");
        charged = count;
        return taken;
    }

private:
    const CSequence* sequence;
    size_t charged = 0;
};

// Reads the blockquote tokens from the cursor until its closing backquote or
// the first character a blockquote cannot hold; that character is left for
// the statement reader. True when the backquote closed it.
bool ParseBlockquote(PARSE_CONTEXT& context, CSequence* sequence, CItemMeter& meter)
{
    // The box of each letter, looked up in the engine once: no box is
    // defined inside a blockquote, and a long one may name no box at all.
    CBox* letterBoxes[256] = {};
    bool lookedUp[256] = {};
    SCRIPT_TOKEN token;
    while (meter.Charge(context))
    {
        switch (context.Peek(token, LEX_BLOCKQUOTE))
        {
        case TOKEN_LEVEL:
            sequence->AddLevelItem(BlockquoteLevel(token.text));
            break;
        case TOKEN_QUESTION:
            sequence->AddNoiseItem();
            break;
        case TOKEN_IDENTIFIER:
        {
            if (!context.TakeLookUps(1))
                return false;
            const auto letter = static_cast<unsigned char>(token.text[0]);
            if (!lookedUp[letter])
                letterBoxes[letter] = context.engine->FindBox(token.text);
            lookedUp[letter] = true;
            // A letter that names no live box is skipped without a word.
            if (letterBoxes[letter] != nullptr)
                sequence->AddCallItem(letterBoxes[letter]);
            break;
        }
        case TOKEN_BACKQUOTE:
            context.Skip(LEX_BLOCKQUOTE);
            return true;
        default:
            return false;
        }
        context.Skip(LEX_BLOCKQUOTE);
    }
    return false;
}

// A box's first sequence opens with one pop per parameter, last parameter
// first, since a call pushes them first to last.
bool AddParameterPops(PARSE_CONTEXT& context, CBox* box, CSequence* sequence)
{
    for (auto letter = box->parameters.rbegin(); letter != box->parameters.rend(); ++letter)
    {
        VARIABLE_BINDING binding;
        if (!context.ResolveVariable(sequence, *letter, binding))
            return false;
        sequence->AddPopItem(binding.slot);
    }
    return true;
}

bool CloseSequence(PARSE_CONTEXT& context, CSequence* sequence, CALL_STATE& call, CItemMeter& meter)
{
    context.Skip();
    EmitPendingRecall(context, sequence, call);
    if (!meter.Charge(context))
        return false;
    sequence->AddEndItem();
    return true;
}

const char* const kUnexpectedToken = "Unexpected token\n";
} // namespace

bool ParseSequence(PARSE_CONTEXT& context, CBox* box)
{
    if (!context.Take(context.sequencesLeft, 1, kMaxSequencesPerScript, "sequences"))
        return false;
    CSequence* sequence = box->AddSequence();
    CScopedOwner scope(context, sequence);
    if (context.PeekIs(TOKEN_CONDITION) && !ParseSequenceConditions(context, sequence))
        return false;
    if (!context.Expect(TOKEN_OPEN_BRACE, "Expected '{'\n"))
        return false;
    if (box->sequences.size() == 1 && !AddParameterPops(context, box, sequence))
        return false;

    CALL_STATE call;
    CItemMeter meter(sequence);
    SCRIPT_TOKEN token;
    while (meter.Charge(context))
    {
        // A '%' that names no variable peeks as TOKEN_INVALID: unexpected.
        switch (context.Peek(token))
        {
        case TOKEN_NUMBER:
        case TOKEN_NOTE:
            ParseSquashValue(context, sequence, call);
            continue;
        case TOKEN_COLON:
            ParseSquashShift(context, call);
            continue;
        case TOKEN_CLOSE_BRACE:
            return CloseSequence(context, sequence, call, meter);
        case TOKEN_IDENTIFIER:
        case TOKEN_OPEN_BRACKET:
        case TOKEN_BACKQUOTE:
        case TOKEN_QUESTION:
        case TOKEN_OPEN_BRACE:
        case TOKEN_CONDITION:
        case TOKEN_LABEL:
        case TOKEN_COMMAND:
        case TOKEN_VARIABLE:
            EmitPendingRecall(context, sequence, call);
            break;
        default:
            return context.Fail(kUnexpectedToken);
        }

        switch (token.type)
        {
        case TOKEN_IDENTIFIER:
        case TOKEN_OPEN_BRACKET:
            ParseBoxCall(context, sequence, call);
            break;
        case TOKEN_BACKQUOTE:
            context.Skip(LEX_BLOCKQUOTE);
            if (ParseBlockquote(context, sequence, meter))
                break;
            if (!context.Ok())
                return false;
            // A closing brace ends the sequence with the blockquote still open;
            // any other character is out of place.
            if (context.PeekIs(TOKEN_CLOSE_BRACE))
                return CloseSequence(context, sequence, call, meter);
            return context.Fail(kUnexpectedToken);
        case TOKEN_QUESTION:
            context.Skip();
            sequence->AddNoiseItem();
            break;
        case TOKEN_OPEN_BRACE:
        case TOKEN_CONDITION:
            ParseBoxDefinition(context, sequence);
            break;
        case TOKEN_LABEL:
            ParseLabel(context, sequence);
            break;
        default: // TOKEN_COMMAND, TOKEN_VARIABLE
            ParseCommand(context, sequence);
            break;
        }
    }
    return false;
}

bool ParseSequenceConditions(PARSE_CONTEXT& context, CSequence* sequence)
{
    SCRIPT_TOKEN keyword;
    while (context.Peek(keyword) == TOKEN_CONDITION)
    {
        context.Skip();
        SCRIPT_VALUE value;
        bool last = false;
        if (!ParseParameter(context, value, last))
            return false;
        const bool isDuration = keyword.text == "dur";
        if (!last)
        {
            if (isDuration)
                context.log->Print("dur expects only a single parameter\n");
            else
                context.log->Print("'%s' expects only a single parameter\n", keyword.text.c_str());
            return context.Stop();
        }
        value.FoldUnit(context.engine);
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
    return true;
}

bool ParseLabel(PARSE_CONTEXT& context, CSequence* sequence)
{
    SCRIPT_TOKEN label;
    context.Peek(label);
    context.Skip();
    if (label.text == "loop")
    {
        sequence->hasLoop = true;
        sequence->MarkLoop();
    }
    else if (label.text == "release")
    {
        sequence->MarkRelease();
    }
    return true;
}
