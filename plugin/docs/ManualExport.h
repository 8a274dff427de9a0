#pragma once

#include "BuiltInDocuments.h"

#include <string>
#include <vector>

// The whole HTML manual for the given lessons, exactly as ExportManual writes it.
std::string BuildManual(const std::vector<BUILT_IN_DOCUMENT>& lessons);

// Writes the manual of builtInLessons to "brambold-manual.html" in the current
// directory. Tells nobody anything, whether it succeeds or fails.
void ExportManual();

// Second entry point; only calls ExportManual.
void ExportDocumentation();
