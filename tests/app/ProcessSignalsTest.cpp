// The program's answer to a file size limit: a write past it fails, the program goes on.

#include "app/ProcessSignals.h"

#include "tests/testing/ChildProcess.h"
#include "tests/testing/ScratchFolder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A process started with the default answer to SIGXFSZ sets the program's, then writes a byte
// to a file under a size limit of none: it ends of itself when the write failed with EFBIG,
// and the signal ends it when the setting left the default in place.
TEST(ProcessSignals, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    ScratchFolder folder;
    const std::string file = (folder.Native() / "details.txt").string();
    const TChildDeadline deadline = ChildDeadlineFromNow();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::signal(SIGXFSZ, SIG_DFL);
        IgnoreFileSizeLimitSignal();
        rlimit limit = {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
        const bool refused = fd >= 0 && ::setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                             ::write(fd, "x", 1) < 0 && errno == EFBIG;
        ::_exit(refused ? 0 : 1);
    }
    const std::optional<int> status = EndOfChild(child, deadline);
    ASSERT_TRUE(status);
    ASSERT_FALSE(WIFSIGNALED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the write did not fail";
}
} // namespace
