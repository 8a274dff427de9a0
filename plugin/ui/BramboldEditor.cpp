#include "BramboldEditor.h"

#include "BramboldCodeTokenizer.h"

namespace
{
constexpr float kMinFontHeight = 8.0f;
constexpr float kMaxFontHeight = 32.0f;
constexpr float kFontHeightPerWheelStep = 8.0f;

juce::CodeTokeniser& SharedTokenizer()
{
    static CBramboldCodeTokenizer tokenizer;
    return tokenizer;
}

// The blanks and control characters that open a line, up to its first
// printable character or line break.
juce::String LeadingBlanks(const juce::String& line)
{
    int length = 0;
    while (length < line.length())
    {
        const juce::juce_wchar c = line[length];
        if (c < 1 || c > 32 || c == '\r' || c == '\n')
            break;
        ++length;
    }
    return line.substring(0, length);
}
} // namespace

CBramboldEditor::CBramboldEditor(juce::CodeDocument& script)
    : juce::CodeEditorComponent(script, &SharedTokenizer())
{
}

void CBramboldEditor::mouseWheelMove(const juce::MouseEvent& event,
                                     const juce::MouseWheelDetails& wheel)
{
    if (!juce::ModifierKeys::getCurrentModifiers().isCtrlDown())
    {
        juce::CodeEditorComponent::mouseWheelMove(event, wheel);
        return;
    }
    const float height =
        juce::jlimit(kMinFontHeight, kMaxFontHeight,
                     getFont().getHeight() + kFontHeightPerWheelStep * wheel.deltaY);
    setFont(getFont().withHeight(height));
}

void CBramboldEditor::handleReturnKey()
{
    // A bare line feed, not the document's CR LF.
    insertTextAtCaret("\n");
    const int line = getCaretPos().getLineNumber();
    insertTextAtCaret(line > 0 ? LeadingBlanks(getDocument().getLine(line - 1)) : juce::String());
}

void CBramboldEditor::handleTabKey()
{
    if (isHighlightActive())
    {
        if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
            unindentSelection();
        else
            indentSelection();
        return;
    }
    insertTextAtCaret("\t");
}

bool CBramboldEditor::keyPressed(const juce::KeyPress& key)
{
    // X11 delivers Shift+Tab without a tab character, which JUCE's editor
    // needs to take it for Tab; the focus would move on instead.
    if (!isReadOnly() &&
        key == juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0))
    {
        handleTabKey();
        return true;
    }
    return juce::CodeEditorComponent::keyPressed(key);
}
