// The private temporary folders a killed program leaves: the next start removes those whose
// owner no longer runs, and nothing else of the temporary folder.

#include "platform/core/FileIO.h"
#include "platform/core/Folders.h"
#include "platform/core/SysUtils.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ScratchFolder.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// What a child process does in its own private folder under the root before it ends or waits.
enum class TChildEnd
{
    Killed, // SIGKILL: no exit handler runs
    Waits,  // lives until the parent kills it
};

// Forks a child that makes its private folder under root, writes a file into it and tells its
// folder through a pipe; answers the child's pid and its folder.
std::pair<pid_t, std::string> ChildWithFolder(const std::string& root, TChildEnd end)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {-1, std::string()};
    // Taken before the fork, so that one time limit covers both reading the folder name and
    // waiting for the child's end.
    const TChildDeadline deadline = ChildDeadlineFromNow();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(pipeFds[0]);
        ::setenv("TMPDIR", root.c_str(), 1);
        // TMPDIR has to be set before this call, or the child's folder would not land under root.
        const std::string folder = ToFileName(PrivateTempFolder());
        // Written before the name goes through the pipe: once the parent knows the folder, the
        // file is already in it.
        WriteNewFile(PrivateTempFolder() + L"VxDemo_P1_1.bmp", "picture");
        const ssize_t written = ::write(pipeFds[1], folder.data(), folder.size());
        ::close(pipeFds[1]);
        // A child that could not tell its folder kills itself in either mode, instead of waiting
        // on unnoticed.
        if (written < 0 || end == TChildEnd::Killed)
            ::raise(SIGKILL);
        ::pause();
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The read ends only when no write end is open any more, which is why the parent has just
    // closed its own copy.
    const std::optional<std::string> folder = ReadUntilClosed(pipeFds[0], deadline);
    ::close(pipeFds[0]);
    if (!folder)
        ADD_FAILURE() << "process " << pid << " did not tell its folder within the bound";
    // The child is gone before the function returns, so the caller's cleanup cannot still find the
    // owner running.
    if (end == TChildEnd::Killed)
        EndOfChild(pid, deadline);
    return {pid, folder.value_or(std::string())};
}

TEST(AbandonedTempFolders, AKilledProgramsFolderGoesAtTheNextStartALivingOnesStays)
{
    ScratchFolder root;
    VX_SKIP_UNLESS_LOCKING(root.Native());
    const std::string base = root.Native().string() + "/";
    const auto [killed, left] = ChildWithFolder(base, TChildEnd::Killed);
    const auto [living, held] = ChildWithFolder(base, TChildEnd::Waits);
    // Takes over the waiting child before the first ASSERT, since a failing ASSERT leaves the test
    // at once and only destructors still run.
    TLivingChild livingChild(living);
    ASSERT_GT(killed, 0);
    ASSERT_GT(living, 0);
    ASSERT_TRUE(fs::exists(left + "VxDemo_P1_1.bmp")) << left;
    ASSERT_TRUE(fs::exists(held + "VxDemo_P1_1.bmp")) << held;

    // Two folders lie under the root, and a count of 1 means that only the dead owner's went.
    EXPECT_EQ(RemoveAbandonedTempFolders(root.Path(), ::getuid()), 1);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(held + "VxDemo_P1_1.bmp"));

    // Nothing but the owner's life changes between the two cleanups, so it was the running process
    // that protected the folder.
    livingChild.End();
    EXPECT_EQ(RemoveAbandonedTempFolders(root.Path(), ::getuid()), 1);
    EXPECT_FALSE(fs::exists(held));
    EXPECT_TRUE(fs::is_empty(root.Native()));
}

// A folder as a killed program leaves it, then changed in one way.
enum class TFolderChange
{
    // The control row: without it, a cleanup that never removes anything would pass all the
    // others.
    None,
    ShortName,
    OtherPrefix,
    GroupReadable,
    NoMarker,
    MarkerIsALink,
    MarkerHeld,
    FolderIsALink,
    OtherOwner,
};

struct TAbandonedCase
{
    const char* name;
    TFolderChange change;
    bool removed;
};

class AbandonedFolder : public testing::TestWithParam<TAbandonedCase>
{
protected:
    ScratchFolder root;
    // Lies apart from root, so the cleanup can reach it only by following a link.
    ScratchFolder outside; // what links point at; never touched
};

