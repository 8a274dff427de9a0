#include "compiler/Compiler.h"

#include <cstring>
#include <string>

#include "compiler/BoxParser.h"
#include "Engine.h"
#include "EngineCommand.h"
#include "compiler/Lexer.h"
#include "SafeConvert.h"
#include "model/ScriptValue.h"

namespace
{

// One parameter of a global command, read with the engine as owner so that
// a variable it names is declared as a global.
struct GLOBAL_PARAMETER
{
    SCRIPT_VALUE value;
    bool last = false;
    std::string text;
};

const char* ReadParameter(CEngine* engine, const char* position, COMPILE_LOG* log,
                          GLOBAL_PARAMETER& parameter)
{
    return ParseParameter(engine, engine, position, log, parameter.value, parameter.last,
                          &parameter.text);
}

// A parameter that must name something: its text, or null for a number or a
// variable.
const char* NameOf(const GLOBAL_PARAMETER& parameter)
{
    return parameter.value.GetText();
}

const char* SampleRateCommand(CEngine* engine, const char* position, COMPILE_LOG* log)
{
    GLOBAL_PARAMETER rate;
    position = ReadParameter(engine, position, log, rate);
    if (position == nullptr)
        return nullptr;
    // Periods and durations divide by the rate: a rate of 0 or below is ignored.
    const int32_t value = TruncToInt32(rate.value.Evaluate(nullptr));
    if (value > 0)
        engine->sampleRate = value;
    return position;
}

const char* BpmCommand(CEngine* engine, const char* position, COMPILE_LOG* log)
{
    GLOBAL_PARAMETER tempo;
    position = ReadParameter(engine, position, log, tempo);
    if (position == nullptr)
        return nullptr;
    // Samples per beat divide by the tempo: 0 or below (or NaN) is ignored.
    const float value = tempo.value.Evaluate(nullptr);
    if (value > 0.0f)
        engine->beatsPerMinute = value;
    return position;
}

const char* NotSimulatedCommand(CEngine* engine, const char* position, COMPILE_LOG* log,
                                const char* note)
{
    GLOBAL_PARAMETER ignored;
    position = ReadParameter(engine, position, log, ignored);
    if (position == nullptr)
        return nullptr;
    log->Print("%s", note);
    return position;
}

const char* MidikeyCommand(CEngine* engine, const char* position, COMPILE_LOG* log)
{
    GLOBAL_PARAMETER first;
    GLOBAL_PARAMETER second;
    GLOBAL_PARAMETER third;
    position = ReadParameter(engine, position, log, first);
    if (position != nullptr)
        position = ReadParameter(engine, position, log, second);
    if (position == nullptr)
        return nullptr;

    const int low = TruncToInt32(first.value.Evaluate(nullptr));
    int high = low;
    const GLOBAL_PARAMETER* box = &second;
    // A plain number (or upper-case note name) second means a range.
    if (second.value.kind == VALUE_FLOAT)
    {
        position = ReadParameter(engine, position, log, third);
        if (position == nullptr)
            return nullptr;
        high = TruncToInt32(second.value.Evaluate(nullptr));
        box = &third;
    }

    const char* name = NameOf(*box);
    if (name == nullptr)
    {
        log->Print("ERROR: Unknown error 17\n");
        return position;
    }
    if (engine->FindBox(name) == nullptr)
    {
        log->Print("ERROR: unknown box '%s' name\n", name);
        return nullptr;
    }
    engine->BindNotes(low, high, name);
    return position;
}

const char* PckeyCommand(CEngine* engine, const char* position, COMPILE_LOG* log)
{
    GLOBAL_PARAMETER key;
    GLOBAL_PARAMETER box;
    position = ReadParameter(engine, position, log, key);
    if (position != nullptr)
        position = ReadParameter(engine, position, log, box);
    if (position == nullptr)
        return nullptr;

    const char* keyText = NameOf(key);
    const char* name = NameOf(box);
    if (keyText == nullptr || keyText[0] == '\0' || name == nullptr)
    {
        log->Print("ERROR: pckey expects a key and a box name\n");
        return nullptr;
    }
    engine->BindKey(keyText[0], name);
    return position;
}

const char* CcvarCommand(CEngine* engine, const char* position, COMPILE_LOG* log)
{
    GLOBAL_PARAMETER controller;
    GLOBAL_PARAMETER variable;
    position = ReadParameter(engine, position, log, controller);
    if (position != nullptr)
        position = ReadParameter(engine, position, log, variable);
    if (position == nullptr)
        return nullptr;

    // The variable may be written as %M or as the text "M" (or the name M).
    char letter = '\0';
    if (variable.value.kind == VALUE_VARIABLE)
        letter = variable.text.back();
    else if (NameOf(variable) != nullptr)
        letter = NameOf(variable)[0];
    if (letter == '\0')
    {
        log->Print("ERROR: ccvar expects a variable\n");
        return nullptr;
    }
    engine->BindController(TruncToInt32(controller.value.Evaluate(engine)), letter);
    return position;
}

const char* GlobalCommand(CEngine* engine, const char* position, COMPILE_LOG* log)
{
    GLOBAL_PARAMETER variable;
    GLOBAL_PARAMETER value;
    position = ReadParameter(engine, position, log, variable);
    if (position == nullptr)
        return nullptr;
    if (variable.value.kind != VALUE_VARIABLE)
    {
        log->Print("ERROR: global expects a variable\n");
        return nullptr;
    }
    if (!variable.last)
    {
        position = ReadParameter(engine, position, log, value);
        if (position == nullptr)
            return nullptr;
    }

    // The letter is the second byte of the text, so a unit prefix in front
    // of the variable names the global "%".
    const char letter = variable.text[1];
    engine->BindVariables();
    if (variable.last)
        return position;

    const float newValue = value.value.Evaluate(engine);
    engine->ResolveVariable(letter);
    engine->BindVariables();
    if (VARIABLE_SLOT* slot = engine->FindSlot(letter))
        slot->Set(newValue);
    return position;
}

const char* RunCommand(CEngine* engine, const char* position, COMPILE_LOG* log)
{
    GLOBAL_PARAMETER box;
    position = ReadParameter(engine, position, log, box);
    if (position == nullptr)
        return nullptr;

    const char* name = NameOf(box);
    if (name == nullptr)
    {
        log->Print("ERROR: run expects a box name\n");
        return nullptr;
    }
    // A cut name would start some other box, or none.
    if (std::strlen(name) > static_cast<size_t>(kCommandNameLength))
    {
        log->Print("ERROR: box text too long for run\n");
        return nullptr;
    }
    engine->PushCommand(CMD_START_VOICE, name, 0, 0, 0);
    return position;
}

} // namespace

