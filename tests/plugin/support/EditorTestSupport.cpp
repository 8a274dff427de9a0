#include "EditorTestSupport.h"

#include "DialogTestSupport.h"

bool DOCUMENT_STATE::operator==(const DOCUMENT_STATE& other) const
{
    return text == other.text && changed == other.changed && label == other.label &&
           filePath == other.filePath && builtInDocument == other.builtInDocument &&
           builtInIndex == other.builtInIndex && recompileCountdown == other.recompileCountdown;
}

void PrintTo(const DOCUMENT_STATE& state, std::ostream* out)
{
    *out << "{text \"" << state.text.substr(0, 60) << (state.text.size() > 60 ? "..." : "")
         << "\", " << (state.changed ? "changed" : "unchanged") << ", label \"" << state.label
         << "\", path \"" << state.filePath << "\", "
         << (state.builtInDocument ? "built-in" : "not built-in") << ", index "
         << state.builtInIndex << ", countdown " << state.recompileCountdown << "}";
}

EditorTest::EditorTest(juce::AudioProcessor::WrapperType type, EDITOR_OPENING opening)
    : ProcessorTest(type), hosted(processor),
      editor(dynamic_cast<QuillmoorAudioProcessorEditor*>(hosted.Get()))
{
    if (opening == AS_A_HOST_OPENS_IT)
        return;
    // The editor is not on a screen, so no focus leads the manager to it.
    editor->commandManager.setFirstCommandTarget(editor);
    // What the first paint would do: the processor's script is empty.
    editor->reloadDocument = false;
    // Off the screen the first tick's focus grab has nothing to focus.
    editor->focusGiven = true;
    // Tests pump messages while dialogs are open; the timer would count a
    // load's recompile down meanwhile. Tests tick it themselves.
    editor->stopTimer();
}

EditorTest::~EditorTest()
{
    CloseAllDialogs();
    hosted.Close();
}

void EditorTest::Invoke(juce::CommandID id)
{
    juce::ApplicationCommandTarget::InvocationInfo info(id);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    EXPECT_TRUE(editor->commandManager.invoke(info, false)) << std::hex << id;
}

void EditorTest::PressCtrl(char key)
{
    const juce::KeyPress press(key, juce::ModifierKeys::ctrlModifier, 0);
    EXPECT_TRUE(editor->commandManager.getKeyMappings()->keyPressed(press, editor)) << key;
}

std::vector<std::string> MenuLines(QuillmoorAudioProcessorEditor& editor, int index)
{
    const juce::PopupMenu menu = editor.getMenuForIndex(index, editor.getMenuBarNames()[index]);
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            lines.push_back("---");
            continue;
        }
        // Every item is a command item of the editor's manager.
        EXPECT_EQ(item.commandManager, &editor.commandManager) << item.text;
        EXPECT_EQ(item.text, editor.commandManager.getNameOfCommand(item.itemID));
        EXPECT_TRUE(item.isEnabled) << item.text;
        std::string line = item.text.toStdString();
        if (item.isTicked)
            line += " [x]";
        // The menu shows the keys the manager maps to the command.
        juce::StringArray keys;
        for (const auto& key :
             item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand(item.itemID))
            keys.add(key.getTextDescription());
        if (!keys.isEmpty())
            line += " (" + keys.joinIntoString(", ").toStdString() + ")";
        lines.push_back(line);
    }
    return lines;
}

DOCUMENT_STATE EditorTest::State() const
{
    DOCUMENT_STATE state;
    state.text = editor->codeDocument.getAllContent().toStdString();
    state.changed = editor->codeDocument.hasChangedSinceSavePoint();
    state.label = editor->documentLabel.toStdString();
    state.filePath = editor->filePath.toStdString();
    state.builtInDocument = editor->builtInDocument;
    state.builtInIndex = editor->builtInIndex;
    state.recompileCountdown = editor->recompileCountdown;
    return state;
}

void EditorTest::Type(const juce::String& text)
{
    editor->InsertTextAtCaret(text);
}

void EditorTest::Tick(int count)
{
    for (int i = 0; i < count; ++i)
        editor->timerCallback();
}

void EditorTest::PublishBoxList(const juce::String& boxList)
{
    DeliverMessage(MSG_BOX_LIST, boxList);
    Tick();
}

juce::Image EditorTest::Snapshot() const
{
    return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
}
