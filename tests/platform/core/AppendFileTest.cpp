// Appending to a text file the user named: whole lines or nothing, never glued to a last line
// without its end, never into a read-only file or anything but a regular file.

#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"
#include "tests/platform/core/FileSizeLimit.h"
#include "tests/testing/ScratchFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct AppendCase
{
    const char* name;
    const char* before; // nullptr: no file yet
    const char* after;
};

class AppendedLines : public testing::TestWithParam<AppendCase>
{
};

// The new line always starts a line of its own, whatever ended the file before.
TEST_P(AppendedLines, StartOnALineOfTheirOwn)
{
    ScratchFolder folder;
    const String file = folder.File("r.txt");
    if (GetParam().before != nullptr)
        WriteWholeFile(file, GetParam().before);
    ASSERT_TRUE(AppendFileBytes(file, "b\t2\n"));
    EXPECT_EQ(ReadWholeFile(file), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, AppendedLines,
    testing::Values(AppendCase{"NewFile", nullptr, "b\t2\n"}, AppendCase{"Empty", "", "b\t2\n"},
                    AppendCase{"LineFeed", "a\t1\n", "a\t1\nb\t2\n"},
                    AppendCase{"CrLf", "a\t1\r\n", "a\t1\r\nb\t2\n"},
                    AppendCase{"NoLineEnd", "bild.png\t3\t2.5", "bild.png\t3\t2.5\nb\t2\n"}),
    [](const auto& p) { return p.param.name; });

// A write the disk cannot take (here the file size limit, as root too) leaves the old bytes and
// the old size: the next append must not glue onto a fragment.
TEST(AppendFile, AFullDiskLeavesTheFileAsItWas)
{
    ScratchFolder folder;
    const String file = folder.File("r.txt");
    const std::string before = "head\nrow 1\n";
    WriteWholeFile(file, before);
    const std::string record(4000, 'x');
    {
        const ScopedFileSizeLimit limit(before.size() + 100);
        errno = 0;
        EXPECT_FALSE(AppendFileBytes(file, record + "\n"));
        EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(ReadWholeFile(file), before);
    ASSERT_TRUE(AppendFileBytes(file, "row 2\n"));
    EXPECT_EQ(ReadWholeFile(file), before + "row 2\n");
}

// The superuser may write a file without any write bit; the program does not, as the replacing
// writers do not.
TEST(AppendFile, AReadOnlyFileIsRefusedAlsoForTheSuperuser)
{
    ScratchFolder folder;
    const String file = folder.File("r.txt");
    WriteWholeFile(file, "head\n");
    ASSERT_EQ(::chmod(ToUtf8(file).c_str(), 0444), 0);
    errno = 0;
    EXPECT_FALSE(AppendFileBytes(file, "row\n"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(ReadWholeFile(file), "head\n");
}

// Links are followed as the replacing writers follow them: the file behind gets the line and
// the link stays a link.
TEST(AppendFile, FollowsALinkToItsFile)
{
    ScratchFolder folder;
    const String target = folder.File("target.txt");
    const String link = folder.File("link.txt");
    WriteWholeFile(target, "a\n");
    std::filesystem::create_symlink(ToUtf8(target), ToUtf8(link));
    ASSERT_TRUE(AppendFileBytes(link, "b\n"));
    EXPECT_EQ(ReadWholeFile(target), "a\nb\n");
    EXPECT_TRUE(std::filesystem::is_symlink(ToUtf8(link)));
}

struct NotAFile
{
    const char* name;
    int (*make)(const char* path);
    int error;
};

class NamedNonFiles : public testing::TestWithParam<NotAFile>
{
};

// A FIFO without a reader or writer would block an open for ever; every opener of a named file
// refuses it (and a folder) at once.
TEST_P(NamedNonFiles, AreRefusedAtOnceByEveryOpener)
{
    ScratchFolder folder;
    const String path = folder.File("results.txt");
    ASSERT_EQ(GetParam().make(ToUtf8(path).c_str()), 0);
    errno = 0;
    EXPECT_FALSE(AppendFileBytes(path, "row\n"));
    EXPECT_EQ(errno, GetParam().error);
    errno = 0;
    EXPECT_EQ(OpenRegularFile(path, O_WRONLY | O_APPEND), -1);
    EXPECT_EQ(errno, GetParam().error);
    EXPECT_THROW(TFileStream(path, fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(path, fmOpenReadWrite), EFOpenError);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NamedNonFiles,
    testing::Values(NotAFile{"Fifo", [](const char* p) { return ::mkfifo(p, 0600); }, EINVAL},
                    NotAFile{"Folder", [](const char* p) { return ::mkdir(p, 0700); }, EISDIR}),
    [](const auto& p) { return p.param.name; });

TEST(FileStream, OpensAReadOnlyFileForReadingOnly)
{
    ScratchFolder folder;
    const String file = folder.File("r.txt");
    WriteWholeFile(file, "abc");
    ASSERT_EQ(::chmod(ToUtf8(file).c_str(), 0444), 0);
    EXPECT_NO_THROW(TFileStream(file, fmOpenRead));
    EXPECT_THROW(TFileStream(file, fmOpenWrite), EFOpenError);
    EXPECT_EQ(ReadWholeFile(file), "abc");
}

TEST(ReadFileBytes, RefusesAFileAboveTheBoundUnread)
{
    ScratchFolder folder;
    const String file = folder.File("big.ini");
    WriteWholeFile(file, std::string(1001, 'k'));
    std::string bytes = "kept";
    errno = 0;
    EXPECT_FALSE(ReadFileBytes(file, bytes, 1000));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(bytes, "kept");
    ASSERT_TRUE(ReadFileBytes(file, bytes, 1001));
    EXPECT_EQ(bytes.size(), 1001u);
}

} // namespace
