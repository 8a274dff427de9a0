#include "PluginEditor.h"

#include "BoxesComponent.h"
#include "BramboldLookAndFeel.h"
#include "BuiltInDocuments.h"
#include "Diagnostics.h"
#include "Dialogs.h"
#include "EditorCommands.h"
#include "Logo.h"
#include "PluginProcessor.h"
#include "ScriptFile.h"

namespace
{
constexpr int kEditorWidth = 1280;
constexpr int kEditorHeight = 720;
// The right edge of the code editor and console when the panel is 0 wide;
// the viewport is 8 pixels wider than the panel it shows.
constexpr int kPanelEdge = 1272;
constexpr int kViewportMargin = 8;
constexpr int kTimerIntervalMs = 100;
// The logo is drawn unscaled at its natural size.
constexpr int kLogoX = 1137;
constexpr int kLogoWidth = 127;
constexpr int kLogoHeight = 30;
const char* const kUnsavedChanges =
    "You have unsaved changes in your source code. Do you wish to delete them?";
const char* const kNewFileLabel = "<new file>";
// Ticks of the editor's timer from a load to its recompile: the load's own
// compile is wiped by the reset that goes with it.
constexpr int32_t kLoadRecompileTicks = 3;

struct PALETTE_ENTRY
{
    int colourId;
    juce::uint32 argb;
};

// Set on the shared look and feel by every editor, in this order.
const PALETTE_ENTRY kPalette[] = {
    {juce::ResizableWindow::backgroundColourId, 0xFF3C3C3C},
    {juce::PopupMenu::backgroundColourId, 0xFF3C3C3C},
    {juce::PopupMenu::headerTextColourId, 0xFFFF3C3C},
    {juce::TextEditor::backgroundColourId, 0xFF3C3C3C},
    {juce::TextEditor::outlineColourId, 0xFF3C3C3C},
    {juce::TextEditor::focusedOutlineColourId, 0xFF3C3C3C},
    {juce::CodeEditorComponent::backgroundColourId, 0xFF282828},
    {juce::CodeEditorComponent::lineNumberBackgroundId, 0xFF141414},
    {juce::CodeEditorComponent::lineNumberTextId, 0xFF3C3C3C},
    {juce::ScrollBar::trackColourId, 0xFF787878},
    {juce::ScrollBar::thumbColourId, 0xFF787878},
    {juce::TextButton::buttonColourId, 0xFF3C3C3C},
};

juce::String FromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace

QuillmoorAudioProcessorEditor::QuillmoorAudioProcessorEditor(QuillmoorAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), audioProcessor(owner), windowDragger(*this),
      codeEditor(codeDocument), keyboard(owner)
{
    setSize(kEditorWidth, kEditorHeight);

    setLookAndFeel(&sharedLookAndFeel());
    for (const PALETTE_ENTRY& entry : kPalette)
        sharedLookAndFeel().setColour(entry.colourId, juce::Colour(entry.argb));

    // In the standalone program the second call adds the application's own
    // quit command; a plug-in has no application object.
    commandManager.registerAllCommandsForTarget(this);
    commandManager.registerAllCommandsForTarget(juce::JUCEApplication::getInstance());
    addKeyListener(commandManager.getKeyMappings());
    setApplicationCommandManagerToWatch(&commandManager);

    menuBar.setBounds(0, 2, 420, 26);
    menuBar.setModel(this);
    menuBar.setAlwaysOnTop(true);
    addAndMakeVisible(menuBar);

    codeEditor.setBounds(0, 30, 960, 600);
    codeEditor.setTabSize(2, false);
    codeDocument.setSavePoint();
    addAndMakeVisible(codeEditor);

    console.setBounds(0, 630, 960, 30);
    console.setMultiLine(true, true);
    addAndMakeVisible(console);

    boxesPanel = std::make_unique<CBoxesComponent>(this);

    boxesViewport.setBounds(960, 30, 320, 630);
    addAndMakeVisible(boxesViewport);
    boxesViewport.setViewedComponent(boxesPanel.get(), false);
    boxesPanel->setSize(320, 1280);

    keyboard.setAvailableRange(0, 127);
    keyboard.setOctaveForMiddleC(4);
    keyboard.setBounds(0, 660, kEditorWidth, 60);
    // The 75 white keys of notes 0 to 127 then fill the window's width.
    keyboard.setKeyWidth(17.066f);
    addAndMakeVisible(keyboard);

    logo = juce::ImageFileFormat::loadFrom(logoPng, logoPngSize);

    // Added last, so it lies above every child but the always-on-top menu bar.
    windowDragger.setBounds(0, 0, 1920, 30);
    addAndMakeVisible(windowDragger);

    SetBoxesPanelWidth(0);
    startTimer(kTimerIntervalMs);
}

QuillmoorAudioProcessorEditor::~QuillmoorAudioProcessorEditor()
{
    // Everything that points at the command manager or at this editor lets go
    // first: the bases still unregister from the manager when they go, after
    // the members, the manager among them, are gone.
    stopTimer();
    removeKeyListener(commandManager.getKeyMappings());
    setApplicationCommandManagerToWatch(nullptr);
    menuBar.setModel(nullptr);
    setLookAndFeel(nullptr);
    boxesPanel.reset();
}

void QuillmoorAudioProcessorEditor::paint(juce::Graphics& g)
{
    if (reloadDocument)
    {
        LoadProcessorScript();
        reloadDocument = false;
    }
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
    if (logo.isValid())
        g.drawImage(logo, kLogoX, 0, kLogoWidth, kLogoHeight, 0, 0, kLogoWidth, kLogoHeight);
}

void QuillmoorAudioProcessorEditor::resized()
{
    // Fixed layout: only SetBoxesPanelWidth moves anything.
}

void QuillmoorAudioProcessorEditor::handleCommandMessage(int)
{
    console.setText(FromUtf8(audioProcessor.GetStatusText()), false);
}

juce::ApplicationCommandTarget* QuillmoorAudioProcessorEditor::getNextCommandTarget()
{
    return nullptr;
}

void QuillmoorAudioProcessorEditor::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    ListEditorCommands(commands);
}

