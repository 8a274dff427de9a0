// Random and mutated scripts through the compiler, with recompiles and a few
// rendered samples between them so redefinitions meet playing boxes. Run in
// the sanitizer build, any out-of-bounds read, leak or double free shows up
// here. The seed is fixed: a failure reproduces.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Engine.h"
#include "EngineMessage.h"

namespace
{

std::vector<std::string> LoadCorpus()
{
    std::vector<std::string> scripts;
    const std::filesystem::path folder =
        std::filesystem::path(BRAMBOLD_SOURCE_DIR) / "tests" / "scripts" / "corpus";
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bmb")
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end()); // directory order must not change the run
    for (const auto& path : paths)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        scripts.push_back(content.str());
    }
    return scripts;
}

// Pieces that steer mutations into the parsers' corners.
const char* const kFragments[] = {
    "{",        "}",
    "(",        ")",
    "[",        "]",
    ":",        ",",
    "=",        "*",
    "%",        "%$",
    "%a",       "`",
    "\"",       "\\",
    "\\\\",     "//",
    "\n",       "\r\n",
    " ",        "~",
    "!",        "@",
    "#",        "-",
    "?",        "_",
    ".",        "0",
    "9",        "1.5.2",
    "C4",       "c4",
    "Bb9",      "@loop",
    "@release", "dur(",
    "if(",      "while(",
    "maxinst",  "group",
    "sqr",      "spawn",
    "own",      "let",
    "print(",   "push(",
    "pop(",     "samplerate",
    "bpm(",     "midikey(",
    "pckey(",   "ccvar(",
    "global(",  "run(",
    "buffer(",  "framelength(",
    "sin2pi(",  "nper(",
    "a = {",    "b:%x:%y = {",
    "a: 1: 2",  "99999999999999999999999999999999999999999",
};

class Mutator
{
public:
    Mutator(const std::vector<std::string>& seeds, uint32_t seed) : corpus(seeds), random(seed) {}

    std::string Next()
    {
        if (Below(20) == 0)
            return RandomBytes();
        std::string script = corpus[Below(corpus.size())];
        const size_t edits = 1 + Below(8);
        for (size_t i = 0; i < edits; ++i)
            Mutate(script);
        return script;
    }

private:
    size_t Below(size_t bound)
    {
        return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
    }

    std::string RandomBytes()
    {
        std::string bytes(Below(200), '\0');
        for (char& c : bytes)
            c = static_cast<char>(1 + Below(255)); // no NUL: the text ends there anyway
        return bytes;
    }

    void Mutate(std::string& script)
    {
        const size_t at = Below(script.size() + 1);
        switch (Below(5))
        {
        case 0: // insert a fragment
            script.insert(at, kFragments[Below(std::size(kFragments))]);
            break;
        case 1: // overwrite a byte
            if (at < script.size())
                script[at] = static_cast<char>(1 + Below(255));
            break;
        case 2: // delete a run
            script.erase(at, Below(16));
            break;
        case 3: // duplicate a run
            script.insert(at, script.substr(Below(script.size() + 1), Below(40)));
            break;
        default: // splice in part of another seed
        {
            const std::string& other = corpus[Below(corpus.size())];
            script.insert(at, other.substr(Below(other.size() + 1), Below(80)));
            break;
        }
        }
    }

    const std::vector<std::string>& corpus;
    std::mt19937 random;
};

TEST(CompilerFuzzTest, MutatedScriptsCompileWithoutFault)
{
    const std::vector<std::string> corpus = LoadCorpus();
    ASSERT_FALSE(corpus.empty());
    Mutator mutator(corpus, 20240611);

    constexpr int kEngines = 60;
    constexpr int kCompilesPerEngine = 200;
    int32_t replyId = 1;
    std::vector<std::string> silent;    // scripts whose compilation answered no message
    testing::internal::CaptureStdout(); // compile messages and prints
    for (int e = 0; e < kEngines; ++e)
    {
        CEngine engine(e % 2 == 0 ? 48000 : 0);
        for (int i = 0; i < kCompilesPerEngine; ++i)
        {
            const std::string script = mutator.Next();
            engine.CompileScript(script.c_str(), replyId);
            // Every compilation, however it ends, answers with a log that
            // says something.
            int replies = 0;
            ENGINE_MESSAGE message;
            while (engine.PopMessage(message))
                if (message.kind == MSG_REPLY && message.replyId == replyId && message.text[0])
                    ++replies;
            if (replies != 1)
                silent.push_back(script);
            ++replyId;

            engine.BuildBoxList();
            float sample = 0.0f;
            for (int s = 0; s < 8; ++s)
                engine.RenderSample(sample);
            while (engine.PopMessage(message))
            {
            }
            if (i % 50 == 49)
                engine.Reset();
        }
    }
    testing::internal::GetCapturedStdout();
    for (const std::string& script : silent)
        ADD_FAILURE() << "no compile log for:\n" << script;
}

} // namespace
