#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// Token kinds of the script colouring; each is the index of its entry in the
// default colour scheme.
enum SYNTAX_STYLE
{
    STYLE_ERROR = 0,
    STYLE_NORMAL,
    STYLE_COMMENT,
    STYLE_VARIABLE,
    STYLE_GLOBAL,
    STYLE_SEQUENCE,
    STYLE_LABEL,
    STYLE_CONDITION,
    STYLE_MATH_FUNCTION,
    STYLE_OUTPUT,
    STYLE_IDENTIFIER
};

// Splits script text into coloured tokens with the engine's own keyword sets.
// It keeps no state between calls, so one instance serves every code editor.
class CBramboldCodeTokenizer : public juce::CodeTokeniser
{
public:
    int readNextToken(juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};
