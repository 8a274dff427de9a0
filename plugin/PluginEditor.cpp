#include "PluginEditor.h"

#include "BoxesComponent.h"
#include "BramboldLookAndFeel.h"
#include "Diagnostics.h"
#include "Logo.h"
#include "PluginProcessor.h"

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
    if (audioProcessor.repaintAll.exchange(false, std::memory_order_acquire))
    {
        audioProcessor.keyboardChanged.store(false, std::memory_order_relaxed);
        repaint();
    }
    else if (audioProcessor.keyboardChanged.exchange(false, std::memory_order_acquire))
    {
        keyboard.repaint();
    }

    if (audioProcessor.boxListChanged.exchange(false, std::memory_order_acquire))
    {
        bool listed = false;
        juce::String boxList;
        {
            const juce::ScopedLock sl(audioProcessor.boxListJsonLock);
            listed = audioProcessor.boxListJson.contains(0);
            if (listed)
                boxList = audioProcessor.boxListJson[0];
        }
        if (listed)
            boxesPanel->Rebuild(boxList);
        else
            boxesPanel->Clear();
    }

    if (audioProcessor.scriptRestored.exchange(false, std::memory_order_acquire))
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
