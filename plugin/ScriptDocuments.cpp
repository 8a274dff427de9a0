/*
 * Handles the editor's document actions: new, open, save, save as, loading a built-in document,
 * quitting, about, recompiling and stopping. Every dialog is asynchronous, and its answer runs
 * through AfterDialog against a safe pointer, so a closed editor is never touched. Any step that
 * may drop unsaved edits first goes through AskToDiscardChanges. Loading resets the engine, hands
 * the text to the processor and sets the save point. It also starts a recompile countdown, because
 * the reset is pushed after the load's own compile.
 */
#include "PluginEditor.h"

#include "BuiltInDocuments.h"
#include "PluginProcessor.h"
#include "ScriptFile.h"

namespace
{
const char* const kUnsavedChanges =
    "You have unsaved changes in your source code. Do you wish to delete them?";
const char* const kNewFileLabel = "<new file>";
// Ticks of the editor's timer from a load to its recompile: the load's own
// compile is wiped by the reset that goes with it.
constexpr int32_t kLoadRecompileTicks = 3;

using SafeEditor = juce::Component::SafePointer<QuillmoorAudioProcessorEditor>;

// Every dialog's answer comes through here. The closing dialog leaves nothing
// with the keyboard focus, so the code editor takes it back first; the answer
// (which may open the next dialog) then runs, only if the editor still exists.
template <class ANSWER>
std::function<void(ANSWER)>
AfterDialog(QuillmoorAudioProcessorEditor& editor,
            std::function<void(QuillmoorAudioProcessorEditor&, ANSWER)> onAnswer)
{
    return [safe = SafeEditor(&editor), onAnswer = std::move(onAnswer)](ANSWER answer)
    {
        if (safe == nullptr)
            return;
        safe->FocusCodeEditor();
        if (onAnswer)
            onAnswer(*safe, answer);
    };
}

// A question with two buttons (empty texts give JUCE's "OK" and "Cancel");
// `onOk` runs on the first one.
void AskOkCancel(QuillmoorAudioProcessorEditor& editor, const juce::String& title,
                 const juce::String& message, const juce::String& okText,
                 const juce::String& cancelText,
                 std::function<void(QuillmoorAudioProcessorEditor&)> onOk)
{
    // The box's result is 1 for the first button and 0 for the second or a dismissal; only 1 runs
    // onOk.
    juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, title, message, okText, cancelText, nullptr,
        juce::ModalCallbackFunction::create(AfterDialog<int>(
            editor,
            [onOk = std::move(onOk)](QuillmoorAudioProcessorEditor& answered, int result)
            {
                if (result == 1)
                    onOk(answered);
            })));
}

// A message with one button (an empty text gives JUCE's "OK").
void ShowMessage(QuillmoorAudioProcessorEditor& editor, juce::MessageBoxIconType icon,
                 const juce::String& title, const juce::String& message,
                 const juce::String& buttonText)
{
    juce::AlertWindow::showMessageBoxAsync(
        icon, title, message, buttonText, nullptr,
        juce::ModalCallbackFunction::create(AfterDialog<int>(editor, {})));
}

void ShowWarning(QuillmoorAudioProcessorEditor& editor, const juce::String& title,
                 const juce::String& message)
{
    ShowMessage(editor, juce::MessageBoxIconType::WarningIcon, title, message, "Whelp");
}

// A chooser of script files; `onChosen` runs when the user picked one.
void ChooseScriptFile(QuillmoorAudioProcessorEditor& editor, const juce::String& title, int flags,
                      std::function<void(QuillmoorAudioProcessorEditor&, juce::File)> onChosen)
{
    // Kept in the editor, so the chooser outlives this call while it runs asynchronously; each new
    // chooser replaces the last.
    editor.fileChooser =
        std::make_unique<juce::FileChooser>(title, juce::File(), kScriptFilePattern, true);
    editor.fileChooser->launchAsync(
        flags | juce::FileBrowserComponent::canSelectFiles,
        AfterDialog<const juce::FileChooser&>(
            editor,
            [onChosen = std::move(onChosen)](QuillmoorAudioProcessorEditor& answered,
                                             const juce::FileChooser& chooser)
            {
                const juce::File chosen = chooser.getResult();
                // A cancelled chooser gives an empty File, and then nothing runs.
                if (chosen != juce::File())
                    onChosen(answered, chosen);
            }));
}

