/*
 * Paints the title strip with the editor's documentLabel centred in it and drags the top-level
 * window. mouseDown records where the window and the pointer started, and each mouseDrag moves the
 * window by the pointer's offset from that start until mouseUp.
 */
#include "WindowDragger.h"

#include "PluginEditor.h"

namespace
{
const juce::Colour kStripColour(0x40202020);
const juce::Colour kEdgeColour(0x20FFFFFF);
constexpr int kStripWidth = 1280; // the editor's width; the component is wider
constexpr int kStripHeight = 30;
} // namespace

CWindowDragger::CWindowDragger(QuillmoorAudioProcessorEditor& owner) : editor(&owner) {}

CWindowDragger::~CWindowDragger() = default;

void CWindowDragger::mouseEnter(const juce::MouseEvent&) {}

void CWindowDragger::mouseExit(const juce::MouseEvent&) {}

void CWindowDragger::mouseDown(const juce::MouseEvent& event)
{
    // Screen coordinates, because the strip moves with the window during the drag.
    windowStart = getTopLevelComponent()->getPosition();
    mouseStart = event.getScreenPosition();
    dragging = true;
}

void CWindowDragger::mouseDrag(const juce::MouseEvent& event)
{
    if (!dragging)
        return;
    auto* top = getTopLevelComponent();
    const auto mouse = event.getScreenPosition();
    // A window at (100, 50) pressed at (300, 60), with the pointer now at (320, 65), moves to
    // (120, 55).
    top->setBounds(windowStart.x + mouse.x - mouseStart.x, windowStart.y + mouse.y - mouseStart.y,
                   top->getWidth(), top->getHeight());
}

void CWindowDragger::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
}

void CWindowDragger::paint(juce::Graphics& g)
{
    g.setColour(kStripColour);
    g.fillRect(0, 0, kStripWidth, kStripHeight);
    g.setColour(kEdgeColour);
    g.fillRect(0, 0, kStripWidth, 1);
    g.fillRect(0, kStripHeight - 1, kStripWidth, 1);
    g.setColour(juce::Colours::white);
    g.drawText(editor->documentLabel, 0, 0, kStripWidth, kStripHeight, juce::Justification::centred,
               true);
}