void QuillmoorAudioProcessorEditor::getCommandInfo(juce::CommandID commandID,
                                                   juce::ApplicationCommandInfo& result)
{
    DescribeEditorCommand(*this, commandID, result);
}

bool QuillmoorAudioProcessorEditor::perform(const InvocationInfo& info)
{
    PerformEditorCommand(*this, info.commandID);
    return true;
}

juce::StringArray QuillmoorAudioProcessorEditor::getMenuBarNames()
{
    return EditorMenuNames();
}

juce::PopupMenu QuillmoorAudioProcessorEditor::getMenuForIndex(int topLevelMenuIndex,
                                                               const juce::String&)
{
    if (topLevelMenuIndex < 0 || topLevelMenuIndex >= MENU_COUNT)
        return {};
    return BuildEditorMenu(*this, static_cast<EDITOR_MENU>(topLevelMenuIndex));
}

void QuillmoorAudioProcessorEditor::menuItemSelected(int, int)
{
    // Every item is a command item: its choice reaches perform.
}

void QuillmoorAudioProcessorEditor::SetBoxesPanelWidth(int width)
{
    const int left = kPanelEdge - width;
    codeEditor.setSize(left, codeEditor.getHeight());
    console.setSize(left, console.getHeight());
    boxesViewport.setBounds(left, boxesViewport.getY(), width + kViewportMargin,
                            boxesViewport.getHeight());
}

void QuillmoorAudioProcessorEditor::FocusCodeEditor()
{
    // A host may hide the view; focus cannot go to a hidden component.
    if (codeEditor.isShowing())
        codeEditor.grabKeyboardFocus();
}

