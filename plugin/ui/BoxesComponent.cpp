/*
 * Builds the box panel from the compiled box list JSON. Rebuild tears down every child, lays out
 * one row per box from top to bottom, adds the stop button, and reports the capped width to the
 * editor. Each hue button carries its box name as its text, and buttonClicked uses that text to
 * find the row's fields and queue a trigger. The panel allocates its children with new and frees
 * them in DeleteAllRows.
 */
#include "BoxesComponent.h"

#include "HueBox.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

namespace
{
constexpr int kFirstRowY = 4;
constexpr int kRowHeight = 32;
constexpr int kNameX = 40;
constexpr int kNameWidth = 96;
constexpr int kRowStartX = 136; // right of the name: "MIDI" or the first parameter
constexpr int kMidiWidth = 48;
constexpr int kLetterWidth = 24;
constexpr int kFieldWidth = 32;
constexpr int kParameterStep = 64; // letter, field and a gap
// Cap on the width reported to the editor; the component's own width is not capped.
constexpr int kMaxPanelWidth = 320;
// Every play click uses this fixed note and velocity, whatever the fields hold.
constexpr int kTriggerNote = 60;
constexpr double kTriggerVelocity = 0.5;

// Clears the red default the constructor sets for labels.
void MakeTransparent(juce::Label& label)
{
    label.setColour(juce::Label::backgroundColourId, juce::Colour(0x00000000u));
}
} // namespace

CBoxesComponent::CBoxesComponent(QuillmoorAudioProcessorEditor* owner) : editor(owner)
{
    // Without a parent this is JUCE's default look and feel, so every label
    // drawn by it without a background of its own turns red; the panel's own
    // labels set a transparent one.
    getLookAndFeel().setColour(juce::Label::backgroundColourId, juce::Colour(0xFFFF3C3Cu));
}

CBoxesComponent::~CBoxesComponent()
{
    DeleteAllRows();
}

template <class COMPONENT> COMPONENT* CBoxesComponent::AddOwnedChild(COMPONENT* child)
{
    addAndMakeVisible(child);
    return child;
}

// The pointer map and stopButton are reset first so nothing points at freed components. Children
// are removed from the last index down so the remaining indices stay valid.
void CBoxesComponent::DeleteAllRows()
{
    parameterEditors.clear();
    stopButton = nullptr;
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        juce::Component* child = getChildComponent(i);
        removeChildComponent(i);
        delete child;
    }
}

void CBoxesComponent::Rebuild(const juce::String& boxListText)
{
    // A text that is not a JSON array leaves no rows, only the stop button.
    const juce::var boxList = juce::JSON::parse(boxListText);
    DeleteAllRows();

    QuillmoorAudioProcessor& processor = editor->audioProcessor;
    int y = kFirstRowY;
    int widest = 0;
    if (const juce::Array<juce::var>* boxes = boxList.getArray())
    {
        for (const juce::var& box : *boxes)
        {
            const juce::String name = box.getProperty("Name", {}).toString();

            auto* hueBox = AddOwnedChild(new CHueBox(processor.GetBoxHue(name)));
            hueBox->setBounds(8, y + 4, 24, 24);
            hueBox->setButtonText(name);
            hueBox->addListener(this);

            auto* nameLabel = AddOwnedChild(new juce::Label({}, name));
            nameLabel->setBounds(kNameX, y, kNameWidth, kRowHeight);
            MakeTransparent(*nameLabel);

            int x = kRowStartX;
            // Keyed by name, so two boxes with the same name share one entry, and the later row's
            // fields replace the earlier one's.
            auto& fields = parameterEditors[name.toStdString()];
            fields.clear();
            // A bound box gets the "MIDI" column and no fields, so triggering it sends no values.
            if (processor.IsBoxBound(name))
            {
                auto* midiLabel = AddOwnedChild(new juce::Label({}, "MIDI"));
                midiLabel->setBounds(x, y, kMidiWidth, kRowHeight);
                MakeTransparent(*midiLabel);
                x += kMidiWidth;
            }
            else if (const juce::Array<juce::var>* parameters =
                         box.getProperty("Parameters", {}).getArray())
            {
                for (const juce::var& parameter : *parameters)
                {
                    // A parameter that is not a string gets no column.
                    if (!parameter.isString())
                        continue;
                    auto* letter = AddOwnedChild(new juce::Label({}, parameter.toString()));
                    letter->setBounds(x, y, kLetterWidth, kRowHeight);
                    letter->setJustificationType(juce::Justification::centred);
                    MakeTransparent(*letter);

                    auto* field = AddOwnedChild(new juce::TextEditor());
                    field->setText("0", false);
                    field->setBounds(x + kLetterWidth, y + 4, kFieldWidth, 24);
                    field->setJustification(juce::Justification::centred);
                    field->setColour(juce::TextEditor::outlineColourId, juce::Colour(0xFF808080u));
                    field->setBorder(juce::BorderSize<int>(1));

                    fields.emplace_back(letter, field);
                    x += kParameterStep;
                }
            }
            y += kRowHeight;
            // The width is the x reached after a row's last column: 136 for no parameters, 184 for
            // a bound box, 264 for two parameters.
            widest = juce::jmax(widest, x);
        }
    }

    stopButton = AddOwnedChild(new juce::TextButton("Stop sound"));
    stopButton->setBounds(8, y + 10, 120, 24);
    stopButton->addListener(this);

    // The height covers the rows plus the stop button and a margin: with two rows, y = 68 and the
    // height is 106.
    setSize(widest, y + 38);
    editor->SetBoxesPanelWidth(juce::jmin(widest, kMaxPanelWidth));
}

// Leaves no stop button, so buttonClicked can then only see hue buttons.
void CBoxesComponent::Clear()
{
    DeleteAllRows();
    setSize(0, 0);
    editor->SetBoxesPanelWidth(0);
}

void CBoxesComponent::buttonClicked(juce::Button* button)
{
    // The stop button is checked first because its text is not a box name.
    if (button == stopButton)
    {
        editor->audioProcessor.StopAllSounds();
        return;
    }
    // A name with no row in the map queues the trigger with no values.
    const juce::String name = button->getButtonText();
    std::vector<std::pair<juce::String, juce::String>> values;
    const auto row = parameterEditors.find(name.toStdString());
    if (row != parameterEditors.end())
    {
        for (const auto& [label, field] : row->second)
            values.emplace_back(label->getText(), field->getText());
    }
    editor->QueueBoxTrigger(name, values, kTriggerNote, kTriggerVelocity);
}
