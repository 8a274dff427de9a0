#include "PluginEditor.h"

#include "PluginProcessor.h"

void QuillmoorAudioProcessorEditor::Recompile()
{
    audioProcessor.SetScript(codeDocument.getAllContent().toStdString());
}

void QuillmoorAudioProcessorEditor::StopSound()
{
    audioProcessor.StopAllSounds();
}