// The wording depends on whether this is the standalone build; the text ends with the build date
// from __DATE__.
juce::String AboutText(bool standalone)
{
    juce::String text;
    text << "Brambold is a programming language for making chiptune sounds and music.\n\n";
    text << (standalone ? "This is the desktop version of the GUI tool."
                        : "This is the VST3 version of the GUI tool.");
    text << (standalone ? " The VST3 plug-in" : " The desktop program")
         << " and the game engine integration are available on the Kestrowe website.\n";
    text << "Web page: https://brambold.kestrowe.example/\n"
            "If you enjoy Brambold, please support its development with a donation at "
            "https://brambold.kestrowe.example/donate\n\n";
    text << "BRAMBOLD IS PROVIDED BY THE AUTHOR \"AS IS\" AND ANY EXPRESS OR IMPLIED "
            "WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF "
            "MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT "
            "SHALL THE AUTHOR BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, "
            "EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF "
            "SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS "
            "INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, "
            "STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY "
            "OUT OF THE USE OF BRAMBOLD, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.\n\n";
    text << "Feedback is welcome at brambold@kestrowe.example\n\n";
    text << "Copyright (c) 2021 Kestrowe. All rights reserved.\n\n";
    text << "Built " << __DATE__;
    return text;
}
} // namespace

void QuillmoorAudioProcessorEditor::AskToDiscardChanges(
    const juce::String& title, const juce::String& message,
    std::function<void(QuillmoorAudioProcessorEditor&)> proceed)
{
    // Edits to a loaded lesson or preset are asked about too: they are as
    // easily lost as any other.
    if (!codeDocument.hasChangedSinceSavePoint())
        proceed(*this);
    else
        AskOkCancel(*this, title, message, {}, {}, std::move(proceed));
}

void QuillmoorAudioProcessorEditor::NewScript()
{
    AskToDiscardChanges("New Script", "Delete the current script and reset the engine?",
                        [](QuillmoorAudioProcessorEditor& editor)
                        {
                            editor.ResetToNewFile();
                            editor.builtInIndex = -1;
                            editor.filePath = {};
                            editor.console.clear();
                            editor.repaint();
                        });
}

void QuillmoorAudioProcessorEditor::ResetToNewFile()
{
    // Reset, then empty script: in the next block the empty compile is pushed before the reset.
    audioProcessor.ResetEngine();
    audioProcessor.SetScript({});
    LoadProcessorScript();
    // The cleared text becomes the save point, so it does not count as an unsaved change.
    codeDocument.setSavePoint();
    documentLabel = kNewFileLabel;
    builtInDocument = false;
}

void QuillmoorAudioProcessorEditor::OpenScript()
{
    AskToDiscardChanges(
        "Open File", kUnsavedChanges,
        [](QuillmoorAudioProcessorEditor& editor)
        {
            ChooseScriptFile(editor, "Open Brambold Script", juce::FileBrowserComponent::openMode,
                             [](QuillmoorAudioProcessorEditor& chosenBy, const juce::File& chosen)
                             { chosenBy.OpenScriptFile(chosen); });
        });
}

void QuillmoorAudioProcessorEditor::OpenScriptFile(const juce::File& file)
{
    juce::String text;
    // If the read fails, the current script, engine and document are left as they were.
    if (!ReadScriptFile(file, text))
    {
        ShowWarning(*this, "Open File Error", "Unable to open " + file.getFullPathName());
        return;
    }
    audioProcessor.ResetEngine();
    audioProcessor.SetScript(text.toStdString());
    LoadProcessorScript();
    codeDocument.setSavePoint();
    documentLabel = file.getFileName();
    filePath = file.getFullPathName();
    builtInDocument = false;
    builtInIndex = -1;
    // Compiles again a few ticks later, after the reset that undoes the load's first compile.
    recompileCountdown = kLoadRecompileTicks;
}