// Returns void because ASSERT_GE needs that. A failure leaves only this helper; the calling test
// goes on.
void MakeMarker(const fs::path& folder)
{
    const int fd =
        ::open((folder / "owner.lock").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
}

TEST_P(AbandonedFolder, IsRemovedOnlyWhenItIsOursAndNobodyHoldsIt)
{
    const TAbandonedCase& c = GetParam();
    // The short name has five characters after the dash instead of six, and the other prefix
    // differs in a single letter, so near misses are tested too.
    const std::string name = c.change == TFolderChange::ShortName     ? "vendrix-Ab12c"
                             : c.change == TFolderChange::OtherPrefix ? "vendrax-Ab12cd"
                                                                      : "vendrix-Ab12cd";
    const fs::path target = outside.Native() / "kept";
    fs::create_directory(target);
    ASSERT_TRUE(WriteNewFile(FromUtf8((target / "file").string()), "kept"));

    const fs::path folder = root.Native() / name;
    if (c.change == TFolderChange::FolderIsALink)
    {
        // The target gets a marker and mode 0700 like a real private folder, so that being a link
        // is the only reason left to spare it.
        MakeMarker(target);
        ::chmod(target.c_str(), 0700);
        fs::create_directory_symlink(target, folder);
    }
    else
    {
        // The mode is set in a separate step, because the one given at creation is narrowed by the
        // umask.
        fs::create_directory(folder);
        ::chmod(folder.c_str(), c.change == TFolderChange::GroupReadable ? 0750 : 0700);
        // Links inside are removed, not followed.
        fs::create_directory_symlink(target, folder / "link");
        ASSERT_TRUE(WriteNewFile(FromUtf8((folder / "VxDemo_P1_1.ini").string()), "options"));
        if (c.change == TFolderChange::MarkerIsALink)
            fs::create_symlink(target / "file", folder / "owner.lock");
        else if (c.change != TFolderChange::NoMarker)
            MakeMarker(folder);
    }
    int holder = -1;
    if (c.change == TFolderChange::MarkerHeld)
    {
        // A flock belongs to the open file description, not to the process, so this lock also
        // blocks a second open of the marker within the same test process.
        holder = ::open((folder / "owner.lock").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    // Giving a folder to another user takes special rights, so the test shifts the expected owner
    // by one instead.
    const unsigned owner = ::getuid() + (c.change == TFolderChange::OtherOwner ? 1 : 0);

    EXPECT_EQ(RemoveAbandonedTempFolders(root.Path(), owner), c.removed ? 1 : 0);
    // symlink_status looks at the link itself. A plain exists would follow it and report on the
    // target.
    EXPECT_EQ(fs::exists(fs::symlink_status(folder)), !c.removed);
    // Matters most in the row that is removed: its folder holds a link to target, and a deletion
    // that followed it would take this file.
    EXPECT_TRUE(fs::exists(target / "file"));
    if (c.change == TFolderChange::FolderIsALink)
    {
        EXPECT_TRUE(fs::exists(target / "owner.lock"));
    }
    // Closing releases the lock, so it has to wait until the cleanup has run.
    if (holder >= 0)
        ::close(holder);
}

// The row names become part of the test names, where GoogleTest allows no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Folders, AbandonedFolder,
    testing::Values(TAbandonedCase{"Abandoned", TFolderChange::None, true},
                    TAbandonedCase{"ShortName", TFolderChange::ShortName, false},
                    TAbandonedCase{"OtherPrefix", TFolderChange::OtherPrefix, false},
                    TAbandonedCase{"GroupReadable", TFolderChange::GroupReadable, false},
                    TAbandonedCase{"NoMarker", TFolderChange::NoMarker, false},
                    TAbandonedCase{"MarkerIsALink", TFolderChange::MarkerIsALink, false},
                    TAbandonedCase{"MarkerHeld", TFolderChange::MarkerHeld, false},
                    TAbandonedCase{"FolderIsALink", TFolderChange::FolderIsALink, false},
                    TAbandonedCase{"OtherOwner", TFolderChange::OtherOwner, false}),
    [](const auto& row) { return std::string(row.param.name); });
} // namespace
