#include "compiler/GlobalCommands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "compiler/BoxParser.h"
#include "compiler/Keywords.h"
#include "Engine.h"
#include "EngineCommand.h"
#include "compiler/Lexer.h"
#include "compiler/ParseContext.h"
#include "SafeConvert.h"
#include "model/ScriptValue.h"

namespace
{

// One parameter of a global command. The compile reads it with the engine as
// owner, so that a variable it names is declared as a global.
struct GLOBAL_PARAMETER
{
    SCRIPT_VALUE value;
    bool last = false;
    std::string text;
};

bool ReadParameter(PARSE_CONTEXT& context, GLOBAL_PARAMETER& parameter)
{
    return ParseParameter(context, parameter.value, parameter.last, &parameter.text);
}

// A parameter that must name something: its text, or null for a number or a
// variable.
const char* NameOf(const GLOBAL_PARAMETER& parameter)
{
    return parameter.value.GetText();
}

bool SampleRateCommand(PARSE_CONTEXT& context)
{
    GLOBAL_PARAMETER rate;
    if (!ReadParameter(context, rate))
        return false;
    // Periods and durations divide by the rate: a rate of 0 or below is ignored.
    const int32_t value = TruncToInt32(rate.value.Evaluate(nullptr));
    if (value > 0)
        context.engine->sampleRate = value;
    return true;
}

bool BpmCommand(PARSE_CONTEXT& context)
{
    GLOBAL_PARAMETER tempo;
    if (!ReadParameter(context, tempo))
        return false;
    // Samples per beat divide by the tempo: 0 or below (or NaN) is ignored.
    const float value = tempo.value.Evaluate(nullptr);
    if (value > 0.0f)
        context.engine->beatsPerMinute = value;
    return true;
}

bool NotSimulatedCommand(PARSE_CONTEXT& context, const char* note)
{
    GLOBAL_PARAMETER ignored;
    if (!ReadParameter(context, ignored) || !context.TakeWarning())
        return false;
    context.log->Print("%s", note);
    return true;
}

bool BufferCommand(PARSE_CONTEXT& context)
{
    return NotSimulatedCommand(context, "DAC buffer cycle is not simulated.\n");
}

bool FramelengthCommand(PARSE_CONTEXT& context)
{
    return NotSimulatedCommand(context, "FPS cycle is not simulated.\n");
}

bool MidikeyCommand(PARSE_CONTEXT& context)
{
    GLOBAL_PARAMETER first;
    GLOBAL_PARAMETER second;
    GLOBAL_PARAMETER third;
    if (!ReadParameter(context, first) || !ReadParameter(context, second))
        return false;

    const int low = TruncToInt32(first.value.Evaluate(nullptr));
    int high = low;
    const GLOBAL_PARAMETER* box = &second;
    // A plain number (or upper-case note name) second means a range.
    if (second.value.kind == VALUE_FLOAT)
    {
        if (!ReadParameter(context, third))
            return false;
        high = TruncToInt32(second.value.Evaluate(nullptr));
        box = &third;
    }

    const char* name = NameOf(*box);
    if (name == nullptr)
    {
        if (!context.TakeWarning())
            return false;
        context.log->Print("ERROR: Unknown error 17\n");
        return true;
    }
    if (!context.CheckName(name) || !context.TakeLookUps(1))
        return false;
    if (context.engine->FindBox(name) == nullptr)
    {
        context.log->Print("ERROR: unknown box '%s' name\n", name);
        return context.Stop();
    }
    // Only MIDI notes are bound, whatever the range.
    const int64_t notes =
        std::max<int64_t>(0, int64_t{std::min(std::max(low, high), kHighestMidiNote)} -
                                 std::max(std::min(low, high), kLowestMidiNote) + 1);
    if (!context.Take(context.bindingsLeft, notes, kMaxNoteBindingsPerScript, "note bindings"))
        return false;
    context.engine->BindNotes(low, high, name);
    return true;
}

bool PckeyCommand(PARSE_CONTEXT& context)
{
    GLOBAL_PARAMETER key;
    GLOBAL_PARAMETER box;
    if (!ReadParameter(context, key) || !ReadParameter(context, box))
        return false;

    const char* keyText = NameOf(key);
    const char* name = NameOf(box);
    if (keyText == nullptr || keyText[0] == '\0' || name == nullptr)
        return context.Fail("ERROR: pckey expects a key and a box name\n");
    if (!context.CheckName(name))
        return false;
    context.engine->BindKey(keyText[0], name);
    return true;
}

bool CcvarCommand(PARSE_CONTEXT& context)
{
    GLOBAL_PARAMETER controller;
    GLOBAL_PARAMETER variable;
    if (!ReadParameter(context, controller) || !ReadParameter(context, variable))
        return false;

    // The variable may be written as %M or as the text "M" (or the name M).
    char letter = '\0';
    if (variable.value.kind == VALUE_VARIABLE)
        letter = variable.text.back();
    else if (NameOf(variable) != nullptr)
        letter = NameOf(variable)[0];
    if (letter == '\0')
        return context.Fail("ERROR: ccvar expects a variable\n");
    if (NameOf(variable) != nullptr && !context.CheckName(NameOf(variable)))
        return false;
    if (!context.TakeLookUps(1))
        return false;
    CEngine* engine = context.engine;
    engine->BindController(TruncToInt32(controller.value.Evaluate(engine)), letter);
    return true;
}

bool GlobalCommand(PARSE_CONTEXT& context)
{
    GLOBAL_PARAMETER variable;
    GLOBAL_PARAMETER value;
    if (!ReadParameter(context, variable))
        return false;
    if (variable.value.kind != VALUE_VARIABLE)
        return context.Fail("ERROR: global expects a variable\n");
    if (!variable.last && !ReadParameter(context, value))
        return false;

    // The letter is the second byte of the text, so a unit prefix in front
    // of the variable names the global "%".
    const char letter = variable.text[1];
    CEngine* engine = context.engine;
    engine->BindVariables();
    if (variable.last)
        return true;

    const float newValue = value.value.Evaluate(engine);
    engine->ResolveVariable(letter);
    engine->BindVariables();
    if (VARIABLE_SLOT* slot = engine->FindSlot(letter))
        slot->Set(newValue);
    return true;
}

bool RunCommand(PARSE_CONTEXT& context)
{
    GLOBAL_PARAMETER box;
    if (!ReadParameter(context, box))
        return false;

    const char* name = NameOf(box);
    if (name == nullptr)
        return context.Fail("ERROR: run expects a box name\n");
    // A cut name would start some other box, or none.
    if (std::strlen(name) > static_cast<size_t>(kCommandNameLength))
        return context.Fail("ERROR: box text too long for run\n");
    // Spawns never take a run's room: only runs of this or an earlier
    // compile that are still waiting can fill it.
    if (context.engine->PushScriptStart(CMD_START_VOICE, name) == 0)
    {
        if (!context.TakeWarning())
            return false;
        context.log->Print("ERROR: more than %d runs waiting to start: '%s' not started\n",
                           static_cast<int>(kRunQueueSize), name);
    }
    return true;
}

// One global command: its word and the parser that reads and executes it.
struct GLOBAL_COMMAND
{
    std::string_view word;
    bool (*parse)(PARSE_CONTEXT& context);
};

// The global command words are typed only here. Constant, so that a lookup
// compares them inline.
constexpr GLOBAL_COMMAND globalCommands[] = {
    {"samplerate", SampleRateCommand}, {"bpm", BpmCommand},
    {"buffer", BufferCommand},         {"framelength", FramelengthCommand},
    {"midikey", MidikeyCommand},       {"pckey", PckeyCommand},
    {"ccvar", CcvarCommand},           {"run", RunCommand},
    {"global", GlobalCommand},
};

// The row of a global command word; null for any other word.
const GLOBAL_COMMAND* FindGlobalCommand(std::string_view word)
{
    for (const GLOBAL_COMMAND& command : globalCommands)
        if (command.word == word)
            return &command;
    return nullptr;
}

} // namespace

// Beside the table, where the lookup is inlined: the lexer asks about every
// identifier it reads.
bool IsGlobalCommandKeyword(std::string_view word)
{
    return FindGlobalCommand(word) != nullptr;
}

bool ParseGlobalCommand(PARSE_CONTEXT& context)
{
    SCRIPT_TOKEN keyword;
    context.Peek(keyword);
    context.Skip();
    if (!context.PeekIs(TOKEN_OPEN_PAREN))
        return context.Fail("Expected a '('\n");
    // Any other word runs a box, as "run" does.
    const GLOBAL_COMMAND* command = FindGlobalCommand(keyword.text);
    return command != nullptr ? command->parse(context) : RunCommand(context);
}