void QuillmoorAudioProcessorEditor::SaveScript()
{
    // Writes to filePath, so callers must set it first. On failure the save point stays, and the
    // edits still count as unsaved.
    if (!WriteScriptFile(juce::File(filePath), codeDocument.getAllContent()))
    {
        ShowWarning(*this, "Save File Error", "Unable to save " + filePath);
        return;
    }
    codeDocument.setSavePoint();
    builtInDocument = false;
}

void QuillmoorAudioProcessorEditor::SaveScriptAs()
{
    ChooseScriptFile(*this, "Save Brambold Script",
                     juce::FileBrowserComponent::saveMode |
                         juce::FileBrowserComponent::warnAboutOverwriting,
                     [](QuillmoorAudioProcessorEditor& editor, juce::File chosen)
                     {
                         if (chosen.getFileExtension().isNotEmpty())
                         {
                             editor.SaveScriptTo(chosen);
                             return;
                         }
                         // A bare name gets the script extension; the chooser's overwrite
                         // warning was about the bare name, so the file it now names is
                         // asked about here.
                         chosen = chosen.withFileExtension("bmb");
                         if (!chosen.exists())
                         {
                             editor.SaveScriptTo(chosen);
                             return;
                         }
                         AskOkCancel(editor, "File already exists",
                                     "There's already a file called: " + chosen.getFullPathName() +
                                         "\n\nAre you sure you want to overwrite it?",
                                     "Overwrite", "Cancel",
                                     [chosen](QuillmoorAudioProcessorEditor& asked)
                                     { asked.SaveScriptTo(chosen); });
                     });
}

void QuillmoorAudioProcessorEditor::SaveScriptTo(const juce::File& file)
{
    // Path and label are set before SaveScript, which writes to filePath.
    filePath = file.getFullPathName();
    documentLabel = file.getFileName();
    SaveScript();
    // The new name shows even when the save failed.
    repaint();
    // The document stops counting as built-in even when the save failed.
    builtInDocument = false;
    builtInIndex = -1;
}

void QuillmoorAudioProcessorEditor::LoadBuiltInDocument(const std::vector<BUILT_IN_DOCUMENT>& list,
                                                        int index)
{
    // Copied before the dialog, so the answer keeps its own entry. The index must be inside the
    // list.
    const BUILT_IN_DOCUMENT entry = list[static_cast<size_t>(index)];
    AskToDiscardChanges("Load Built-in Document (Tutorial or Preset)", kUnsavedChanges,
                        [entry, index](QuillmoorAudioProcessorEditor& editor)
                        {
                            editor.audioProcessor.ResetEngine();
                            editor.audioProcessor.SetScript(entry.scriptText);
                            // The text is taken from the entry itself, not read back from the
                            // processor.
                            editor.LoadDocumentText(juce::String::fromUTF8(entry.scriptText));
                            editor.codeDocument.setSavePoint();
                            editor.documentLabel = juce::String::fromUTF8(entry.title);
                            editor.builtInDocument = true;
                            editor.filePath = {};
                            editor.builtInIndex = index;
                            editor.recompileCountdown = kLoadRecompileTicks;
                        });
}

void QuillmoorAudioProcessorEditor::ConfirmQuit()
{
    // Ending the message loop of a host would end the host.
    if (audioProcessor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;
    // stopDispatchLoop ends the standalone program's message loop.
    AskOkCancel(*this, "Exit", "Do you really wish to quit?", "Eyup", "Nope",
                [](QuillmoorAudioProcessorEditor&)
                { juce::MessageManager::getInstance()->stopDispatchLoop(); });
}

void QuillmoorAudioProcessorEditor::ShowAboutBox()
{
    ShowMessage(
        *this, juce::MessageBoxIconType::InfoIcon, "About Brambold",
        AboutText(audioProcessor.wrapperType == juce::AudioProcessor::wrapperType_Standalone), {});
}

void QuillmoorAudioProcessorEditor::Recompile()
{
    // Only marks a compile; the next audio block pushes it, with the current text.
    audioProcessor.SetScript(codeDocument.getAllContent().toStdString());
}

void QuillmoorAudioProcessorEditor::StopSound()
{
    // Takes effect when the next block pushes the kill-all command.
    audioProcessor.StopAllSounds();
}
