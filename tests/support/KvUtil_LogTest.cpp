/*
 * Drives the log and trace writers and reads the resulting files back from disk. The open log, its
 * show-messages flag and the trace state belong to the process, so each log test opens its own log
 * name first and counts lines from the three-line header that opening writes.
 */
#include "support/KvUtil_Log.h"

#include "platform/core/Classes.h"
#include "platform/core/Services.h"
#include "support/KvUtil_Files.h"
#include "tests/support/KvUtil_TestFolders.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
std::vector<String> Lines(const String& fileName)
{
    TStringList lines;
    lines.LoadFromFile(fileName);
    return lines.ToVector();
}

// Date and time as the log writes them, checked by their form "<date> <time>  ".
bool HasTimeStamp(const String& line, const String& rest)
{
    // The rest must end the line and follow two blanks and a stamp of at least 8 characters. With
    // a 19-character stamp and "second", at is 19 and 19 + 2 + 6 equals the line length 27.
    const size_t at = line.find(L"  " + rest);
    return at != String::npos && at + 2 + rest.size() == line.size() && at >= 8;
}
} // namespace

TEST(KvUtilLog, DefaultNameHoldsExactlyTheThreeHeaderLines)
{
    const String program = ExtractFileName(GetProgramFileName());
    ASSERT_TRUE(OpenLogFile(L""));
    const String expected = GetTempFolder() + L"Log_" + ChangeFileExt(program, L".txt");
    EXPECT_EQ(GetLogFileName(), expected);
    const auto lines = Lines(expected);
    // Stops here on a wrong count, since the checks below index the lines. The log has not been
    // closed, so the header must already be on disk.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(HasTimeStamp(lines[0], program + L" Version 1.0.0.0")) << ToUtf8(lines[0]);
    EXPECT_TRUE(HasTimeStamp(lines[1], L"Original File Name: " + ExtractFileName(expected)));
    EXPECT_TRUE(HasTimeStamp(lines[2], L"Original File Path: " + GetTempFolder()));
}

TEST(KvUtilLog, ReopeningStartsAfreshAndClosesTheOpenStream)
{
    ASSERT_TRUE(OpenLogFile(L"again.log"));
    EXPECT_TRUE(WriteLogLine(L"kept open", false));
    ASSERT_TRUE(OpenLogFile(L"again.log"));
    EXPECT_TRUE(WriteLogLine(L"second", true));
    const auto lines = Lines(GetLogFileName());
    // Three header lines plus "second"; "kept open" went with the earlier content.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(HasTimeStamp(lines[3], L"second"));
}

TEST(KvUtilLog, UnwritableNameTurnsLoggingOff)
{
    EXPECT_FALSE(OpenLogFile(NewScratchFolder() + L"missing/x.log"));
    // A failed open leaves an empty name, and later writes are refused rather than sent to the log
    // opened before.
    EXPECT_EQ(GetLogFileName(), L"");
    EXPECT_FALSE(WriteLogLine(L"refused", true));
}

TEST(KvUtilLog, MessagesAreShownWhenAsked)
{
    // Records the boxes so that the test can count them instead of waiting for a user.
    TInstalledScriptedMessageBoxes boxes;
    ASSERT_TRUE(OpenLogFile(L"shown.log"));
    LogMessage(L"quiet", false, true);
    LogMessage(L"loud", true, true);
    SetLogShowMessages(true);
    EXPECT_TRUE(GetLogShowMessages());
    LogMessage(L"always", false, true);
    // Reset before the ASSERT, which could leave the test early with the flag still set for later
    // tests.
    SetLogShowMessages(false);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"loud");
    EXPECT_EQ(boxes.Shown()[1].Text, L"always");
    // Three header lines and three messages: "quiet" is logged although it is not shown.
    EXPECT_EQ(Lines(GetLogFileName()).size(), 6u);
}

TEST(KvUtilLog, ALinkAtTheLogPlaceIsNotFollowed)
{
    const String target = NewScratchFolder() + L"victim.txt";
    WriteWholeFile(target, "precious");
    const String link = GetTempFolder() + L"linked.log";
    // create_symlink fails if the name is taken, so a leftover from an earlier run goes first.
    // remove deletes a link itself, not its target.
    std::filesystem::remove(ToUtf8(link));
    std::filesystem::create_symlink(ToUtf8(target), ToUtf8(link));
    ASSERT_TRUE(OpenLogFile(L"linked.log")); // the link is removed and a new file made
    EXPECT_EQ(ReadWholeFile(target), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(ToUtf8(link)));
}

TEST(KvUtilTrace, LinesOnlyWhenEnabledWithAFile)
{
    SetTraceEnabled(false);
    EXPECT_FALSE(TraceLine(L"before"));
    EXPECT_FALSE(OpenTraceFile(L"", true));
    EXPECT_FALSE(TraceLine(L"no file"));

    ASSERT_TRUE(OpenTraceFile(L"trace.txt", true));
    EXPECT_TRUE(GetTraceEnabled());
    const String file = GetTraceFileName();
    EXPECT_EQ(file, GetTempFolder() + L"trace.txt");
    EXPECT_TRUE(TraceLine(L"one"));
    // Opening with false turns tracing off and keeps the previous file name; other.txt is not
    // taken over.
    EXPECT_FALSE(OpenTraceFile(L"other.txt", false));
    EXPECT_EQ(GetTraceFileName(), file);
    EXPECT_FALSE(TraceLine(L"disabled"));
    // Trace lines carry no header or time stamp, and the refused lines left nothing behind.
    EXPECT_EQ(ReadWholeFile(file), "one\n");
}