const char* ParseGlobalCommand(CEngine* engine, const char* position, COMPILE_LOG* log)
{
    SCRIPT_TOKEN keyword;
    ReadToken(position, keyword, LEX_STATEMENT);
    SkipToken(&position, log, LEX_STATEMENT);
    if (!PeekTokenIs(position, LEX_STATEMENT, TOKEN_OPEN_PAREN))
    {
        log->Print("Expected a '('\n");
        return nullptr;
    }

    const std::string& name = keyword.text;
    if (name == "samplerate")
        return SampleRateCommand(engine, position, log);
    if (name == "bpm")
        return BpmCommand(engine, position, log);
    if (name == "buffer")
        return NotSimulatedCommand(engine, position, log, "DAC buffer cycle is not simulated.\n");
    if (name == "framelength")
        return NotSimulatedCommand(engine, position, log, "FPS cycle is not simulated.\n");
    if (name == "midikey")
        return MidikeyCommand(engine, position, log);
    if (name == "pckey")
        return PckeyCommand(engine, position, log);
    if (name == "ccvar")
        return CcvarCommand(engine, position, log);
    if (name == "global")
        return GlobalCommand(engine, position, log);
    return RunCommand(engine, position, log);
}

void CEngine::CompileScript(const char* script, int32_t replyId)
{
    // However the compile ends (an allocation may fail), the boxes it
    // replaced go.
    struct RETIRE_REPLACED
    {
        CEngine* engine;
        ~RETIRE_REPLACED() { engine->RetireReplacedBoxes(); }
    } retire{this};
    COMPILE_LOG log;
    int parsedBoxes = 0;
    int parsedCommands = 0;
    const char* position = script;
    for (;;)
    {
        SCRIPT_TOKEN token;
        // A null text, or a bad variable's null position, falls to the syntax error.
        ReadToken(position, token, LEX_STATEMENT);
        if (token.type == TOKEN_END)
        {
            log.Print("Compilation successful. Parsed %d boxes and %d commands.\n", parsedBoxes,
                      parsedCommands);
            break;
        }
        if (token.type == TOKEN_IDENTIFIER || token.type == TOKEN_OPEN_BRACKET)
        {
            position = ParseBoxDefinition(this, position, &log, nullptr);
            if (position == nullptr)
                break;
            ++parsedBoxes;
        }
        else if (token.type == TOKEN_GLOBAL_COMMAND)
        {
            position = ParseGlobalCommand(this, position, &log);
            if (position == nullptr)
                break;
            ++parsedCommands;
        }
        else
        {
            log.Print("Syntax error. A global command or a box identifier expected.\n");
            break;
        }
    }
    if (replyId != 0)
        PushReply(replyId, log.text.c_str());
}
