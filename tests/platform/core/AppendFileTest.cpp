// Appending to a text file the user named: whole lines or nothing, never glued to a last line
// without its end, never into a read-only file or anything but a regular file.

#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"
#include "tests/platform/core/FileSizeLimit.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ProcessesAtOnce.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/TracedProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Lines long enough to cross page boundaries, where an unlocked look at the file's end could
// see half of another's line.
std::string LongLines(char c, int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines.append(700, c).push_back('\n');
    return lines;
}

struct AppendCase
{
    const char* name;
    const char* before; // nullptr: no file yet
    const char* after;
    const char* bytes = "b\t2\n";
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
    ASSERT_TRUE(AppendFileBytes(file, GetParam().bytes));
    EXPECT_EQ(ReadWholeFile(file), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, AppendedLines,
    testing::Values(AppendCase{"NewFile", nullptr, "b\t2\n"}, AppendCase{"Empty", "", "b\t2\n"},
                    AppendCase{"LineFeed", "a\t1\n", "a\t1\nb\t2\n"},
                    AppendCase{"CrLf", "a\t1\r\n", "a\t1\r\nb\t2\n"},
                    AppendCase{"NoLineEnd", "bild.png\t3\t2.5", "bild.png\t3\t2.5\nb\t2\n"},
                    AppendCase{"NoCrLfLineEnd", "a\t1\r\nb", "a\t1\r\nb\r\nc\r\n", "c\r\n"},
                    AppendCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF",
                               "\xEF\xBB\xBF"
                               "b\t2\n"}),
    [](const auto& p) { return p.param.name; });

// The one rule of an append's header: a file holds no text when it is empty or holds nothing but
// a UTF-8 byte order mark; three other bytes, or the mark and more, are text. A file the check
// may not read is known to be empty only at size 0.
TEST(AppendFile, AFileOfNothingButAByteOrderMarkHoldsNoText)
{
    ScratchFolder folder;
    const String file = folder.File("r.txt");
    const std::pair<std::string, bool> contents[] = {{"", true},
                                                     {"\xEF\xBB\xBF", true},
                                                     {"abc", false},
                                                     {"\xEF\xBB\xBF\n", false},
                                                     {"\n", false}};
    for (const auto& [bytes, empty] : contents)
    {
        WriteWholeFile(file, bytes);
        const int fd = ::open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(IsEmptyTextFile(fd, static_cast<off_t>(bytes.size())), empty) << bytes;
        ::close(fd);
    }
    EXPECT_TRUE(IsEmptyTextFile(-1, 0));
    EXPECT_FALSE(IsEmptyTextFile(-1, 3));
}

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

struct NewFileFault
{
    const char* name;
    rlim_t sizeLimit;
    bool refusedByPrefix;
    int error;
};

class NewFileFaults : public testing::TestWithParam<NewFileFault>
{
};

