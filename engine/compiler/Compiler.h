#pragma once

struct PARSE_CONTEXT;

// Compiles the script at the cursor: box definitions into the engine's boxes,
// global commands executed as they come. The log ends with the success
// message or with the message that stopped the compile.
void CompileText(PARSE_CONTEXT& context);
