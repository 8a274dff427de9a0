/*
 * Checks how the manual is built and exported: `BuildManual` gives a fixed HTML head, a centred
 * logo embedded as base64 PNG, one chapter div per lesson and a fixed closing. The helpers rebuild
 * the expected pieces (`Text`, `Code`, `kEmpty`), and `Chapters` cuts off the head, logo and
 * closing so tests can compare chapters alone. `ExportManual` and `ExportDocumentation` write
 * `brambold-manual.html` to the current directory. Their tests use a fixture that moves each test
 * into a fresh scratch directory and moves back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BuiltInDocuments.h"
#include "Logo.h"
#include "ManualExport.h"

namespace
{
const std::string kHead =
    "<html><head><style>\r\n"
    "body { width: 800px; margin-left: auto; margin-right: auto; }\r\n"
    ".chapter { margin-top: 20px; margin-bottom: 20px; background-color: #f0f0f0; padding: "
    "10pt; }\r\n"
    ".text {font-family: consolas, courier new; white-space: pre; font-size: 10pt; "
    "display:block; }\r\n"
    ".code {font-family: consolas, courier new; white-space: pre; color: #0000ff; "
    "margin-left: 30pt; font-size: 8pt; display:block; }\r\n"
    "</style></head>\r\n<body>\r\n";
const std::string kLogoOpen = "<p style='text-align:center'><img src='data:image/png;base64,";
const std::string kLogoClose = "' /></p>";
const std::string kClosing = "\r\n</body></html>";
const std::string kEmpty = "<div class='empty'>&nbsp;</div>\r\n";

std::string Text(const std::string& line)
{
    return "<div class='text'>" + line + "</div>\r\n";
}

std::string Code(const std::string& line)
{
    return "<div class='code'>" + line + "</div>\r\n";
}

// The manual without its fixed head and logo paragraph.
std::string Chapters(const std::string& manual)
{
    // Cuts at the first logo close and drops the closing from the end; e.g. head + logo + "X" +
    // closing gives "X". The manual must contain the logo close and end with `kClosing`.
    const std::size_t start = manual.find(kLogoClose) + kLogoClose.size();
    return manual.substr(start, manual.size() - start - kClosing.size());
}

// Collects 6 bits per character and emits a byte whenever 8 or more are pending; four characters
// give 24 bits, three bytes. Three characters before a '=' give 18 bits, two bytes, and the 2
// spare bits are dropped.
std::vector<unsigned char> DecodeBase64(const std::string& text)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> bytes;
    unsigned long bits = 0;
    int count = 0;
    for (char c : text)
    {
        if (c == '=')
            break;
        // The character's position in the alphabet is its 6-bit value.
        bits = (bits << 6) | alphabet.find(c);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            // After taking 8, `count` bits stay unconsumed below the byte, so shifting by `count`
            // and masking picks the oldest 8.
            bytes.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs each test in a scratch directory of its own, since the manual is
// written to the current directory.
class ManualExportFile : public ::testing::Test
{
protected:
    // `mkdtemp` fills in the X's in place and creates the directory. The working directory is
    // saved before `chdir`, so `TearDown` can go back.
    void SetUp() override
    {
        char pattern[] = "/tmp/brambold-manual-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        char* cwd = getcwd(nullptr, 0);
        previous = cwd;
        std::free(cwd);
        ASSERT_EQ(chdir(directory.c_str()), 0);
    }

    // Returns first, then removes the manual either as a file or as a directory (the failing-open
    // test leaves a directory by that name). `rmdir` of the scratch directory only succeeds once
    // it is empty.
    void TearDown() override
    {
        EXPECT_EQ(chdir(previous.c_str()), 0);
        std::remove((directory + "/brambold-manual.html").c_str());
        rmdir((directory + "/brambold-manual.html").c_str());
        rmdir(directory.c_str());
    }

    std::string directory;
    std::string previous;
};
} // namespace

TEST(ManualExport, HeadAndLogoComeFirstAndAnEmptyListWritesNoChapter)
{
    const std::string manual = BuildManual({});
    // `rfind` at position 0 only matches a prefix, so this asserts the manual starts with head and
    // logo opening.
    ASSERT_EQ(manual.rfind(kHead + kLogoOpen, 0), 0u);
    const std::size_t logoStart = kHead.size() + kLogoOpen.size();
    const std::size_t logoEnd = manual.find(kLogoClose);
    ASSERT_NE(logoEnd, std::string::npos);
    const std::string base64 = manual.substr(logoStart, logoEnd - logoStart);
    // Padded base64 takes 4 characters per 3 bytes, rounded up; e.g. 10 bytes give (12 / 3) * 4 =
    // 16 characters.
    EXPECT_EQ(base64.size(), (logoPngSize + 2) / 3 * 4);
    EXPECT_EQ(base64.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(DecodeBase64(base64), std::vector<unsigned char>(logoPng, logoPng + logoPngSize));
    // With no lessons, the logo close is followed directly by the closing.
    EXPECT_EQ(manual.substr(logoEnd), kLogoClose + kClosing);
}

TEST(ManualExport, EachLessonLineBecomesOneLineOfItsChapter)
{
    struct CASE
    {
        const char* lesson;
        std::string chapter;
    };
    // Each case pairs one lesson's text with the chapter body it must produce.
    const std::vector<CASE> cases = {
        // The leading empty line writes nothing; the line end added behind
        // every text makes the closing empty line.
        {"\n// ** TOPIC **\n// ---------\n\n// Prose.\n   code(1)\n",
         Text("** TOPIC **") + Text("---------") + kEmpty + Text("Prose.") + Code("   code(1)") +
             kEmpty},
        {"\n//\n//  indented\n///slash\n", Text("") + Text(" indented") + Text("/slash") + kEmpty},
        {"\nx\n/\n/y\n", Code("x") + kEmpty + Code("y") + kEmpty},
        {"\n\tcode\n   code\n", Code("\tcode") + Code("   code") + kEmpty},
        {"\n// windows\r\ncode\r\n", Text("windows") + Code("code") + kEmpty},
        // Without a leading empty line, the first empty line anywhere is lost.
        {"a\n\nb\n", Code("a") + Code("b") + kEmpty},
        {"a\n", Code("a")},
        // Markup characters are escaped, so "<expression>" shows in a browser.
        {"\n// a <expression> & b > c\n   if(%a < 1)\n",
         Text("a &lt;expression&gt; &amp; b &gt; c") + Code("   if(%a &lt; 1)") + kEmpty},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.lesson);
        // One lesson; its flag and title must leave no trace in the output.
        const std::string manual = BuildManual({{false, "title never shown", c.lesson}});
        EXPECT_EQ(Chapters(manual), "<div class='chapter'>" + c.chapter + "</div>");
    }
}

TEST(ManualExport, ChaptersFollowTheLessonsInOrderWithoutTitles)
{
    // The two lessons differ in their flag, yet both give the same chapter form.
    const std::string manual =
        BuildManual({{false, "First", "\n// one\n"}, {true, "Second", "\n// two\n"}});
    EXPECT_EQ(Chapters(manual), "<div class='chapter'>" + Text("one") + kEmpty + "</div>" +
                                    "<div class='chapter'>" + Text("two") + kEmpty + "</div>");
}

TEST(ManualExport, EveryBuiltInLessonOpensWithItsHeadingAndClosesWithAnEmptyLine)
{
    // Walks the chapters in lesson order, each lesson's chapter starting where the previous one
    // ended.
    const std::string chapters = Chapters(BuildManual(builtInLessons));
    std::size_t position = 0;
    for (const BUILT_IN_DOCUMENT& lesson : builtInLessons)
    {
        SCOPED_TRACE(lesson.title);
        const std::string open = "<div class='chapter'><div class='text'>** ";
        ASSERT_EQ(chapters.compare(position, open.size(), open), 0);
        const std::size_t close = chapters.find(kEmpty + "</div>", position);
        ASSERT_NE(close, std::string::npos);
        // Steps past the empty line and the 6 characters of "</div>" that close the chapter.
        position = close + kEmpty.size() + 6;
        // The title is searched across all chapters, not just this one.
        EXPECT_EQ(chapters.find(lesson.title), std::string::npos);
    }
    // Nothing may follow the last lesson's chapter.
    EXPECT_EQ(position, chapters.size());
}

TEST_F(ManualExportFile, WritesTheBuiltInLessonsAndReplacesTheFileWithAnIdenticalOne)
{
    const std::string manual = BuildManual(builtInLessons);
    // An older, longer file must not leave its tail behind.
    std::ofstream(directory + "/brambold-manual.html") << std::string(manual.size() + 100, 'x');
    // Must replace the longer junk entirely, leaving exactly the built manual.
    ExportManual();
    const std::string first = ReadFile("brambold-manual.html");
    EXPECT_EQ(first, manual);
    // A second export over an existing manual must produce the same bytes.
    ExportDocumentation();
    EXPECT_EQ(ReadFile("brambold-manual.html"), first);
}

TEST_F(ManualExportFile, AFileThatCannotBeOpenedIsSkippedQuietly)
{
    // A directory in the way fails the open even for root, whom permissions
    // would not stop.
    ASSERT_EQ(mkdir("brambold-manual.html", 0700), 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Must neither print anything nor remove the directory in the way.
    ExportManual();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    struct stat info;
    // The path is still the directory created above.
    ASSERT_EQ(stat("brambold-manual.html", &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}
