#pragma once

#include "compiler/CompileLog.h"

class CEngine;

// Parses and executes one global command at position; returns the position
// after it, or null when the compilation must stop.
const char* ParseGlobalCommand(CEngine* engine, const char* position, COMPILE_LOG* log);
