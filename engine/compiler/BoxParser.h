#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/CompileLog.h"
#include "compiler/ParseContext.h"
#include "model/ScriptValue.h"

class CSequence;

// What a box header says: a definition, a box call or the start text of a voice.
struct BOX_HEADER
{
    std::string name;
    std::vector<std::string> parameters; // one text per ':' parameter
    bool shownInPanel = false;
    int32_t maxInstances = -1;
    bool killOverLimit = false;
    std::string groupName;
};

// The lexical half of one parameter-list element.
struct PARAMETER_SCAN
{
    std::string tokenText;
    int tokenType = 0; // TOKEN_NUMBER, TOKEN_STRING, TOKEN_IDENTIFIER, TOKEN_VARIABLE or TOKEN_NOTE
    int prefixType = 0; // token type of the unit prefix, 0 for none
    bool last = false;  // the element closed the list with ')'
    std::string text;   // prefix and token text, filled only when asked for
};

// Each is false after printing a message into the log.
// The header's properties resolve no variables, whatever the context's owner.
bool ParseBoxHeader(PARSE_CONTEXT& context, BOX_HEADER& header);
bool ScanParameter(PARSE_CONTEXT& context, PARAMETER_SCAN& scan, bool wantText);
// A variable resolves in the context's owner (null: left unresolved). The
// parameter's text is stored in *text when text is not null.
bool ParseParameter(PARSE_CONTEXT& context, SCRIPT_VALUE& value, bool& last,
                    std::string* text = nullptr);
// Without a parent sequence: a named box at the top level. With one: an
// anonymous box nested in that sequence, entered at its '{' or condition.
bool ParseBoxDefinition(PARSE_CONTEXT& context, CSequence* parentSequence);
