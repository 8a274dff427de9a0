#pragma once

#include <string_view>

struct PARSE_CONTEXT;

// One global command: its word and the parser that reads and executes it.
struct GLOBAL_COMMAND
{
    std::string_view word;
    bool (*parse)(PARSE_CONTEXT& context);
};

// The row of a global command word; null for any other word.
const GLOBAL_COMMAND* FindGlobalCommand(std::string_view word);

// Parses and executes the global command at the cursor, with variables
// resolved in the context's owner (the engine at the top level). False when
// the compilation must stop.
bool ParseGlobalCommand(PARSE_CONTEXT& context);