void QuillmoorAudioProcessorEditor::timerCallback()
{
    UpdateFromProcessor();
    if (!focusGiven)
    {
        FocusCodeEditor();
        focusGiven = true;
    }
    if (recompileCountdown > 1)
    {
        --recompileCountdown;
    }
    else if (recompileCountdown == 1 && !audioProcessor.IsResetPending())
    {
        // A block runs a load's compile before its reset, which wipes it;
        // compiling again only once that reset has gone to the engine keeps
        // a paused host from wiping this compile too.
        recompileCountdown = 0;
        Recompile();
    }
}

void QuillmoorAudioProcessorEditor::UpdateFromProcessor()
{
    switch (audioProcessor.TakeRepaint())
    {
    case QuillmoorAudioProcessor::REPAINT_ALL:
        repaint();
        break;
    case QuillmoorAudioProcessor::REPAINT_KEYBOARD:
        keyboard.repaint();
        break;
    case QuillmoorAudioProcessor::REPAINT_NONE:
        break;
    }

    if (audioProcessor.TakeBoxListChange())
    {
        juce::String boxList;
        if (audioProcessor.GetBoxList(boxList))
            boxesPanel->Rebuild(boxList);
        else
            boxesPanel->Clear();
    }

    if (audioProcessor.TakeScriptRestored())
    {
        // Without this the editor would keep showing, and on its next
        // recompile send back, the text the host state replaced.
        documentLabel = "Script stored in your DAW session";
        LoadProcessorScript();
        repaint();
    }

    int note = 0;
    while (audioProcessor.PopCapturedNote(note))
        InsertNoteName(note);
}

void QuillmoorAudioProcessorEditor::InsertTextAtCaret(const juce::String& text)
{
    const juce::ScopedLock sl(lock);
    codeEditor.insertTextAtCaret(text);
}

void QuillmoorAudioProcessorEditor::InsertNoteName(int note)
{
    const juce::ScopedLock sl(lock);
    InsertTextAtCaret(FromUtf8(GetNoteName(note)));
    InsertTextAtCaret(" ");
}

void QuillmoorAudioProcessorEditor::QueueBoxTrigger(
    const juce::String& boxName,
    const std::vector<std::pair<juce::String, juce::String>>& parameters, int note, double velocity)
{
    audioProcessor.QueueBoxTrigger(boxName, parameters, note, velocity);
}

void QuillmoorAudioProcessorEditor::LoadDocumentText(const juce::String& text)
{
    codeDocument.replaceAllContent(text);
    codeDocument.clearUndoHistory();
}

void QuillmoorAudioProcessorEditor::LoadProcessorScript()
{
    LoadDocumentText(FromUtf8(audioProcessor.GetScript()));
}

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
    audioProcessor.ResetEngine();
    audioProcessor.SetScript({});
    LoadProcessorScript();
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
    recompileCountdown = kLoadRecompileTicks;
}

void QuillmoorAudioProcessorEditor::SaveScript()
{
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
    filePath = file.getFullPathName();
    documentLabel = file.getFileName();
    SaveScript();
    // The new name shows even when the save failed.
    repaint();
    builtInDocument = false;
    builtInIndex = -1;
}

void QuillmoorAudioProcessorEditor::LoadBuiltInDocument(const std::vector<BUILT_IN_DOCUMENT>& list,
                                                        int index)
{
    const BUILT_IN_DOCUMENT entry = list[static_cast<size_t>(index)];
    AskToDiscardChanges("Load Built-in Document (Tutorial or Preset)", kUnsavedChanges,
                        [entry, index](QuillmoorAudioProcessorEditor& editor)
                        {
                            editor.audioProcessor.ResetEngine();
                            editor.audioProcessor.SetScript(entry.scriptText);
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
    audioProcessor.SetScript(codeDocument.getAllContent().toStdString());
}

void QuillmoorAudioProcessorEditor::StopSound()
{
    audioProcessor.StopAllSounds();
}
