// Host state, and what the wrapper type changes.

#include "PluginEditor.h"
#include "ProcessorTestSupport.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
juce::String DocumentLabel(juce::AudioProcessorEditor* editor)
{
    // A dynamic_cast to a reference throws std::bad_cast if the editor is of any other type.
    return dynamic_cast<QuillmoorAudioProcessorEditor&>(*editor).documentLabel;
}

struct RESTORE_CASE
{
    const char* name;
    std::string bytes;
    const char* compiled;
};
} // namespace

// The state is the script's bytes followed by one NUL. An empty script therefore gives a single
// NUL byte; the literals' lengths include their terminator.
TEST_F(ProcessorTest, StateIsTheScriptAndOneNul)
{
    processor.SetScript("abc");
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    EXPECT_EQ(state, juce::MemoryBlock("abc", 4));

    processor.SetScript("");
    juce::MemoryBlock emptyState;
    processor.getStateInformation(emptyState);
    EXPECT_EQ(emptyState, juce::MemoryBlock("", 1));
}

class ProcessorRestoreTest : public ProcessorTest,
                             public ::testing::WithParamInterface<RESTORE_CASE>
{
};

// The script is set at once, as GetScript shows, but it is compiled only by the next block.
TEST_P(ProcessorRestoreTest, RestoredBytesUpToTheFirstNulAreCompiledByTheNextBlock)
{
    const RESTORE_CASE& restore = GetParam();
    processor.setStateInformation(restore.bytes.data(), static_cast<int>(restore.bytes.size()));
    EXPECT_EQ(processor.GetScript(), restore.compiled);
    EXPECT_THAT(TakeBlockCommands(processor),
                ElementsAre(std::string("compile ") + restore.compiled));
}

// Restored bytes end at the first NUL, a missing NUL keeps every byte, and zero bytes give an
// empty script that is still compiled.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessorRestoreTest,
                         ::testing::Values(RESTORE_CASE{"TextAfterTheNulIsIgnored",
                                                        std::string("abc\0def", 7), "abc"},
                                           RESTORE_CASE{"NoNulTakesEveryByte", "xyz", "xyz"},
                                           RESTORE_CASE{"NoBytesGiveAnEmptyScript", "", ""}),
                         CaseName());

// With no editor open, a restore leaves no reload mark. With one open it does, and
// TakeScriptRestored reports it.
TEST_F(ProcessorTest, RestoreWhileAnEditorIsOpenMarksItsTextForReloading)
{
    processor.setStateInformation("abc", 3);
    EXPECT_FALSE(processor.TakeScriptRestored());

    CHostedEditor editor(processor);
    // A plugin editor opened on a fresh processor shows this label, unlike the standalone's "<new
    // file>".
    EXPECT_EQ(DocumentLabel(editor.Get()), "<new instance>");
    processor.setStateInformation("def", 3);
    EXPECT_TRUE(processor.TakeScriptRestored());
}

// In standalone, the state is always empty and a restore changes neither the script nor the queued
// commands.
TEST(ProcessorStandaloneTest, StandaloneKeepsNoState)
{
    auto processor = MakeProcessor(juce::AudioProcessor::wrapperType_Standalone);
    processor->SetScript("abc");
    // Drains the compile queued for "abc", so the final check sees only what the restore queued.
    TakeBlockCommands(*processor);

    juce::MemoryBlock state;
    processor->getStateInformation(state);
    EXPECT_EQ(state.getSize(), 0u);
    processor->setStateInformation("xyz", 3);
    EXPECT_EQ(processor->GetScript(), "abc");
    EXPECT_THAT(TakeBlockCommands(*processor), IsEmpty());
}

// With exactly one DocumentWindow open, the standalone editor sets its title bar height to 0. With
// two windows it leaves the bar alone.
TEST(ProcessorStandaloneTest, EditorLabelsANewFileAndStripsTheTitleBarOfTheOnlyWindow)
{
    for (int windows : {1, 2})
    {
        juce::OwnedArray<juce::DocumentWindow> open;
        for (int i = 0; i < windows; ++i)
            open.add(new juce::DocumentWindow("window", juce::Colours::black,
                                              juce::DocumentWindow::allButtons, false));
        // Measured before the editor opens, so the height it had to begin with can be compared
        // afterwards.
        const int titleBar = open[0]->getTitleBarHeight();
        auto processor = MakeProcessor(juce::AudioProcessor::wrapperType_Standalone);
        CHostedEditor editor(*processor);

        EXPECT_EQ(DocumentLabel(editor.Get()), "<new file>");
        EXPECT_EQ(open[0]->getTitleBarHeight(), windows == 1 ? 0 : titleBar) << windows;
        // Makes sure the windows really had a title bar, so the zero seen in the one-window run
        // was the editor's doing.
        EXPECT_GT(titleBar, 0);
    }
}
