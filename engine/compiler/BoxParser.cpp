/*
 * Parses box definitions: either a named box with an optional bracketed header, '=' and its
 * sequences, or an anonymous box nested in a sequence. ParseBoxHeader reads the header into
 * BOX_HEADER with no variable owner in scope. ParseNamedBox first checks that every parameter is a
 * variable, then pays the box and look-up quotas. It then creates or replaces the box through the
 * engine and applies group, limit and parameters before handing each sequence to ParseSequence.
 * ScanParameter reads one parameter led by '(' or ',' with an optional unit prefix. ParseParameter
 * turns that parameter into a SCRIPT_VALUE.
 */
#include "compiler/BoxParser.h"

#include <cstdint>

#include "model/Box.h"
#include "Engine.h"
#include "compiler/Lexer.h"
#include "compiler/SequenceParser.h"
#include "SafeConvert.h"
#include "model/Sequence.h"
#include "model/Variables.h"

namespace
{

int32_t ClampToInt32(int64_t value)
{
    // ToInteger yields an int64, so a limit beyond the int32 range saturates rather than wraps.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool ParseMaxinst(PARSE_CONTEXT& context, BOX_HEADER& header)
{
    SCRIPT_VALUE limit;
    bool last = false;
    if (!ParseParameter(context, limit, last))
    {
        context.log->Print("Error parsing maxinst parameter");
        return false;
    }
    header.maxInstances = ClampToInt32(limit.ToInteger());
    if (last)
        return true;

    // A second parameter is read only when the first ended with a comma; a positive value there
    // sets the kill mark.
    SCRIPT_VALUE kill;
    if (!ParseParameter(context, kill, last))
    {
        context.log->Print("Error parsing the second maxinst parameter");
        return false;
    }
    // A later maxinst can set the kill mark but never clears it.
    if (kill.ToInteger() > 0)
        header.killOverLimit = true;
    return true;
}

bool ParseGroup(PARSE_CONTEXT& context, BOX_HEADER& header)
{
    SCRIPT_VALUE group;
    bool last = false;
    if (!ParseParameter(context, group, last))
    {
        context.log->Print("Error parsing group parameter");
        return false;
    }
    // For example, two parameters to group fail here.
    if (!last)
        return context.Fail("group takes only a single parameter");
    const char* name = group.GetText();
    if (name != nullptr && !context.CheckName(name))
        return false;
    // Where the value has no text, the box's group is named "_error".
    header.groupName = name != nullptr ? name : "_error";
    return true;
}

// Maps a prefix token to its unit: '-' negates, '~' seconds, '!' beats, '@' hertz, '#' note, and
// no prefix gives no unit.
int UnitOfPrefix(int prefixType)
{
    switch (prefixType)
    {
    case TOKEN_MINUS:
        return UNIT_NEGATE;
    case TOKEN_TILDE:
        return UNIT_SECONDS;
    case TOKEN_EXCLAMATION:
        return UNIT_BEATS;
    case TOKEN_AT:
        return UNIT_HERTZ;
    case TOKEN_HASH:
        return UNIT_NOTE;
    default:
        return UNIT_NONE;
    }
}

bool TakeBox(PARSE_CONTEXT& context)
{
    return context.Take(context.boxesLeft, 1, kMaxBoxesPerScript, "boxes");
}

bool IsVariableText(const std::string& text)
{
    // This accepts exactly two characters, the first '%', which is the form of a variable's text.
    return text.size() == 2 && text[0] == '%';
}

bool ParseNamedBox(PARSE_CONTEXT& context)
{
    BOX_HEADER header;
    if (!ParseBoxHeader(context, header))
        return false;
    // Every parameter is checked before any quota is taken or box created, so a bad parameter
    // leaves the engine unchanged.
    for (const std::string& parameter : header.parameters)
    {
        if (!IsVariableText(parameter))
        {
            context.log->Print("ERROR: box parameter '%s' is not a variable\n", parameter.c_str());
            return context.Stop();
        }
    }

    // A box costs one look-up for its name and one more if it joins a group.
    const int64_t names = header.groupName.empty() ? 1 : 2;
    if (!TakeBox(context) || !context.TakeLookUps(names))
        return false;
    CEngine* engine = context.engine;
    // An existing name makes CreateBox replace that box rather than add a new one.
    const bool replacing = engine->FindBox(header.name) != nullptr;
    CBox* box = engine->CreateBox(header.name, replacing, header.shownInPanel, nullptr);
    if (!header.groupName.empty())
        box->JoinGroup(header.groupName);
    box->SetMaxInstances(header.maxInstances, header.killOverLimit);
    for (const std::string& parameter : header.parameters)
    {
        // Declared, and paid for, here: AddParameter then finds the letter.
        VARIABLE_BINDING binding;
        if (!context.ResolveVariable(box, parameter[1], binding))
            return false;
        box->AddParameter(parameter[1]);
    }

    if (!context.Expect(TOKEN_EQUALS, "Expected '='\n"))
        return false;

    // Only the first sequence may open with a condition.
    for (bool first = true;; first = false)
    {
        const int type = context.Peek();
        if (type != TOKEN_OPEN_BRACE && !(first && type == TOKEN_CONDITION))
            return true;
        if (!ParseSequence(context, box))
        {
            // A failed redefinition that is still waiting never goes live.
            const auto pending = engine->pendingBoxes.find(header.name);
            if (pending != engine->pendingBoxes.end() && pending->second == box)
                engine->ErasePendingBox(header.name);
            return false;
        }
    }
}

// Every level of anonymous boxes costs the compiler a few stack frames, and
// the compile runs on the host's audio thread, whose stack may be small. A
// level this deep can never sound (voices render 12 levels of boxes), and an
// expression 256 levels deep still fits on top of it.
constexpr int kMaxBoxNesting = 64;

// The boxes around a box opened in this sequence: the sequence's own box and
// those above it, counted up to one beyond the limit.
int CountEnclosingBoxes(const CSequence* sequence)
{
    // This counts the sequence's own box and then each box above it through parentSequence,
    // stopping at 65. A box with 64 boxes around it is accepted; one with 65 is refused.
    int count = 0;
    for (; sequence != nullptr && count <= kMaxBoxNesting; sequence = sequence->box->parentSequence)
        ++count;
    return count;
}

bool ParseNestedBox(PARSE_CONTEXT& context, CSequence* parentSequence)
{
    if (CountEnclosingBoxes(parentSequence) > kMaxBoxNesting)
        return context.Fail("Boxes nested too deeply.\n");
    if (!TakeBox(context))
        return false;
    // An anonymous box has an empty name, replaces nothing and is not shown. It is added to the
    // parent sequence before its body is parsed.
    CBox* box = context.engine->CreateBox(std::string(), false, false, parentSequence);
    parentSequence->AddNestedBoxItem(box);
    const int type = context.Peek();
    // A nested box not followed by a brace or condition stays empty and still succeeds.
    if (type != TOKEN_OPEN_BRACE && type != TOKEN_CONDITION)
        return true;
    return ParseSequence(context, box);
}

} // namespace

bool ParseBoxHeader(PARSE_CONTEXT& context, BOX_HEADER& header)
{
    // The header is reset first, so a reused header carries nothing over from an earlier parse.
    header = BOX_HEADER();
    // Box properties resolve no variables, even inside a sequence.
    CScopedOwner noOwner(context, nullptr);
    const bool bracketed = context.Peek() == TOKEN_OPEN_BRACKET;
    if (bracketed)
        context.Skip();

    SCRIPT_TOKEN token;
    if (context.Peek(token) != TOKEN_IDENTIFIER)
        return context.Fail("A box name expected after '['\n");
    header.name = token.text;
    context.Skip();
    if (!context.CheckName(header.name.c_str()))
        return false;

    if (context.Peek() == TOKEN_STAR)
    {
        header.shownInPanel = true;
        context.Skip();
    }

    while (context.Peek() == TOKEN_COLON)
    {
        // The limit is checked before the colon is skipped, so any colon past kMaxParameters
        // parameters stops the compile.
        if (header.parameters.size() == static_cast<size_t>(kMaxParameters))
        {
            context.log->Print("Too many parameters: more than %d.\n", kMaxParameters);
            return context.Stop();
        }
        context.Skip();
        switch (context.Peek(token))
        {
        case TOKEN_IDENTIFIER:
        case TOKEN_NUMBER:
        case TOKEN_VARIABLE:
            // The header also keeps identifiers, numbers and notes (notes as "#" plus their text).
            // ParseNamedBox then refuses any of these that is not in the two-character '%' form.
            header.parameters.push_back(token.text);
            break;
        case TOKEN_NOTE:
            header.parameters.push_back("#" + token.text);
            break;
        default:
            return context.Fail("Expected an identifier or a numeric constant after ':'\n");
        }
        context.Skip();
    }

    while (context.Peek(token) == TOKEN_BOX_PROPERTY)
    {
        // Any box property other than "maxinst" is parsed as a group.
        const bool isMaxinst = token.text == "maxinst";
        context.Skip();
        if (!(isMaxinst ? ParseMaxinst(context, header) : ParseGroup(context, header)))
            return false;
    }

    // A closing bracket is required only when the header opened with one.
    return !bracketed || context.Expect(TOKEN_CLOSE_BRACKET, "Expected ']'\n");
}

bool ScanParameter(PARSE_CONTEXT& context, PARAMETER_SCAN& scan, bool wantText)
{
    scan = PARAMETER_SCAN();
    const int opener = context.Peek();
    // The first parameter opens with '('. Each later one opens with the ',' that the previous scan
    // left unconsumed.
    if (opener != TOKEN_OPEN_PAREN && opener != TOKEN_COMMA)
        return context.Fail("Expected '('\n");
    context.Skip();

    SCRIPT_TOKEN token;
    switch (context.Peek(token, LEX_EXPRESSION))
    {
    case TOKEN_TILDE:
    case TOKEN_EXCLAMATION:
    case TOKEN_AT:
    case TOKEN_HASH:
    case TOKEN_MINUS:
        scan.prefixType = token.type;
        // With wantText, text collects the prefix and then the token's text, so a '~' before "2"
        // gives "~2".
        if (wantText)
            scan.text = token.text;
        context.Skip(LEX_EXPRESSION);
        break;
    default:
        break;
    }

    switch (context.Peek(token))
    {
    case TOKEN_NUMBER:
    case TOKEN_STRING:
    case TOKEN_IDENTIFIER:
    case TOKEN_VARIABLE:
    case TOKEN_NOTE:
        break;
    default:
        return context.Fail("(E1) Expected a numeric constant\n");
    }
    scan.tokenType = token.type;
    scan.tokenText = token.text;
    if (wantText)
        scan.text += token.text;
    context.Skip();

    switch (context.Peek())
    {
    // A ')' is consumed and the result of Skip returned; a ',' is left for the next parameter's
    // scan.
    case TOKEN_CLOSE_PAREN:
        scan.last = true;
        return context.Skip();
    case TOKEN_COMMA:
        scan.last = false;
        return true;
    default:
        return context.Fail("Expected ')' or ','\n");
    }
}

bool ParseParameter(PARSE_CONTEXT& context, SCRIPT_VALUE& value, bool& last, std::string* text)
{
    PARAMETER_SCAN scan;
    if (!ScanParameter(context, scan, text != nullptr))
        return false;
    last = scan.last;
    if (text != nullptr)
        *text = scan.text;

    value = SCRIPT_VALUE();
    // A note token always takes UNIT_NOTE, whatever its prefix; otherwise the prefix decides, so
    // "(~0.5)" is in seconds.
    const int unit = scan.tokenType == TOKEN_NOTE ? UNIT_NOTE : UnitOfPrefix(scan.prefixType);
    switch (scan.tokenType)
    {
    case TOKEN_VARIABLE:
    {
        // Without an owner the variable stays unresolved and reads as 0.
        VARIABLE_BINDING binding{OWNER_LOCAL, 0, kNoSlot, kNoSlot};
        // ParseBoxHeader clears the owner, so a variable in maxinst or group binds no slot.
        if (context.owner != nullptr &&
            !context.ResolveVariable(context.owner, scan.tokenText[1], binding))
            return false;
        value.SetVariable(binding.slot, unit);
        break;
    }
    case TOKEN_STRING:
    case TOKEN_IDENTIFIER:
        value.SetString(scan.tokenText.c_str());
        break;
    default:
        // The number is read in the "C" locale, narrowed to float, and FoldUnit is applied with
        // the engine.
        value.SetFloat(static_cast<float>(ParseNumberC(scan.tokenText.c_str())), unit);
        value.FoldUnit(context.engine);
        break;
    }
    return true;
}

bool ParseBoxDefinition(PARSE_CONTEXT& context, CSequence* parentSequence)
{
    // A parent sequence means an anonymous nested box; without one the box is named and has a
    // header.
    if (parentSequence != nullptr)
        return ParseNestedBox(context, parentSequence);
    return ParseNamedBox(context);
}
