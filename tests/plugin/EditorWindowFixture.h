#pragma once

#include "BoxesComponent.h"
#include "PluginEditor.h"
#include "ProcessorTestSupport.h"

// An editor opened on a running test processor, as a host opens it, with its
// first paint still to come. Its timer never fires by itself (no test runs
// the message loop): tests call Tick.
class EditorWindowTest : public ProcessorTest
{
protected:
    QuillmoorAudioProcessorEditor& Editor() const
    {
        return dynamic_cast<QuillmoorAudioProcessorEditor&>(*hosted.Get());
    }
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Editor().timerCallback();
    }
    // Hands the editor a box list as a block does after a compile, then ticks.
    void PublishBoxList(const juce::String& boxList)
    {
        {
            const juce::ScopedLock sl(processor.boxListJsonLock);
            processor.boxListJson.set(0, boxList);
        }
        processor.boxListChanged = true;
        Tick();
    }
    juce::Image Snapshot() const
    {
        return Editor().createComponentSnapshot(Editor().getLocalBounds(), true, 1.0f);
    }
    juce::String DocumentText() const { return Editor().codeDocument.getAllContent(); }

    CHostedEditor hosted{processor};
};
