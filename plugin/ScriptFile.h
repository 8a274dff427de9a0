#pragma once

#include <juce_core/juce_core.h>

// Script files: plain text, UTF-8 without a byte-order mark, each LF that does
// not follow a CR written as CR LF, read back whole with line ends unchanged.

// The pattern the file choosers offer.
extern const char* const kScriptFilePattern;

// The whole text of a script file; false, with `text` untouched, when the file
// is missing or cannot be read to its end.
bool ReadScriptFile(const juce::File& file, juce::String& text);

// Replaces the file with the text. The bytes go to a temporary file in the
// same folder first, which is renamed over the old file only once all of them
// are on disk, so a failed save leaves the old file as it was.
bool WriteScriptFile(const juce::File& file, const juce::String& text);
