#pragma once
// Saves a kill cut off, with their journals left in the recovery folder.

#include "platform/core/FileIO.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/TracedProcess.h"

#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/syscall.h>

// A details file's lines before its last save, and the lines the save adds.
inline const std::string OldLines = "File\tCount\nhafer.png\t48\n";

inline std::string SavedLines()
{
    std::string lines;
    for (int i = 0; lines.size() < 20000; ++i)
        lines += "hirse.png\t" + std::to_string(i) + "\t12,5\n";
    return lines;
}

// Where a kill ends a write: at a page of the file.
constexpr size_t CutSize = 8192;

// A program killed inside its append's write once all its bytes were in the file, before the
// write returned: the file holds the whole save and the note is still there.
inline void KillInsideTheWrite(const String& file, const std::string& lines)
{
    TTracedProcess saver([&] { return AppendFileBytes(file, lines); });
    ASSERT_TRUE(saver.Traced());
    ASSERT_TRUE(saver.RunToEntryOf(SYS_write,
                                   [&](long fd) { return saver.DescriptorIs(fd, ToUtf8(file)); }))
        << "the append ended without its write";
    saver.Kill();
    std::ofstream(ToUtf8(file), std::ios::app | std::ios::binary) << lines;
}

// A details file whose last save a kill ended inside its write, with its note left.
class LeftNote : public testing::Test
{
protected:
    void SetUp() override
    {
        VX_SKIP_UNLESS_TRACEABLE();
        VX_SKIP_UNLESS_LOCKING(folder.Native());
        WriteWholeFile(file, OldLines);
        KillInsideTheWrite(file, SavedLines());
        ASSERT_EQ(ReadWholeFile(file), OldLines + SavedLines());
        ASSERT_EQ(recovery.EntryCount(), 1);
    }

    TRecoveryFolder recovery;
    ScratchFolder folder;
    String file = folder.File("details.txt");
};

// Starts a rewrite in place of file (its folder takes no new file) and stops it once it has
// overwritten the first of the old bytes.
inline std::unique_ptr<TTracedProcess> StopInsideTheCopy(const String& file,
                                                         const std::string& bytes)
{
    auto writer = std::make_unique<TTracedProcess>([&] { return WriteFileAtomic(file, bytes); });
    const bool inside = writer->Traced() && writer->RunToEntryOf(SYS_fallocate) &&
                        writer->RunToEntryOf(SYS_pwrite64) && writer->RunToEntryOf(SYS_pwrite64);
    EXPECT_TRUE(inside) << "the rewrite ended before its copy";
    return writer;
}
