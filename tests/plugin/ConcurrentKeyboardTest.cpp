// The on-screen keyboard (message thread) and box buttons racing the audio
// thread's blocks and host MIDI through the same tracker and command ring.

#include "MidiNoteTracker.h"
#include "ProcessorTestSupport.h"

#include <atomic>
#include <set>
#include <thread>

TEST(ConcurrentKeyboardTest, NoTriggerIsSplitAndEveryStartedVoiceIsReleasedOnce)
{
    QuillmoorAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    BindNote(*processor.engine, 60, "tone");
    BindNote(*processor.engine, 62, "tone");
    CCommandLog log(*processor.engine);
    std::vector<std::string> taken;
    juce::AudioBuffer<float> buffer(2, 0);

    // Blocks without samples push but never drain, so the test sees every
    // command in ring order; it drains the ring itself as the audio thread.
    const auto block = [&](juce::MidiBuffer& midi)
    {
        processor.processBlock(buffer, midi);
        for (std::string& line : log.Take())
            taken.push_back(std::move(line));
    };

    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            juce::MidiBuffer on;
            on.addEvent(juce::MidiMessage::noteOn(1, 62, static_cast<juce::uint8>(100)), 0);
            juce::MidiBuffer off;
            off.addEvent(juce::MidiMessage::noteOff(1, 62), 0);
            for (int i = 0; !done.load(); ++i)
                block(i % 2 == 0 ? on : off);
        });
    for (int i = 0; i < 20000; ++i)
    {
        processor.QueueBoxTrigger("beep", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, 60, 0.5);
        processor.NoteOn(60);
        processor.NoteOff(60);
    }
    done.store(true);
    audio.join();
    juce::MidiBuffer none;
    juce::MidiBuffer lastOff;
    lastOff.addEvent(juce::MidiMessage::noteOff(1, 62), 0);
    block(lastOff);
    for (int i = 0; i < 8; ++i)
        block(none); // pushes whatever still waited for room

    std::set<std::string> started;
    std::set<std::string> released;
    int spawns = 0;
    for (size_t i = 0; i < taken.size(); ++i)
    {
        const std::string& line = taken[i];
        if (line.rfind("param", 0) == 0)
        {
            ASSERT_LT(i + 3, taken.size());
            ASSERT_EQ(taken[i], "param 1") << "at " << i;
            ASSERT_EQ(taken[i + 1], "param 2") << "at " << i;
            ASSERT_EQ(taken[i + 2], "param 3") << "at " << i;
            ASSERT_EQ(taken[i + 3], "spawn beep n60 v63") << "at " << i;
            i += 3;
            ++spawns;
        }
        else if (line.rfind("start", 0) == 0)
        {
            started.insert(line.substr(line.find('#')));
        }
        else if (line.rfind("release #", 0) == 0)
        {
            EXPECT_TRUE(released.insert(line.substr(line.find('#'))).second) << line;
        }
        else
        {
            ASSERT_TRUE(line.rfind("spawn", 0) != 0) << "spawn without its parameters at " << i;
        }
    }
    EXPECT_GT(spawns, 0);
    EXPECT_EQ(started, released);
}
