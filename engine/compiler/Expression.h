#pragma once

#include "model/ExpressionNode.h"

struct PARSE_CONTEXT;

// Parses an expression at the cursor into `root` (a fresh node, filled in
// place) with variables resolved in the context's owner. False after printing
// a message; the caller then discards `root` with everything beneath it.
bool ParseExpression(PARSE_CONTEXT& context, EXPRESSION_NODE& root);
