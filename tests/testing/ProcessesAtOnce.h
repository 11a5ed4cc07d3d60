#pragma once

// Runs work(i) for i in 0..count-1, each in a forked process of its own, all released at the
// same moment (when a pipe closes), so that they really race; expects every one to return true.
// work runs in the child: it must not use the test's assertions.

#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline void RunInProcessesAtOnce(int count, const std::function<bool(int)>& work)
{
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(start[1]);
            char go = 0;
            const bool released = ::read(start[0], &go, 1) == 0;
            ::_exit(released && work(i) ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << child;
    }
}
