#pragma once

struct PARSE_CONTEXT;

// Parses and executes the global command at the cursor, with variables
// resolved in the context's owner (the engine at the top level). False when
// the compilation must stop.
bool ParseGlobalCommand(PARSE_CONTEXT& context);
