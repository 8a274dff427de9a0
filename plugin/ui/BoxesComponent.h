#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class QuillmoorAudioProcessorEditor;

// The column of the editor that lists the compiled script's boxes: per box a
// play button in its colour, its name, and "MIDI" or one field per parameter;
// below them a "Stop sound" button. It does not paint.
class CBoxesComponent : public juce::Component, public juce::Button::Listener
{
public:
    explicit CBoxesComponent(QuillmoorAudioProcessorEditor* owner);
    ~CBoxesComponent() override;

    // Replaces every row with those of the box list text (JSON).
    void Rebuild(const juce::String& boxListText);
    void Clear();
    void buttonClicked(juce::Button* button) override;

    QuillmoorAudioProcessorEditor* editor;
    // Per listed box, its parameters' labels and fields, left to right. The
    // components are children of the panel, which owns them.
    std::map<std::string, std::vector<std::pair<juce::Label*, juce::TextEditor*>>> parameterEditors;
    juce::TextButton* stopButton = nullptr; // owned as a child; null when none

private:
    void DeleteAllRows();
    // Adds a child the panel owns and shows it.
    template <class COMPONENT> COMPONENT* AddOwnedChild(COMPONENT* child);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CBoxesComponent)
};
