#pragma once

#include <juce_core/juce_core.h>

// Script files: plain text, UTF-8 without a byte-order mark, each LF that does
// not follow a CR written as CR LF, read back whole with line ends unchanged.

// The pattern the file choosers offer.
extern const char* const kScriptFilePattern;

// The whole text of a script file; false, with `text` untouched, when the file
// is missing or cannot be read to its end.
bool ReadScriptFile(const juce::File& file, juce::String& text);

// Saves the text to the file. A symbolic link, or a chain of them, is
// followed and stays a link; what is saved is the file it ends at. That file,
// when it is a regular one or does not exist yet, is replaced: the bytes go
// to a temporary file in its folder, are synced to the disk and renamed over
// it, so a failure or a crash leaves the old text or the new one, and the
// file keeps its permissions. A device or a pipe is written into as a stream
// and never replaced. False when any step fails.
bool WriteScriptFile(const juce::File& file, const juce::String& text);
