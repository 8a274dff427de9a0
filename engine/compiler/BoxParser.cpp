#include "compiler/BoxParser.h"

#include <cstdint>

#include "model/Box.h"
#include "Engine.h"
#include "compiler/Lexer.h"
#include "SafeConvert.h"
#include "model/Sequence.h"
#include "model/Variables.h"

namespace
{

// The token at position in LEX_STATEMENT; a bad variable reads as TOKEN_INVALID
// so that every caller rejects it with its own message.
int PeekType(const char* position, SCRIPT_TOKEN& token)
{
    if (ReadToken(position, token, LEX_STATEMENT) == nullptr)
        token.type = TOKEN_INVALID;
    return token.type;
}

int PeekType(const char* position)
{
    SCRIPT_TOKEN token;
    return PeekType(position, token);
}

int32_t ClampToInt32(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

const char* ParseMaxinst(CEngine* engine, const char* position, COMPILE_LOG* log,
                         BOX_HEADER& header)
{
    SCRIPT_VALUE limit;
    bool last = false;
    position = ParseParameter(engine, nullptr, position, log, limit, last);
    if (position == nullptr)
    {
        log->Print("Error parsing maxinst parameter");
        return nullptr;
    }
    header.maxInstances = ClampToInt32(limit.ToInteger());
    if (last)
        return position;

    SCRIPT_VALUE kill;
    position = ParseParameter(engine, nullptr, position, log, kill, last);
    if (position == nullptr)
    {
        log->Print("Error parsing the second maxinst parameter");
        return nullptr;
    }
    // A later maxinst can set the kill mark but never clears it.
    if (kill.ToInteger() > 0)
        header.killOverLimit = true;
    return position;
}

const char* ParseGroup(CEngine* engine, const char* position, COMPILE_LOG* log, BOX_HEADER& header)
{
    SCRIPT_VALUE group;
    bool last = false;
    position = ParseParameter(engine, nullptr, position, log, group, last);
    if (position == nullptr)
    {
        log->Print("Error parsing group parameter");
        return nullptr;
    }
    if (!last)
    {
        log->Print("group takes only a single parameter");
        return nullptr;
    }
    const char* name = group.GetText();
    header.groupName = name != nullptr ? name : "_error";
    return position;
}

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

bool IsVariableText(const std::string& text)
{
    return text.size() == 2 && text[0] == '%';
}

const char* ParseNamedBox(CEngine* engine, const char* position, COMPILE_LOG* log)
{
    BOX_HEADER header;
    position = ParseBoxHeader(engine, position, log, header);
    if (position == nullptr)
        return nullptr;
    for (const std::string& parameter : header.parameters)
    {
        if (!IsVariableText(parameter))
        {
            log->Print("ERROR: box parameter '%s' is not a variable\n", parameter.c_str());
            return nullptr;
        }
    }

    const bool replacing = engine->FindBox(header.name) != nullptr;
    CBox* box = engine->CreateBox(header.name, replacing, header.shownInPanel, nullptr);
    if (!header.groupName.empty())
        box->JoinGroup(header.groupName);
    box->SetMaxInstances(header.maxInstances, header.killOverLimit);
    for (const std::string& parameter : header.parameters)
        box->AddParameter(parameter[1]);

    if (PeekType(position) != TOKEN_EQUALS)
    {
        log->Print("Expected '='\n");
        return nullptr;
    }
    SkipToken(&position, log, LEX_STATEMENT);

    // Only the first sequence may open with a condition.
    for (bool first = true;; first = false)
    {
        const int type = PeekType(position);
        if (type != TOKEN_OPEN_BRACE && !(first && type == TOKEN_CONDITION))
            return position;
        position = ParseSequence(engine, position, log, box);
        if (position == nullptr)
        {
            // A failed redefinition that is still waiting never goes live.
            const auto pending = engine->pendingBoxes.find(header.name);
            if (pending != engine->pendingBoxes.end() && pending->second == box)
                engine->ErasePendingBox(header.name);
            return nullptr;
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
    int count = 0;
    for (; sequence != nullptr && count <= kMaxBoxNesting; sequence = sequence->box->parentSequence)
        ++count;
    return count;
}

const char* ParseNestedBox(CEngine* engine, const char* position, COMPILE_LOG* log,
                           CSequence* parentSequence)
{
    if (CountEnclosingBoxes(parentSequence) > kMaxBoxNesting)
    {
        log->Print("Boxes nested too deeply.\n");
        return nullptr;
    }
    CBox* box = engine->CreateBox(std::string(), false, false, parentSequence);
    parentSequence->AddNestedBoxItem(box);
    const int type = PeekType(position);
    if (type != TOKEN_OPEN_BRACE && type != TOKEN_CONDITION)
        return position;
    return ParseSequence(engine, position, log, box);
}

} // namespace

const char* ParseBoxHeader(CEngine* engine, const char* position, COMPILE_LOG* log,
                           BOX_HEADER& header)
{
    header = BOX_HEADER();
    const bool bracketed = PeekType(position) == TOKEN_OPEN_BRACKET;
    if (bracketed)
        SkipToken(&position, log, LEX_STATEMENT);

    SCRIPT_TOKEN token;
    if (PeekType(position, token) != TOKEN_IDENTIFIER)
    {
        log->Print("A box name expected after '['\n");
        return nullptr;
    }
    header.name = token.text;
    SkipToken(&position, log, LEX_STATEMENT);

    if (PeekType(position) == TOKEN_STAR)
    {
        header.shownInPanel = true;
        SkipToken(&position, log, LEX_STATEMENT);
    }

    while (PeekType(position) == TOKEN_COLON)
    {
        SkipToken(&position, log, LEX_STATEMENT);
        switch (PeekType(position, token))
        {
        case TOKEN_IDENTIFIER:
        case TOKEN_NUMBER:
        case TOKEN_VARIABLE:
            header.parameters.push_back(token.text);
            break;
        case TOKEN_NOTE:
            header.parameters.push_back("#" + token.text);
            break;
        default:
            log->Print("Expected an identifier or a numeric constant after ':'\n");
            return nullptr;
        }
        SkipToken(&position, log, LEX_STATEMENT);
    }

    while (PeekType(position, token) == TOKEN_BOX_PROPERTY)
    {
        const bool isMaxinst = token.text == "maxinst";
        SkipToken(&position, log, LEX_STATEMENT);
        position = isMaxinst ? ParseMaxinst(engine, position, log, header)
                             : ParseGroup(engine, position, log, header);
        if (position == nullptr)
            return nullptr;
    }

    if (bracketed)
    {
        if (PeekType(position) != TOKEN_CLOSE_BRACKET)
        {
            log->Print("Expected ']'\n");
            return nullptr;
        }
        SkipToken(&position, log, LEX_STATEMENT);
    }
    return position;
}

const char* ScanParameter(const char* position, COMPILE_LOG* log, PARAMETER_SCAN& scan,
                          bool wantText)
{
    scan = PARAMETER_SCAN();
    const int opener = PeekType(position);
    if (opener != TOKEN_OPEN_PAREN && opener != TOKEN_COMMA)
    {
        log->Print("Expected '('\n");
        return nullptr;
    }
    SkipToken(&position, log, LEX_STATEMENT);

    SCRIPT_TOKEN token;
    if (ReadToken(position, token, LEX_EXPRESSION) != nullptr)
    {
        switch (token.type)
        {
        case TOKEN_TILDE:
        case TOKEN_EXCLAMATION:
        case TOKEN_AT:
        case TOKEN_HASH:
        case TOKEN_MINUS:
            scan.prefixType = token.type;
            if (wantText)
                scan.text = token.text;
            SkipToken(&position, log, LEX_EXPRESSION);
            break;
        default:
            break;
        }
    }

    switch (PeekType(position, token))
    {
    case TOKEN_NUMBER:
    case TOKEN_STRING:
    case TOKEN_IDENTIFIER:
    case TOKEN_VARIABLE:
    case TOKEN_NOTE:
        break;
    default:
        log->Print("(E1) Expected a numeric constant\n");
        return nullptr;
    }
    scan.tokenType = token.type;
    scan.tokenText = token.text;
    if (wantText)
        scan.text += token.text;
    SkipToken(&position, log, LEX_STATEMENT);

    switch (PeekType(position))
    {
    case TOKEN_CLOSE_PAREN:
        scan.last = true;
        SkipToken(&position, log, LEX_STATEMENT);
        return position;
    case TOKEN_COMMA:
        scan.last = false;
        return position;
    default:
        log->Print("Expected ')' or ','\n");
        return nullptr;
    }
}

const char* ParseParameter(CEngine* engine, CNumericVariablesOwner* owner, const char* position,
                           COMPILE_LOG* log, SCRIPT_VALUE& value, bool& last, std::string* text)
{
    PARAMETER_SCAN scan;
    position = ScanParameter(position, log, scan, text != nullptr);
    if (position == nullptr)
        return nullptr;
    last = scan.last;
    if (text != nullptr)
        *text = scan.text;

    value = SCRIPT_VALUE();
    const int unit = scan.tokenType == TOKEN_NOTE ? UNIT_NOTE : UnitOfPrefix(scan.prefixType);
    switch (scan.tokenType)
    {
    case TOKEN_VARIABLE:
        // Without an owner the variable stays unresolved and reads as 0.
        value.SetVariable(
            owner != nullptr ? owner->ResolveVariable(scan.tokenText[1]).slot : kNoSlot, unit);
        break;
    case TOKEN_STRING:
    case TOKEN_IDENTIFIER:
        value.SetString(scan.tokenText.c_str());
        break;
    default:
        value.SetFloat(static_cast<float>(ParseNumberC(scan.tokenText.c_str())), unit);
        value.FoldUnit(engine);
        break;
    }
    return position;
}

const char* ParseBoxDefinition(CEngine* engine, const char* position, COMPILE_LOG* log,
                               CSequence* parentSequence)
{
    if (parentSequence != nullptr)
        return ParseNestedBox(engine, position, log, parentSequence);
    return ParseNamedBox(engine, position, log);
}

CBox* CEngine::CreateBox(const std::string& name, bool replacing, bool shownInPanel,
                         CSequence* parentSequence)
{
    CBox* box = new CBox(this, name, shownInPanel, parentSequence);
    if (name.empty())
    {
        anonymousBoxes.emplace(box->serial, box);
    }
    else if (replacing)
    {
        CBox*& pending = pendingBoxes[name];
        CBox* displaced = pending;
        pending = box;
        delete displaced;
        CBox* live = FindBox(name);
        if (live != nullptr && live->instances.empty())
        {
            // Its callers are relinked, and it is deleted, when the compile
            // ends: a box redefined many times relinks each call once.
            replacedBoxes.push_back(live);
            PromotePendingBox(live);
            anyBoxShownInPanel = shownLiveBoxes > 0; // as deleting it would
        }
    }
    else
    {
        SetLiveBox(name, box);
    }
    if (shownInPanel)
        anyBoxShownInPanel = true;
    return box;
}

void CEngine::ErasePendingBox(const std::string& name)
{
    const auto found = pendingBoxes.find(name);
    if (found == pendingBoxes.end())
        return;
    CBox* box = found->second;
    pendingBoxes.erase(found);
    delete box;
}
