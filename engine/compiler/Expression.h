#pragma once

#include "model/ExpressionNode.h"

class CEngine;
class CNumericVariablesOwner;
struct COMPILE_LOG;

// Parses an expression into `root` (a fresh node, filled in place) with
// variables resolved in `owner`. Returns the position after the expression,
// or null after printing a message into the log; the caller then discards
// `root` with everything beneath it.
const char* ParseExpression(CEngine* engine, CNumericVariablesOwner* owner, const char* position,
                            COMPILE_LOG* log, EXPRESSION_NODE* root);