// An append that fails onto a file it had to create leaves no empty file behind.
TEST_P(NewFileFaults, LeaveNoFile)
{
    ScratchFolder folder;
    const String file = folder.File("details.txt");
    const NewFileFault& fault = GetParam();
    const auto prefix = [&fault](int, off_t, std::string_view, TAppendStart& start)
    {
        start.Prefix = "header\n";
        errno = EPROTO;
        return !fault.refusedByPrefix;
    };
    {
        const ScopedFileSizeLimit limit(fault.sizeLimit);
        errno = 0;
        EXPECT_FALSE(AppendFileBytes(file, std::string(4000, 'x') + "\n", prefix));
        EXPECT_EQ(errno, fault.error);
    }
    EXPECT_EQ(folder.EntryCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Causes, NewFileFaults,
                         testing::Values(NewFileFault{"FullDisk", 100, false, EFBIG},
                                         NewFileFault{"RefusedByPrefix", RLIM_INFINITY, true,
                                                      EPROTO}),
                         [](const auto& p) { return p.param.name; });

// Several programs appending to one file at once: every line stays whole and on a line of its
// own, none is lost and no empty line appears between them. The lines are long enough to cross
// page boundaries, where an unlocked look at the file's end could see half of another's line.
void ExpectConcurrentAppendersNeverInterleave()
{
    ScratchFolder folder;
    const String file = folder.File("results.txt");
    constexpr int writers = 3, linesEach = 1500;
    RunInProcessesAtOnce(writers,
                         [&](int w)
                         {
                             bool ok = true;
                             for (int i = 0; i < linesEach && ok; ++i)
                                 ok = AppendFileBytes(file, std::to_string(w) +
                                                                std::string(700, 'a' + w) + "\n");
                             return ok;
                         });
    std::vector<int> counts(writers, 0);
    int foreign = 0;
    std::istringstream lines(ReadWholeFile(file));
    for (std::string line; std::getline(lines, line);)
    {
        const int w = line.empty() ? -1 : line[0] - '0';
        if (w >= 0 && w < writers && line == std::to_string(w) + std::string(700, 'a' + w))
            ++counts[static_cast<size_t>(w)];
        else
            ++foreign;
    }
    EXPECT_EQ(foreign, 0) << "empty or broken lines";
    EXPECT_EQ(counts, std::vector<int>(writers, linesEach));
}

TEST(AppendFile, ConcurrentAppendersNeverInterleave)
{
    ExpectConcurrentAppendersNeverInterleave();
}

// One program stopped inside its append, with its note written and its write about to run: a
// second one waits for the file's lock before it looks at the file's end or the notes, so that
// the lines of both stay whole and neither takes the other's note for a cut append.
TEST(AppendFile, ConcurrentNotedAppendersNeverInterleave)
{
    VX_SKIP_UNLESS_TRACEABLE();
    const TRecoveryFolder recovery;
    ScratchFolder folder;
    const String file = folder.File("details.txt");
    const std::string first = LongLines('a', 40), second = LongLines('b', 40);
    // Held at its write, after its note.
    const auto atTheWrite = [&](TTracedProcess& one)
    {
        return one.RunToEntryOf(SYS_renameat2) &&
               one.RunToEntryOf(SYS_write,
                                [&](long fd) { return one.DescriptorIs(fd, ToUtf8(file)); });
    };
    SaveWhileTheFirstHoldsTheLock(
        ToUtf8(file), [&] { return AppendFileBytes(file, first); }, atTheWrite,
        [&] { return AppendFileBytes(file, second); });
    EXPECT_TRUE(ReadWholeFile(file) == first + second);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// Another program holding the file's lock makes a save wait a few seconds, not for ever: then
// it is refused and the file stays as it was. (The append runs in a child, so that a wait
// without end fails the test instead of stopping it.)
TEST(AppendFile, AnotherProgramsLockRefusesTheAppendInTime)
{
    ScratchFolder folder;
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    const String file = folder.File("results.txt");
    WriteWholeFile(file, "head\n");
    const int holder = ::open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const auto refusal = AnswerOfAChild(
        [&] { return AppendFileBytes(file, "row\n") ? "appended" : std::strerror(errno); });
    EXPECT_EQ(refusal, std::string(std::strerror(EWOULDBLOCK))) << "not refused as in use";
    EXPECT_EQ(ReadWholeFile(file), "head\n");
    ::close(holder);
    ASSERT_TRUE(AppendFileBytes(file, "row\n"));
    EXPECT_EQ(ReadWholeFile(file), "head\nrow\n");
}

// A program that created a file but had not locked it yet when another took the lock and saved
// into it: its own append failing afterwards leaves the other's save in the file.
TEST(AppendFile, AFailedAppendKeepsWhatAnotherSavedIntoTheFileItCreated)
{
    VX_SKIP_UNLESS_TRACEABLE();
    ScratchFolder folder;
    const String file = folder.File("details.txt");
    const auto header = [](const char* names)
    {
        return [names](int, off_t size, std::string_view, TAppendStart& start)
        {
            start.Prefix = size == 0 ? std::string(names) + "\n" : "";
            errno = EPROTO;
            return size == 0; // a file of other columns is refused
        };
    };
    TTracedProcess creator([&] { return AppendFileBytes(file, "a 1\n", header("A")); });
    ASSERT_TRUE(creator.Traced());
    ASSERT_TRUE(creator.RunToEntryOf(SYS_flock));
    ASSERT_TRUE(fs::exists(ToUtf8(file))) << "stopped before the file was created";
    ASSERT_TRUE(AppendFileBytes(file, "b 1\n", header("B")));
    EXPECT_FALSE(creator.Finish());
    EXPECT_EQ(ReadWholeFile(file), "B\nb 1\n");
}

off_t SizeOf(const String& file)
{
    struct stat st = {};
    return ::stat(ToUtf8(file).c_str(), &st) == 0 ? st.st_size : -1;
}

// Appends bytes in a child killed once the file has grown and before it holds all of them: the
// kernel ends a write a kill comes into at a page. False when the write was always done first.
bool KillInsideAnAppend(const String& file, const std::string& bytes)
{
    const std::string before = ReadWholeFile(file);
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(AppendFileBytes(file, bytes) ? 0 : 1);
        KillChildOnceSeen(child, [&] { return SizeOf(file) != static_cast<off_t>(before.size()); });
        const off_t size = SizeOf(file);
        if (size > static_cast<off_t>(before.size()) &&
            size < static_cast<off_t>(before.size() + bytes.size()))
            return true;
        RecoverInterruptedSaves();
        WriteWholeFile(file, before);
    }
    return false;
}

struct CutAppendCase
{
    const char* name;
    bool appendedPastItsEnd; // another writer appended past where the cut append would end
    void (*next)(const String& file);
    const char* expectedAfterOld; // nullptr: the file stays as the kill and the writer left it
};

class CutAppends : public testing::TestWithParam<CutAppendCase>
{
};

// What a kill inside the one write of an append leaves is cut off by the next start, read or
// append, so the file holds the old lines and never a part of a save; a file another writer
// appended to since stays as it is.
TEST_P(CutAppends, AreTakenBackByTheNextUse)
{
    const TRecoveryFolder recovery;
    ScratchFolder folder;
    const String file = folder.File("details.txt");
    const std::string old = "head\nrow 1\n";
    WriteWholeFile(file, old);
    std::string save;
    while (save.size() < (48u << 20))
        save += "bild.png\t" + std::to_string(save.size()) + "\t12.5\n";
    if (!KillInsideAnAppend(file, save))
        GTEST_SKIP() << "the append was always finished before the kill";
    const off_t cut = SizeOf(file);
    ASSERT_GT(cut, static_cast<off_t>(old.size()));
    if (GetParam().appendedPastItsEnd)
    {
        const int fd = ::open(ToUtf8(file).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const std::string other(old.size() + save.size() - static_cast<size_t>(cut) + 10, 'o');
        ASSERT_EQ(::write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
        ::close(fd);
    }
    const std::string left = ReadWholeFile(file);
    GetParam().next(file);
    const std::string now = ReadWholeFile(file);
    if (GetParam().expectedAfterOld == nullptr)
        EXPECT_TRUE(now == left) << now.size() << " bytes of " << left.size();
    else
        EXPECT_TRUE(now == old + GetParam().expectedAfterOld)
            << now.size() << " bytes, " << old.size() << " old, cut at " << cut;
    EXPECT_EQ(recovery.EntryCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Uses, CutAppends,
    testing::Values(
        CutAppendCase{"NextStart", false, [](const String&) { RecoverInterruptedSaves(); }, ""},
        CutAppendCase{"NextRead", false,
                      [](const String& file)
                      {
                          std::string bytes;
                          ReadFileBytes(file, bytes);
                      },
                      ""},
        CutAppendCase{"NextAppend", false,
                      [](const String& file) { AppendFileBytes(file, "row 2\n"); }, "row 2\n"},
        CutAppendCase{"AppendedToSince", true, [](const String&) { RecoverInterruptedSaves(); },
                      nullptr}),
    [](const auto& p) { return p.param.name; });

// A recovery folder that takes no note (gone, or on a full disk) does not stop a save.
TEST(AppendFile, AppendsWhenTheRecoveryFolderTakesNoNote)
{
    const TRecoveryFolder recovery;
    SetRewriteRecoveryFolder(recovery.File("gone") + L"/");
    ScratchFolder folder;
    const String file = folder.File("results.txt");
    ASSERT_TRUE(AppendFileBytes(file, "row 1\n"));
    ASSERT_TRUE(AppendFileBytes(file, "row 2\n"));
    EXPECT_EQ(ReadWholeFile(file), "row 1\nrow 2\n");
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
