// Script files on disk: the bytes written for a text, the text read back, and
// what a failed read or write leaves behind.

#include "ProcessorTestSupport.h"
#include "ScriptFile.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

using ::testing::ElementsAre;

namespace
{
juce::String FromUtf8(const std::string& bytes)
{
    return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

class ScriptFileTest : public ::testing::Test
{
protected:
    ~ScriptFileTest() override { folder.deleteRecursively(); }

    // Names of everything in the folder, temporary files included.
    std::vector<std::string> FolderContents() const
    {
        std::vector<std::string> names;
        for (const auto& entry :
             juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
            names.push_back(entry.getFile().getFileName().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    juce::File folder = juce::File::createTempFile("scripts");
    juce::File script = folder.getChildFile("tune.bmb");

    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
};

struct ROUND_TRIP_CASE
{
    const char* name;
    std::string text;  // the document, as UTF-8
    std::string bytes; // the file
};

class ScriptFileRoundTripTest : public ScriptFileTest,
                                public ::testing::WithParamInterface<ROUND_TRIP_CASE>
{
};
} // namespace

TEST_P(ScriptFileRoundTripTest, WritesLoneLineFeedsAsCrLfAndReadsTheBytesBackUnchanged)
{
    const ROUND_TRIP_CASE& c = GetParam();
    ASSERT_TRUE(WriteScriptFile(script, FromUtf8(c.text)));
    EXPECT_EQ(Bytes(script), c.bytes);

    juce::String read = "stale";
    ASSERT_TRUE(ReadScriptFile(script, read));
    EXPECT_EQ(read.toStdString(), c.bytes);

    // A file in the written form goes back to disk byte for byte.
    ASSERT_TRUE(WriteScriptFile(script, read));
    EXPECT_EQ(Bytes(script), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptFileRoundTripTest,
    ::testing::Values(ROUND_TRIP_CASE{"Empty", "", ""},
                      ROUND_TRIP_CASE{"NoLineEnd", "a = { sqr(8) }", "a = { sqr(8) }"},
                      ROUND_TRIP_CASE{"LineFeeds", "\na\n\nb\n", "\r\na\r\n\r\nb\r\n"},
                      ROUND_TRIP_CASE{"CrLfKept", "a\r\nb\r\n", "a\r\nb\r\n"},
                      ROUND_TRIP_CASE{"LoneCrKept", "a\rb\r", "a\rb\r"},
                      ROUND_TRIP_CASE{"Mixed", "a\r\rb\n\r\n", "a\r\rb\r\n\r\n"},
                      ROUND_TRIP_CASE{"Utf8WithoutByteOrderMark",
                                      "// \xC3\xA9t\xC3\xA9 \xE2\x99\xAA\n",
                                      "// \xC3\xA9t\xC3\xA9 \xE2\x99\xAA\r\n"}),
    CaseName());

TEST_F(ScriptFileTest, ReadsAFileWithAByteOrderMarkAsItsText)
{
    WriteBytes(script, "\xEF\xBB\xBF"
                       "a\r\n");
    juce::String read;
    ASSERT_TRUE(ReadScriptFile(script, read));
    EXPECT_EQ(read, "a\r\n");
}

TEST_F(ScriptFileTest, ReplacesALongerFileWholly)
{
    WriteBytes(script, std::string(5000, 'x'));
    ASSERT_TRUE(WriteScriptFile(script, "short\n"));
    EXPECT_EQ(Bytes(script), "short\r\n");
    EXPECT_THAT(FolderContents(), ElementsAre("tune.bmb"));
}

TEST_F(ScriptFileTest, KeepsTheOldFilesPermissions)
{
    WriteBytes(script, "old");
    ASSERT_EQ(chmod(script.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE(WriteScriptFile(script, "new"));
    struct stat status = {};
    ASSERT_EQ(stat(script.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ScriptFileTest, UnwritablePlacesFailAndLeaveNothingBehind)
{
    WriteBytes(folder.getChildFile("plain.txt"), "keep");
    ASSERT_TRUE(folder.getChildFile("folder.bmb").createDirectory());
    const juce::File places[] = {
        folder.getChildFile("missing/tune.bmb"),   // no such folder
        folder.getChildFile("plain.txt/tune.bmb"), // a file where the folder should be
        folder.getChildFile("folder.bmb"),         // a folder where the file should be
    };
    for (const juce::File& place : places)
    {
        SCOPED_TRACE(place.getFullPathName());
        EXPECT_FALSE(WriteScriptFile(place, "a\n"));
    }
    EXPECT_EQ(Bytes(folder.getChildFile("plain.txt")), "keep");
    EXPECT_THAT(FolderContents(), ElementsAre("folder.bmb", "plain.txt"));
}

TEST_F(ScriptFileTest, AWriteThatRunsOutOfSpaceKeepsTheOldFile)
{
    const std::string old = "old = { sqr(8) }\r\n";
    WriteBytes(script, old);

    // A file-size limit makes the disk run out after 64 bytes; the signal it
    // raises would end the test.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = WriteScriptFile(script, juce::String::repeatedString("x\n", 500));
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Bytes(script), old);
    EXPECT_THAT(FolderContents(), ElementsAre("tune.bmb"));
}

TEST_F(ScriptFileTest, FilesThatCannotBeReadLeaveTheTextUntouched)
{
    ASSERT_TRUE(folder.getChildFile("folder.bmb").createDirectory());
    const juce::File unreadable[] = {
        folder.getChildFile("missing.bmb"),
        folder.getChildFile("folder.bmb"),
        // Exists, opens, and fails on its first read, even for root.
        juce::File("/proc/self/mem"),
    };
    for (const juce::File& file : unreadable)
    {
        SCOPED_TRACE(file.getFullPathName());
        juce::String text = "before";
        EXPECT_FALSE(ReadScriptFile(file, text));
        EXPECT_EQ(text, "before");
    }
}
