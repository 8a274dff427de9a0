// Offline renderer: compiles a script, starts one box and renders it.
//
//   render_script SCRIPT BOX [--note N] [--velocity V] [--rate HZ]
//                 [--seconds S | --samples N] [--wav FILE [--pcm16]] [--print]
//
// BOX is a start text as a note binding gives it ("lead" or "lead:2:c4");
// V is a MIDI velocity, 0 to 127. Samples are the engine's output (the mix
// divided by 10). --print writes one sample per line to standard output,
// after the compile log.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine.h"

namespace
{
// samples stays at -1 unless --samples is given, and any value of 0 or more takes precedence over
// seconds.
struct OPTIONS
{
    std::string scriptPath;
    std::string boxText;
    int note = 60;
    int velocity = 127;
    int rate = 48000;
    double seconds = 1.0;
    long long samples = -1;
    std::string wavPath;
    bool pcm16 = false;
    bool print = false;
};

void Usage()
{
    std::fprintf(stderr, "usage: render_script SCRIPT BOX [--note N] [--velocity V] [--rate HZ]\n"
                         "       [--seconds S | --samples N] [--wav FILE [--pcm16]] [--print]\n");
}

// An option that takes a value must have one more argument after it. Otherwise, as the last
// argument, it falls through to the "--" branch and parsing fails. Numbers are read with atoi,
// atof and atoll, which give 0 for text that is not a number. Only the rate is then checked, for
// being positive.
bool ParseOptions(int argc, char** argv, OPTIONS& options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--pcm16")
            options.pcm16 = true;
        else if (arg == "--print")
            options.print = true;
        else if (arg == "--note" && hasValue)
            options.note = std::atoi(argv[++i]);
        else if (arg == "--velocity" && hasValue)
            options.velocity = std::atoi(argv[++i]);
        else if (arg == "--rate" && hasValue)
            options.rate = std::atoi(argv[++i]);
        else if (arg == "--seconds" && hasValue)
            options.seconds = std::atof(argv[++i]);
        else if (arg == "--samples" && hasValue)
            options.samples = std::atoll(argv[++i]);
        else if (arg == "--wav" && hasValue)
            options.wavPath = argv[++i];
        else if (arg.rfind("--", 0) == 0)
            return false;
        else
            positional.push_back(arg);
    }
    // Exactly two plain arguments are required: the script path, then the box text.
    if (positional.size() != 2 || options.rate <= 0)
        return false;
    options.scriptPath = positional[0];
    options.boxText = positional[1];
    return true;
}

// Writes the lowest byte first. For example, 0x12345678 with 4 bytes becomes 78 56 34 12.
void PutLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Builds a 44-byte RIFF header, followed by the samples as mono 16-bit PCM or 32-bit float. The
// whole file is assembled in memory and written at once.
bool WriteWav(const std::string& path, const std::vector<float>& samples, int rate, bool pcm16)
{
    const uint32_t bytesPerSample = pcm16 ? 2 : 4;
    const auto dataSize = static_cast<uint32_t>(samples.size() * bytesPerSample);
    std::string out;
    out += "RIFF";
    // The RIFF size counts everything after its own field: the 36 header bytes that follow plus
    // the data.
    PutLittleEndian(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, pcm16 ? 1 : 3, 2); // PCM or IEEE float
    PutLittleEndian(out, 1, 2);             // mono
    PutLittleEndian(out, static_cast<uint32_t>(rate), 4);
    // The byte rate for mono is rate times bytes per sample, for example 48000 times 2, which is
    // 96000, with --pcm16.
    PutLittleEndian(out, static_cast<uint32_t>(rate) * bytesPerSample, 4);
    PutLittleEndian(out, bytesPerSample, 2);
    PutLittleEndian(out, bytesPerSample * 8, 2);
    out += "data";
    PutLittleEndian(out, dataSize, 4);
    for (float sample : samples)
    {
        if (pcm16)
        {
            const float clamped = std::fmax(-1.0f, std::fmin(1.0f, sample));
            // Samples are clamped to -1..1 and scaled by 32767, so -1 becomes -32767. lrint rounds
            // to nearest, so 0.5, which scales to 16383.5, becomes 16384.
            const auto value = static_cast<int16_t>(std::lrint(clamped * 32767.0f));
            PutLittleEndian(out, static_cast<uint16_t>(value), 2);
        }
        else
        {
            uint32_t bits = 0;
            // The float's bits are copied and then written low byte first, so the file is
            // little-endian whatever the host's byte order.
            std::memcpy(&bits, &sample, sizeof bits);
            PutLittleEndian(out, bits, 4);
        }
    }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // The stream's state after the write tells whether opening or writing failed.
    return static_cast<bool>(file);
}
} // namespace

int main(int argc, char** argv)
{
    OPTIONS options;
    if (!ParseOptions(argc, argv, options))
    {
        Usage();
        // Exit code 2 is for usage errors. Failures to read or write files, and a rejected box
        // text, give 1.
        return 2;
    }
    std::ifstream file(options.scriptPath, std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "cannot read %s\n", options.scriptPath.c_str());
        return 1;
    }
    // Reads the whole script file into one string.
    const std::string script((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());

    CEngine engine(options.rate);
    // The result of the compile push is not checked. Only the start-voice push is, where a return
    // of 0 is reported as box text that is too long.
    engine.PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0);
    if (engine.PushCommand(CMD_START_VOICE, options.boxText.c_str(), 0, options.note,
                           options.velocity) == 0)
    {
        std::fprintf(stderr, "box text too long: %s\n", options.boxText.c_str());
        return 1;
    }

    // For example, --seconds 0.5 at 48000 Hz gives 24000 samples, with the fraction truncated. A
    // negative count reserves nothing and renders nothing.
    const long long count = options.samples >= 0
                                ? options.samples
                                : static_cast<long long>(options.seconds * options.rate);
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (long long i = 0; i < count; ++i)
    {
        float sample = 0.0f;
        engine.RenderSample(sample);
        samples.push_back(sample);
    }

    if (options.print)
        for (float sample : samples)
            std::printf("%.9g\n", static_cast<double>(sample));
    // A WAV file is written only when --wav gives a path, after any printing.
    if (!options.wavPath.empty() &&
        !WriteWav(options.wavPath, samples, options.rate, options.pcm16))
    {
        std::fprintf(stderr, "cannot write %s\n", options.wavPath.c_str());
        return 1;
    }
    return 0;
}
