// Script files on disk: the bytes written for a text, the text read back,
// what a failed read or write leaves behind, and saves through links into
// pipes and devices.

#include "ProcessorTestSupport.h"
#include "ScriptFile.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using ::testing::ElementsAre;

namespace
{
// Builds the text from an explicit byte count rather than from a terminator, so each case's bytes
// arrive in the string as written; the count is narrowed to int, which the short test strings fit.
juce::String FromUtf8(const std::string& bytes)
{
    return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

// Each test gets its own scratch folder. The member initialisers pick a fresh temporary name,
// SetUp makes it a directory, and the destructor removes it with everything inside, so files and
// links left by one test never reach the next.
class ScriptFileTest : public ::testing::Test
{
protected:
    ~ScriptFileTest() override { folder.deleteRecursively(); }

    // Names of everything in the folder, temporary files included.
    std::vector<std::string> FolderContents() const
    {
        // Lists only the top level, files and folders alike, so a stray temporary file beside the
        // script shows up as an extra name.
        std::vector<std::string> names;
        for (const auto& entry :
             juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
            names.push_back(entry.getFile().getFileName().toStdString());
        // Sorted so that ElementsAre can give the expected names in alphabetical order, whatever
        // order the directory yields them in.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Only a name is reserved here; the folder itself does not exist until SetUp creates it.
    juce::File folder = juce::File::createTempFile("scripts");
    juce::File script = folder.getChildFile("tune.bmb");

    // An ASSERT in SetUp ends the test before its body runs, so no test writes into a folder that
    // was never made.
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

// Three checks in turn: what the writer puts on disk, that reading returns exactly those bytes,
// and that writing what was read changes nothing. For LineFeeds, each of the four lone LFs in
// "\na\n\nb\n" gains a CR, giving "\r\na\r\n\r\nb\r\n". Read back, the text stays in CRLF form,
// and a second write finds no lone LF left to change.
TEST_P(ScriptFileRoundTripTest, WritesLoneLineFeedsAsCrLfAndReadsTheBytesBackUnchanged)
{
    const ROUND_TRIP_CASE& c = GetParam();
    ASSERT_TRUE(WriteScriptFile(script, FromUtf8(c.text)));
    EXPECT_EQ(Bytes(script), c.bytes);

    // Starting from a non-empty value shows that the read replaces the string instead of appending
    // to it; in the Empty case the result must come back as "".
    juce::String read = "stale";
    ASSERT_TRUE(ReadScriptFile(script, read));
    // Compared with the file bytes, not with the case text: reading does not turn CRLF back into
    // LF.
    EXPECT_EQ(read.toStdString(), c.bytes);

    // A file in the written form goes back to disk byte for byte.
    ASSERT_TRUE(WriteScriptFile(script, read));
    EXPECT_EQ(Bytes(script), c.bytes);
}

// Mixed shows that the rule applies to each LF on its own. In "a\r\rb\n\r\n" the two lone CRs
// stay, the LF after b becomes CRLF, and the CRLF already present is not doubled into CR CR LF.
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

// The three-byte mark at the start is dropped on reading, and the rest comes through with its CRLF
// intact.
TEST_F(ScriptFileTest, ReadsAFileWithAByteOrderMarkAsItsText)
{
    WriteBytes(script, "\xEF\xBB\xBF"
                       "a\r\n");
    juce::String read;
    ASSERT_TRUE(ReadScriptFile(script, read));
    EXPECT_EQ(read, "a\r\n");
}

// The 5000-byte file must not leave its tail behind the 7 new bytes, and the single name in the
// folder shows that no temporary file outlived the save.
TEST_F(ScriptFileTest, ReplacesALongerFileWholly)
{
    WriteBytes(script, std::string(5000, 'x'));
    ASSERT_TRUE(WriteScriptFile(script, "short\n"));
    EXPECT_EQ(Bytes(script), "short\r\n");
    EXPECT_THAT(FolderContents(), ElementsAre("tune.bmb"));
}

// Matching 0600 afterwards shows that the mode was carried over to the new file; masking with 0777
// leaves out the file-type bits.
TEST_F(ScriptFileTest, KeepsTheOldFilesPermissions)
{
    WriteBytes(script, "old");
    ASSERT_EQ(chmod(script.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE(WriteScriptFile(script, "new"));
    struct stat status = {};
    ASSERT_EQ(stat(script.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Each place fails for a different reason. Afterwards the neighbouring file keeps its bytes and
// the folder holds only the two entries made here, so no failed attempt left a temporary file.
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
    // 500 copies of "x\n" become 1500 bytes once each LF gains a CR, far past the 64-byte limit;
    // the 18-byte old file was written before the limit was set.
    const bool written = WriteScriptFile(script, juce::String::repeatedString("x\n", 500));
    // Both settings go back straight away, so later writes in this process are not capped.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    // The save failed, yet the name still holds the 18 old bytes and nothing else is left in the
    // folder.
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
        // Each read starts from the same non-empty text, so any change made on failure would show.
        juce::String text = "before";
        EXPECT_FALSE(ReadScriptFile(file, text));
        EXPECT_EQ(text, "before");
    }
}

namespace
{
// The target of the links lives in a folder of its own, as a script kept
// under version control elsewhere.
class ScriptFileLinkTest : public ScriptFileTest
{
protected:
    // The target gets mode 0640 so that the link tests can check a save through links keeps it.
    void SetUp() override
    {
        ScriptFileTest::SetUp();
        ASSERT_TRUE(elsewhere.createDirectory());
        WriteBytes(target, "old");
        ASSERT_EQ(chmod(target.getFullPathName().toRawUTF8(), 0640), 0);
    }
    // Runs before the base destructor, so the target's folder is removed first and the script
    // folder after it.
    ~ScriptFileLinkTest() override { elsewhere.deleteRecursively(); }

    // The link stores pointsAt as given; a relative value is resolved from the link's own folder,
    // not from the working directory.
    void Link(const juce::File& link, const juce::String& pointsAt)
    {
        ASSERT_EQ(symlink(pointsAt.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    }
    std::string PointsAt(const juce::File& link) const
    {
        // Reads back the text stored in the link itself, not the file it resolves to, which is how
        // the tests see that a link was left as it was.
        return link.getNativeLinkedTarget().toStdString();
    }

    juce::File elsewhere = juce::File::createTempFile("kept");
    juce::File target = elsewhere.getChildFile("real.bmb");
};

struct LINK_CASE
{
    const char* name;
    // Links made in the script folder, in order, each as (name, points at);
    // "@" stands for the target's full path. The first one is saved.
    std::vector<std::pair<const char*, const char*>> links;
};

class ScriptFileLinkCaseTest : public ScriptFileLinkTest,
                               public ::testing::WithParamInterface<LINK_CASE>
{
};
} // namespace

// Links are made in list order, so a link in a chain may name one that is made after it; the first
// name is the one saved. For Chain, tune.bmb points at hop.bmb and hop.bmb at the target's full
// path. The folder must then end with exactly 2 entries, both still links, while only the target
// takes the new bytes and keeps its 0640 mode.
TEST_P(ScriptFileLinkCaseTest, SavesIntoTheFinalTargetAndKeepsTheLinks)
{
    // A path of the form "../<other folder>/real.bmb", as a relative link written in the script
    // folder needs it.
    const juce::String relativeTarget = target.getRelativePathFrom(folder);
    for (const auto& [name, pointsAt] : GetParam().links)
        Link(folder.getChildFile(name), juce::String(pointsAt)
                                            .replace("@", target.getFullPathName())
                                            .replace("~", relativeTarget));
    const juce::File saved = folder.getChildFile(GetParam().links.front().first);

    ASSERT_TRUE(WriteScriptFile(saved, "new\n"));
    EXPECT_EQ(Bytes(target), "new\r\n");
    for (const auto& [name, pointsAt] : GetParam().links)
        EXPECT_TRUE(folder.getChildFile(name).isSymbolicLink()) << name;
    struct stat status = {};
    ASSERT_EQ(stat(target.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // No temporary file is left in either folder.
    EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ(
        static_cast<size_t>(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories)),
        GetParam().links.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptFileLinkCaseTest,
    ::testing::Values(LINK_CASE{"Absolute", {{"tune.bmb", "@"}}},
                      // "~" is the target's path relative to the script folder.
                      LINK_CASE{"Relative", {{"tune.bmb", "~"}}},
                      LINK_CASE{"Chain", {{"tune.bmb", "hop.bmb"}, {"hop.bmb", "@"}}},
                      LINK_CASE{
                          "ChainOfThree",
                          {{"tune.bmb", "one.bmb"}, {"one.bmb", "two.bmb"}, {"two.bmb", "~"}}}),
    CaseName());

// The link is dangling when the save starts. The file is created at the place it names, and the
// link keeps its text.
TEST_F(ScriptFileLinkTest, ALinkToAFileNotYetThereCreatesIt)
{
    ASSERT_TRUE(target.deleteFile());
    Link(script, target.getFullPathName());
    ASSERT_TRUE(WriteScriptFile(script, "new"));
    EXPECT_EQ(Bytes(target), "new");
    EXPECT_EQ(PointsAt(script), target.getFullPathName().toStdString());
}

// tune.bmb and back.bmb point at each other, so resolving never ends. The save must give up, with
// both links and their texts as they were and no third entry.
TEST_F(ScriptFileLinkTest, ALoopOfLinksFailsAndChangesNothing)
{
    Link(script, "back.bmb");
    Link(folder.getChildFile("back.bmb"), "tune.bmb");
    EXPECT_FALSE(WriteScriptFile(script, "new"));
    EXPECT_EQ(PointsAt(script), "back.bmb");
    EXPECT_EQ(PointsAt(folder.getChildFile("back.bmb")), "tune.bmb");
    EXPECT_THAT(FolderContents(), ElementsAre("back.bmb", "tune.bmb"));
}

// Watches the folder for every event during a save over an existing file, then keeps only the
// events on tune.bmb. The expected list holds one move into the name and nothing else: no open,
// modify or delete.
TEST_F(ScriptFileTest, TheNameHoldsTheOldFileUntilOneRenameBringsTheNew)
{
    WriteBytes(script, "old");
    // Non-blocking, so the drain loop ends when read reports no more queued events instead of
    // waiting.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.getFullPathName().toRawUTF8(), IN_ALL_EVENTS), 0);
    ASSERT_TRUE(WriteScriptFile(script, "new"));

    // Anything else done to the name (a write into the old file, a delete
    // before the move) could leave a crash with a partial file or none.
    std::vector<uint32_t> eventsOnTheName;
    // Aligned so that the records can be read through an inotify_event pointer.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events about the watched folder itself carry no name; names are padded with NULs, so
            // the string stops at the real end.
            if (event->len > 0 && std::string(event->name) == "tune.bmb")
                eventsOnTheName.push_back(event->mask);
            // Each record is its fixed header plus len bytes of padded name, so this steps to the
            // next record in the same buffer.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    close(watch);
    EXPECT_THAT(eventsOnTheName, ElementsAre(IN_MOVED_TO));
    EXPECT_EQ(Bytes(script), "new");
}

TEST_F(ScriptFileTest, APipeIsWrittenIntoAndStaysAPipe)
{
    ASSERT_EQ(mkfifo(script.getFullPathName().toRawUTF8(), 0644), 0);
    // The read end is opened first and without blocking, so the pipe has a reader when the save
    // opens it for writing.
    const int reader = open(script.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const bool written = WriteScriptFile(script, "a\nb");
    char buffer[64] = {};
    // Runs after the save has returned; the 4 bytes "a\r\nb" fit easily in the pipe and in the
    // buffer.
    const ssize_t got = read(reader, buffer, sizeof buffer);
    close(reader);

    EXPECT_TRUE(written);
    // A failed read returns -1; clamping it to 0 gives an empty string, so the comparison fails
    // instead of building a string of negative size.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0))), "a\r\nb");
    struct stat status = {};
    // lstat, not stat, so a pipe swapped for a regular file or a link would be seen.
    ASSERT_EQ(lstat(script.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_THAT(FolderContents(), ElementsAre("tune.bmb"));
}

TEST_F(ScriptFileTest, APipeWithoutAReaderFailsInsteadOfWaiting)
{
    ASSERT_EQ(mkfifo(script.getFullPathName().toRawUTF8(), 0644), 0);
    // Nothing opens the read end here, so a save that waited for a reader would never return and
    // the test would hang.
    EXPECT_FALSE(WriteScriptFile(script, "a"));
    EXPECT_THAT(FolderContents(), ElementsAre("tune.bmb"));
}

// A write to a pipe whose readers have all gone raises SIGPIPE, whose default action ends the
// process. The test therefore finishes only if the save keeps that signal from ending it and
// reports a failure instead.
TEST_F(ScriptFileTest, APipeWhoseReaderLeavesFailsTheSaveNotTheProgram)
{
    ASSERT_EQ(mkfifo(script.getFullPathName().toRawUTF8(), 0644), 0);
    const int reader = open(script.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Reads a little of the text, then goes away while the save still writes.
    // (The wait is only a bound should the save never write.)
    std::thread readALittle(
        [reader]
        {
            pollfd readable = {reader, POLLIN, 0};
            // Waits until the save has put data in the pipe, for at most ten seconds.
            EXPECT_EQ(poll(&readable, 1, 10000), 1);
            char buffer[16];
            EXPECT_GT(read(reader, buffer, sizeof buffer), 0);
            close(reader);
        });
    // Far more than a pipe holds.
    const bool written = WriteScriptFile(script, juce::String::repeatedString("x", 1 << 20));
    readALittle.join();
    EXPECT_FALSE(written);
}

namespace
{
// A character device to create in the scratch folder, given by its device number, and whether a
// save into it should succeed.
struct DEVICE_CASE
{
    const char* name;
    unsigned int major;
    unsigned int minor;
    bool takesWrites;
};

class ScriptFileDeviceTest : public ScriptFileTest,
                             public ::testing::WithParamInterface<DEVICE_CASE>
{
};
} // namespace

// Copies of the system's devices, made in the scratch folder.
TEST_P(ScriptFileDeviceTest, ADeviceIsWrittenIntoAndStaysADevice)
{
    const DEVICE_CASE& c = GetParam();
    const dev_t device = makedev(c.major, c.minor);
    // mknod needs privilege, so unprivileged runs skip this test.
    if (mknod(script.getFullPathName().toRawUTF8(), S_IFCHR | 0666, device) != 0)
        GTEST_SKIP() << "making a device node needs root";

    // The result must follow the device: the same save succeeds on one device and fails on the
    // other.
    EXPECT_EQ(WriteScriptFile(script, "a\n"), c.takesWrites);
    struct stat status = {};
    ASSERT_EQ(lstat(script.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    // An unchanged device number shows that the node was written through, not replaced by a new
    // one.
    EXPECT_EQ(status.st_rdev, device);
    EXPECT_THAT(FolderContents(), ElementsAre("tune.bmb"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptFileDeviceTest,
                         // A disk that is always full, and one that takes everything.
                         ::testing::Values(DEVICE_CASE{"Full", 1, 7, false},
                                           DEVICE_CASE{"Null", 1, 3, true}),
                         CaseName());
