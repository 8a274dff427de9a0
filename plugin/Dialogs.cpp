/*
 * Wraps JUCE's asynchronous alert windows and file chooser so that each answer reaches the editor
 * through AfterDialog. AfterDialog drops the answer when the editor has been deleted, gives the
 * code editor the keyboard focus back, and only then runs the caller's handler. The About box's
 * text for either build is also assembled here.
 */
#include "Dialogs.h"

#include "PluginEditor.h"
#include "ScriptFile.h"

namespace
{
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
        // A SafePointer turns null once its component is deleted, so an answer that arrives after
        // the editor has closed does nothing.
        if (safe == nullptr)
            return;
        safe->FocusCodeEditor();
        // ShowMessage passes an empty handler, and then the answer only restores the focus.
        if (onAnswer)
            onAnswer(*safe, answer);
    };
}
} // namespace

void AskOkCancel(QuillmoorAudioProcessorEditor& editor, const juce::String& title,
                 const juce::String& message, const juce::String& okText,
                 const juce::String& cancelText,
                 std::function<void(QuillmoorAudioProcessorEditor&)> onOk)
{
    // The question always shows the warning icon, and the wrapper receives the pressed button as
    // an int.
    juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, title, message, okText, cancelText, nullptr,
        juce::ModalCallbackFunction::create(AfterDialog<int>(
            editor,
            [onOk = std::move(onOk)](QuillmoorAudioProcessorEditor& answered, int result)
            {
                // JUCE reports 1 for the OK button and 0 for cancel or escape.
                if (result == 1)
                    onOk(answered);
            })));
}

void ShowMessage(QuillmoorAudioProcessorEditor& editor, juce::MessageBoxIconType icon,
                 const juce::String& title, const juce::String& message,
                 const juce::String& buttonText)
{
    // No associated component is given, so the window is not tied to the editor; AfterDialog's
    // check is what guards the answer.
    juce::AlertWindow::showMessageBoxAsync(
        icon, title, message, buttonText, nullptr,
        juce::ModalCallbackFunction::create(AfterDialog<int>(editor, {})));
}

void ShowWarning(QuillmoorAudioProcessorEditor& editor, const juce::String& title,
                 const juce::String& message)
{
    ShowMessage(editor, juce::MessageBoxIconType::WarningIcon, title, message, "Whelp");
}

void ChooseScriptFile(QuillmoorAudioProcessorEditor& editor, const juce::String& title, int flags,
                      std::function<void(QuillmoorAudioProcessorEditor&, juce::File)> onChosen)
{
    // The editor owns the chooser so that it lives while launchAsync waits, and assigning a new
    // chooser destroys the previous one.
    editor.fileChooser =
        std::make_unique<juce::FileChooser>(title, juce::File(), kScriptFilePattern, true);
    // Callers choose the open or save mode in flags, and selecting files is always added.
    editor.fileChooser->launchAsync(
        flags | juce::FileBrowserComponent::canSelectFiles,
        AfterDialog<const juce::FileChooser&>(
            editor,
            [onChosen = std::move(onChosen)](QuillmoorAudioProcessorEditor& answered,
                                             const juce::FileChooser& chooser)
            {
                const juce::File chosen = chooser.getResult();
                // A cancelled chooser yields an empty File, so onChosen does not run then.
                if (chosen != juce::File())
                    onChosen(answered, chosen);
            }));
}

juce::String AboutText(bool standalone)
{
    juce::String text;
    text << "Brambold is a programming language for making chiptune sounds and music.\n\n";
    // The flag picks both which build the text describes and which other build it points to.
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
    // The text ends with __DATE__, the day this file was compiled.
    text << "Built " << __DATE__;
    return text;
}
