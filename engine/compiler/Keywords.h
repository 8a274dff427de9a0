#pragma once

#include <string_view>

// The script language's keyword sets. Plain predicates on a whole word
// (case-sensitive), usable without an engine: the code editor's colouring
// calls them on the message thread while the compiler runs on the audio
// thread.

// The words of the global command table, and defined beside it
// (GlobalCommands.cpp).
bool IsGlobalCommandKeyword(std::string_view word);
bool IsLabelKeyword(std::string_view word); // with its '@': "@loop"
bool IsCommandKeyword(std::string_view word);
bool IsOutputKeyword(std::string_view word);
bool IsConditionKeyword(std::string_view word);
bool IsBoxPropertyKeyword(std::string_view word);
bool IsMathFunctionKeyword(std::string_view word);

// The code editor's test of a whole word: C4, eb-1 and G#10 are note names;
// C, G#, H4 and C4x are not.
bool IsNoteName(std::string_view word);
