// The compile log: position prefix, the bounded log text beside the whole
// message on standard output, and messages that hold script text.

#include <gtest/gtest.h>

#include <string>

#include "compiler/CompileLog.h"

namespace
{

TEST(CompileLogTest, PrefixCountsFromOneAndMessagesWithoutLineFeedRunOn)
{
    COMPILE_LOG log;
    log.Print("first %d\n", 7);
    // Print reads line and column at the moment it is called, so setting them here changes only
    // the messages that follow.
    log.line = 2;
    log.column = 9;
    log.Print("Error parsing group parameter");
    log.Print("%s", "next\n");

    EXPECT_EQ(log.text, "LINE 1 COLUMN 1: first 7\n"
                        "LINE 3 COLUMN 10: Error parsing group parameter"
                        "LINE 3 COLUMN 10: next\n");
}

TEST(CompileLogTest, LongMessageIsCutInTheLogButWholeOnStandardOutput)
{
    const std::string name(1500, 'x');
    COMPILE_LOG log;
    testing::internal::CaptureStdout();
    log.Print("ERROR: unknown box '%s' name\n", name.c_str());
    log.Print("after\n");
    const std::string out = testing::internal::GetCapturedStdout();

    const std::string prefix = "LINE 1 COLUMN 1: ";
    const std::string whole = "ERROR: unknown box '" + name + "' name\n";
    EXPECT_EQ(out, prefix + whole + prefix + "after\n");
    // The log keeps only the first 1023 bytes of the message, prefix not counted, while standard
    // output gets all of it, and the next entry starts cleanly after the cut.
    EXPECT_EQ(log.text, prefix + whole.substr(0, 1023) + prefix + "after\n");
}

TEST(CompileLogTest, MessageOfExactlyTheBufferSizeKeepsItsLastByte)
{
    // A 1023-byte message is the longest the log keeps whole; per the test above, one byte more
    // would be cut.
    const std::string body(1023, 'y');
    COMPILE_LOG log;
    testing::internal::CaptureStdout();
    log.Print("%s", body.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.text, "LINE 1 COLUMN 1: " + body);
}

} // namespace
