/*
 * Checks the built-in lessons and presets that the user loads from a menu: their titles,
 * separators and openings in menu order, that initialising again keeps them, the characters and
 * layout of each text, that each compiles with only the success line, and that its boxes and keys
 * sound as promised. DOCUMENT_REF names a document by a list flag and an index into builtInLessons
 * or builtInPresets, so parameterised tests look the text up only when they run. DOCUMENT_PLAYER
 * compiles one text into a fresh CEngineHarness at 48 kHz and turns an action string into a box
 * start. The sound checks build a new player for every action, so no voice or state carries over
 * from one action to the next. Several tests reach entries by fixed index, so they rely on the
 * menu order that the first test pins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "BuiltInDocuments.h"
#include "support/EngineHarness.h"

// The lessons and presets are scripts the user loads with one click: each must
// compile cleanly and play what its menu entry promises on this very engine.

namespace
{
// Samples per second: Render(kRate) is one second of sound and kRate / 10 is a tenth of a second.
constexpr int kRate = 48000;

// Holds a place in one of the two lists rather than a copy of the document. Get uses at(), so an
// index past the end throws instead of reading out of range.
struct DOCUMENT_REF
{
    bool lesson;
    std::size_t index;

    const BUILT_IN_DOCUMENT& Get() const
    {
        return lesson ? builtInLessons.at(index) : builtInPresets.at(index);
    }
};

// Lessons come first, then presets, each in list order; the two flags choose which lists are
// included.
std::vector<DOCUMENT_REF> Documents(bool lessons, bool presets)
{
    std::vector<DOCUMENT_REF> refs;
    for (std::size_t i = 0; lessons && i < builtInLessons.size(); ++i)
        refs.push_back({true, i});
    for (std::size_t i = 0; presets && i < builtInPresets.size(); ++i)
        refs.push_back({false, i});
    return refs;
}

// gtest finds this through argument-dependent lookup, so failure messages show a parameter as its
// menu title.
void PrintTo(const DOCUMENT_REF& ref, std::ostream* os)
{
    *os << ref.Get().title;
}

// Numbers from 1 to match the menu: the lesson at index 0 becomes "Lesson1".
std::string TestName(const ::testing::TestParamInfo<DOCUMENT_REF>& info)
{
    return (info.param.lesson ? "Lesson" : "Preset") + std::to_string(info.param.index + 1);
}

// Splits on LF and always keeps the tail after the last one, so n line feeds give n + 1 lines:
// "\na\n" yields "", "a" and a final "".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// A heading starts with "// ** " and ends with " **", optionally followed by one blank. The test
// last > 5 keeps the opening "**" from also counting as the closing one. The length floor of 11
// rejects "// ** A **", which has 10 characters, while "// ** AB **" passes.
bool IsHeading(const std::string& line)
{
    const std::size_t last = line.rfind("**");
    return line.rfind("// ** ", 0) == 0 && line.size() >= 11 && last > 5 &&
           line.compare(last - 1, 3, " **") == 0 &&
           (last + 2 == line.size() || line.substr(last + 2) == " ");
}

// The dashes run from the first "**" to the end of the last one, so they sit under the starred
// text and ignore a trailing blank. For "// ** AB **", first is 3 and last is 11, giving "// " and
// 8 dashes.
std::string Underline(const std::string& heading)
{
    const std::size_t first = heading.find("**");
    const std::size_t last = heading.rfind("**") + 2;
    return "// " + std::string(last - first, '-');
}

// Largest absolute sample, or 0 when there are no samples.
float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

// True when there are no samples; a single NaN or infinity makes it false.
bool AllFinite(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); });
}

// Compiles a document into a fresh engine at 48 kHz.
struct DOCUMENT_PLAYER : CEngineHarness
{
    // Only the compile log is kept, and each test reads this log to see what the compiler
    // reported.
    explicit DOCUMENT_PLAYER(const BUILT_IN_DOCUMENT& document) : CEngineHarness("", kRate)
    {
        log = CompileOk(document.scriptText);
    }

    // "key N" plays note N through its binding, as a MIDI keyboard does;
    // anything else is a box's start text, as its button gives it.
    int32_t Play(const std::string& action)
    {
        // The note follows "key ". An unbound note yields an empty box name, which is reported and
        // is still passed to Start.
        if (action.rfind("key ", 0) == 0)
        {
            const int note = std::stoi(action.substr(4));
            const std::string box = engine.GetBoxForNote(note);
            EXPECT_FALSE(box.empty()) << "no box bound to note " << note;
            return Start(box, note, 100);
        }
        // Any other action is passed whole as the box's start text, so "note:4:C4" reaches the
        // engine without being split here.
        return Start(action, 60, 63);
    }

    // Text of the first compile only; a later CompileOk on the same player does not update it.
    std::string log;
};
} // namespace

// Pins order as well as content. An entry that is moved, renamed or given another embedded file
// fails here, which matters because other tests reach documents by index.
TEST(BuiltInDocumentLists, TitlesSeparatorsAndTextsStandInMenuOrder)
{
    // The last column is the opening of each text, which pins the file that
    // the build embedded for the entry.
    struct ENTRY
    {
        const char* title;
        bool separatorBefore;
        const char* opening;
    };
    const std::vector<ENTRY> lessons = {
        {"1) Welcome to Brambold", false, "\n// ** WELCOME TO BRAMBOLD **\n"},
        {"2) Boxes and Sequences", false, "\n// ** BOXES AND SEQUENCES **\n"},
        {"3) Boxes, More Examples", false, "\n// ** BOXES, MORE EXAMPLES **\n"},
        {"4) Square Wave Oscillator + MIDI Note Numbers and Names", false,
         "\n// ** SQUARE WAVE OSCILLATOR **\n"},
        {"5) Oscillators sqr, saw, noise5, and noise17e", false, "\n// ** OSCILLATORS **\n"},
        {"6) Timing in Brambold", false, "\n// ** TIMING IN BRAMBOLD **\n"},
        {"7) Volume Level, Fade-out, and Fade-in", false, "\n// ** VOLUME LEVEL **\n"},
        {"8) Polyphony", false, "\n// ** POLYPHONY **\n"},
        {"9) Variables, Expressions, and Math Functions", false, "\n// ** VARIABLES **\n"},
        {"10) Passing Parameters to Boxes", false, "\n// ** PASSING PARAMETERS TO BOXES **\n"},
        {"11) MIDI Input and Use in a DAW", true, "\n// ** MIDI INPUT AND USE IN A DAW **\n"},
        {"12) Live Coding", false, "\n// ** LIVE CODING **\n"},
        {"13) Brambold in Unity", false, "\n// ** BRAMBOLD IN A GAME ENGINE ** \n"},
        {"14) Exporting .wav Files", false, "\n// ** EXPORTING .wav FILES **\n"},
        {"15) You're Good to bramboLd!", true, "\n// ** YOU'RE GOOD TO GO **\n"},
    };
    const std::vector<ENTRY> presets = {
        {"SFX: Bouncing Gems", false, "\n// BOUNCING GEMS\n"},
        {"SFX: Digital Alarm Clock", false, "\n// DIGITAL ALARM CLOCK\n"},
        {"SFX: Video Game SFX 1", false, "\n// VIDEO GAME SFX 1\n"},
        {"SFX: Video Game SFX 2", false, "\n// VIDEO GAME SFX 2\n"},
        {"SFX: Car Engine", false, "\n// CAR ENGINE\n"},
        {"MIDI Instrument: Square Wave Lead", true, "\nsqr_lead = "},
        {"MIDI Instrument: Square Wave Lead with Release", false, "\nsqr_release = "},
        {"MIDI Instrument: Sawtooth Lead", false, "\nsaw_lead = "},
        {"MIDI Instrument: PWM Lead", false, "\n// PWM LEAD\n"},
        {"MIDI Instrument: Octave Lead", false, "\n// OCTAVE LEAD\n"},
        {"MIDI Instrument: Monophonic Lead", false, "\n// MONOPHONIC LEAD\n"},
        {"MIDI Instrument: Punchy Bass", false, "\n// PUNCHY BASS\n"},
        {"MIDI Instrument: Thick Bass", false, "\n// THICK BASS\n"},
        {"MIDI Instrument: Tremolo and Vibrato", false, "\n// TREMOLO AND VIBRATO\n"},
        {"MIDI Instrument: Sinewave with Release", true, "\n// SINEWAVE WITH RELEASE\n"},
        {"MIDI Instrument: FM Piano", false, "\n// FM PIANO\n"},
        {"MIDI Instrument: FM DX7-esque Electric Piano", false, "\n// FM ELECTRIC PIANO\n"},
        {"MIDI Instrument: The Overtone Organ", false, "\n// THE OVERTONE ORGAN\n"},
        {"MIDI Instrument: The Undertone Organ", false, "\n// THE UNDERTONE ORGAN\n"},
        {"MIDI Instrument: Multi Split (\"Tin Lantern Waltz\")", true, "\n// MULTI SPLIT\n"},
        {"Chord Jingles", false, "\n// CHORD JINGLES\n"},
        {"Morse Code", false, "\n// MORSE CODE\n"},
        {"Brambold Demo Song", true, "\n// BRAMBOLD DEMO SONG\n"},
    };
    // An ASSERT inside the lambda returns only from the lambda, so a length mismatch among the
    // lessons still lets the presets be checked.
    const auto check =
        [](const std::vector<BUILT_IN_DOCUMENT>& list, const std::vector<ENTRY>& expected)
    {
        ASSERT_EQ(list.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(expected[i].title);
            EXPECT_STREQ(list[i].title, expected[i].title);
            EXPECT_EQ(list[i].separatorBefore, expected[i].separatorBefore);
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(std::string(list[i].scriptText).rfind(expected[i].opening, 0), 0u);
        }
    };
    check(builtInLessons, lessons);
    check(builtInPresets, presets);
}

// Copies both lists, runs the initialiser again and compares the counts and texts, so a second
// initialisation neither appends to the lists nor swaps an entry's text.
TEST(BuiltInDocumentLists, InitialisingAgainKeepsTheSameEntries)
{
    const std::vector<BUILT_IN_DOCUMENT> lessons = builtInLessons;
    const std::vector<BUILT_IN_DOCUMENT> presets = builtInPresets;
    InitBuiltInDocuments();
    ASSERT_EQ(builtInLessons.size(), lessons.size());
    ASSERT_EQ(builtInPresets.size(), presets.size());
    for (std::size_t i = 0; i < lessons.size(); ++i)
        EXPECT_EQ(builtInLessons[i].scriptText, lessons[i].scriptText);
    for (std::size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ(builtInPresets[i].scriptText, presets[i].scriptText);
}

class EveryDocument : public ::testing::TestWithParam<DOCUMENT_REF>
{
};

// Every text opens and closes with a line feed and holds only LF, tab and printable ASCII, so no
// CR, other control byte or multi-byte character is in it.
TEST_P(EveryDocument, IsPlainAsciiWithLineFeedsAndStartsWithAnEmptyLine)
{
    const std::string text = GetParam().Get().scriptText;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '\n');
    EXPECT_EQ(text.back(), '\n');
    for (char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || byte == '\t' || (byte >= 32 && byte < 127))
            << "byte " << static_cast<int>(byte);
    }
}

TEST_P(EveryDocument, CompilesWithTheSuccessMessageAlone)
{
    DOCUMENT_PLAYER player(GetParam().Get());
    // Exactly one line feed means the log is a single line, the success message, with no warnings
    // before or after it.
    EXPECT_EQ(std::count(player.log.begin(), player.log.end(), '\n'), 1) << player.log;
    EXPECT_NE(player.log.find(": Compilation successful. Parsed "), std::string::npos)
        << player.log;
}

// Starts each box with note 60 and renders three seconds of it. The samples must all be finite and
// the nesting limit must never be hit, and every voice is killed before the next box starts.
TEST_P(EveryDocument, EveryBoxPlaysFiniteSamplesWithinTheNestingLimit)
{
    DOCUMENT_PLAYER player(GetParam().Get());
    // The names are copied first so that the loop does not walk engine.boxes while the engine is
    // being driven.
    std::vector<std::string> names;
    for (const auto& entry : player.engine.boxes)
        names.push_back(entry.first);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        player.Start(name, 60, 63);
        EXPECT_TRUE(AllFinite(player.Render(3 * kRate)));
        EXPECT_FALSE(player.engine.depthExceeded);
        player.Command(CMD_KILL_ALL);
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInDocuments, EveryDocument,
                         ::testing::ValuesIn(Documents(true, true)), TestName);

class EveryLesson : public ::testing::TestWithParam<DOCUMENT_REF>
{
};

// A lesson opens with an empty line, a heading, its dashed underline and another empty line.
// Throughout the text, a line starting with a slash must be "//" alone or "//" and a space, never
// "///", and every heading anywhere must be followed by its underline.
TEST_P(EveryLesson, HasTheShapeTheManualExportReads)
{
    const std::vector<std::string> lines = Lines(GetParam().Get().scriptText);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "");
    EXPECT_TRUE(IsHeading(lines[1])) << lines[1];
    EXPECT_EQ(lines[2], Underline(lines[1]));
    EXPECT_EQ(lines[3], "");
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        if (line.rfind("/", 0) == 0)
        {
            EXPECT_EQ(line.rfind("//", 0), 0u) << "a lone slash";
            EXPECT_NE(line.rfind("///", 0), 0u);
            EXPECT_TRUE(line.size() == 2 || line[2] == ' ') << "no space after //";
        }
        if (IsHeading(line))
        {
            // Guards the read of the next line, so a heading on the last line fails here.
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1], Underline(line));
        }
    }
    // Only the heading of the game-engine lesson carries a trailing blank.
    const bool trailingBlank = lines[1].back() == ' ';
    EXPECT_EQ(trailingBlank, GetParam().index == 12);
}

INSTANTIATE_TEST_SUITE_P(BuiltInDocuments, EveryLesson, ::testing::ValuesIn(Documents(true, false)),
                         TestName);

// Indices 12 and 13 are the Unity lesson and the .wav lesson. Each of their lines must be empty or
// a "// " comment, and compiling either must find no boxes and no commands.
TEST(BuiltInLessons, TheGameEngineAndWavLessonsHoldProseOnly)
{
    for (std::size_t index : {12u, 13u})
    {
        SCOPED_TRACE(builtInLessons.at(index).title);
        for (const std::string& line : Lines(builtInLessons.at(index).scriptText))
            EXPECT_TRUE(line.empty() || line.rfind("// ", 0) == 0) << line;
        DOCUMENT_PLAYER player(builtInLessons.at(index));
        EXPECT_NE(player.log.find("Parsed 0 boxes and 0 commands."), std::string::npos);
    }
}

// What each text is there to play: the listed boxes of the effects, the
// bound keys of the instruments, the main boxes of the lessons. Earlier
// actions prepare the last one (a fundamental, an LFO, a chord root).
TEST(BuiltInDocumentSounds, EachTextSoundsWhereItIsMeantTo)
{
    struct CASE
    {
        const char* title;
        std::vector<std::string> actions; // each must sound on its own
        std::vector<std::string> setup;   // played first, silent or not
        bool releaseEnds;                 // a released key's voice ends within a second
    };
    const std::vector<CASE> cases = {
        {"1) Welcome to Brambold", {"burst", "bounce"}, {}, false},
        {"2) Boxes and Sequences",
         {"wave4", "tone", "blip", "beeps", "stairs", "hum", "half"},
         {},
         false},
        {"3) Boxes, More Examples",
         {"letters", "names", "hiss", "crackle", "tune", "rattle", "chirp", "tune2"},
         {},
         false},
        {"4) Square Wave Oscillator + MIDI Note Numbers and Names",
         {"eight", "beep", "concert", "middle", "flat", "melody"},
         {},
         false},
        {"5) Oscillators sqr, saw, noise5, and noise17e",
         {"square", "sawtooth", "buzz", "hiss"},
         {},
         false},
        {"6) Timing in Brambold", {"tone", "same", "beats"}, {}, false},
        {"7) Volume Level, Fade-out, and Fade-in", {"loud", "quiet", "note"}, {}, false},
        {"8) Polyphony", {"arpeggio", "chord", "duet", "cut"}, {}, false},
        {"9) Variables, Expressions, and Math Functions",
         {"rise", "zaps", "play", "key", "sine"},
         {},
         false},
        {"10) Passing Parameters to Boxes",
         {"pairs", "hello", "scale", "phrase", "echo", "chime", "rests", "jingle", "note:4:C4"},
         {},
         false},
        {"11) MIDI Input and Use in a DAW", {"key 30", "key 64", "key 80", "key 40"}, {}, true},
        {"12) Live Coding", {"forever", "section"}, {}, false},
        {"15) You're Good to bramboLd!", {"fanfare"}, {}, false},
        {"SFX: Bouncing Gems", {"gems"}, {}, false},
        {"SFX: Digital Alarm Clock", {"alarm"}, {}, false},
        {"SFX: Video Game SFX 1",
         {"key 60", "key 62", "key 64", "key 65", "key 67", "key 69", "key 71", "key 72", "key 74"},
         {},
         false},
        {"SFX: Video Game SFX 2",
         {"wall:50", "paddle:80", "bar:40", "tick", "miss", "welcome", "victory", "gameover"},
         {},
         false},
        {"SFX: Car Engine", {"engine"}, {"faster", "gear:30", "slower"}, false},
        {"MIDI Instrument: Square Wave Lead", {"key 12", "key 60", "key 127"}, {}, true},
        {"MIDI Instrument: Square Wave Lead with Release", {"key 60"}, {}, true},
        {"MIDI Instrument: Sawtooth Lead", {"key 60"}, {}, true},
        {"MIDI Instrument: PWM Lead", {"key 30", "key 60", "key 100"}, {}, true},
        {"MIDI Instrument: Octave Lead", {"key 60"}, {}, true},
        {"MIDI Instrument: Monophonic Lead", {"key 60"}, {}, true},
        {"MIDI Instrument: Punchy Bass", {"key 36"}, {}, true},
        {"MIDI Instrument: Thick Bass", {"key 36"}, {}, true},
        {"MIDI Instrument: Tremolo and Vibrato", {"key 60"}, {"key 1"}, true},
        {"MIDI Instrument: Sinewave with Release", {"key 60"}, {}, true},
        {"MIDI Instrument: FM Piano", {"key 40", "key 80"}, {}, true},
        {"MIDI Instrument: FM DX7-esque Electric Piano", {"key 40", "key 80", "key 120"}, {}, true},
        {"MIDI Instrument: The Overtone Organ", {"key 60", "key 70", "key 127"}, {"key 30"}, true},
        {"MIDI Instrument: The Undertone Organ", {"key 60", "key 70", "key 127"}, {"key 59"}, true},
        {"MIDI Instrument: Multi Split (\"Tin Lantern Waltz\")",
         {"key 12", "key 14", "key 16", "key 18", "key 22", "key 30", "key 60", "key 100", "waltz"},
         {},
         false},
        {"Chord Jingles",
         {"key 36", "key 38", "key 40", "key 41", "key 72", "key 77", "major"},
         {"key 50", "rootF"},
         false},
        {"Morse Code", {"message"}, {}, false},
        {"Brambold Demo Song", {"song"}, {}, false},
    };
    // For each case the document is found by title. Each action is then played in a fresh player
    // after the setup steps, with 100 ms rendered after each step. The second after the action
    // must peak above 0.01 and no higher than 1.0. Where releaseEnds is set, releasing the voice
    // must end it within another second.
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.title);
        const BUILT_IN_DOCUMENT* found = nullptr;
        // Searches both lists, so a title from either can be used; a title not found stops this
        // case at the ASSERT below.
        for (const auto* list : {&builtInLessons, &builtInPresets})
            for (const BUILT_IN_DOCUMENT& d : *list)
                if (std::string(d.title) == c.title)
                    found = &d;
        ASSERT_NE(found, nullptr);
        for (const std::string& action : c.actions)
        {
            SCOPED_TRACE(action);
            DOCUMENT_PLAYER player(*found);
            for (const std::string& step : c.setup)
            {
                player.Play(step);
                player.Render(kRate / 10);
            }
            // The voice id is kept so that the release below targets this note and no other.
            const int32_t voice = player.Play(action);
            const std::vector<float> sound = player.Render(kRate);
            EXPECT_GT(Peak(sound), 0.01f);
            EXPECT_LE(Peak(sound), 1.0f);
            if (c.releaseEnds)
            {
                player.Command(CMD_RELEASE_VOICE, voice);
                player.Render(kRate);
                EXPECT_FALSE(player.HasVoice(voice));
            }
        }
    }
}

// Where a lesson says that two ways of writing play the same, they must.
TEST(BuiltInLessons, BoxesALessonCallsEquivalentPlayTheSameSamples)
{
    // lesson is an index into builtInLessons, so 2 is the lesson numbered "3)" and 5 is the one
    // numbered "6)".
    struct CASE
    {
        std::size_t lesson;
        const char* first;
        const char* second;
    };
    const std::vector<CASE> cases = {
        {2, "letters", "names"}, // `abc` and a b c
        {5, "tone", "same"},     // @440 and #69 at 48 kHz
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.first);
        DOCUMENT_PLAYER first(builtInLessons.at(c.lesson));
        DOCUMENT_PLAYER second(builtInLessons.at(c.lesson));
        // Start gets only the box name, so both boxes start with the same remaining arguments.
        first.Start(c.first);
        second.Start(c.second);
        // The vectors are compared element by element, so one second of the two boxes must match
        // sample for sample, not merely sound alike.
        EXPECT_EQ(first.Render(kRate), second.Render(kRate));
    }
}

// The monophonic lead starts its operator from the script; compiling it
// again must replace the running operator, not add a second one.
TEST(BuiltInPresets, RecompilingTheMonophonicLeadKeepsOneOperator)
{
    // Index 10 is "MIDI Instrument: Monophonic Lead" in the menu order pinned above.
    DOCUMENT_PLAYER player(builtInPresets.at(10));
    player.Play("key 60");
    player.Render(kRate / 10);
    // Compiled again while the first note's voice may still be sounding.
    player.CompileOk(builtInPresets.at(10).scriptText);
    player.Play("key 64");
    EXPECT_GT(Peak(player.Render(kRate / 10)), 0.01f);
    // After the recompile and a new key there must be one voice, rooted at the operator box, with
    // nothing waiting to start.
    ASSERT_EQ(player.engine.voices.size(), 1u);
    EXPECT_EQ(player.engine.voices[0]->rootBox, player.Box("operator"));
    EXPECT_TRUE(player.engine.pendingBoxes.empty());
}
