#pragma once

// A forked process that runs under ptrace and stops at the system calls a test names, so that
// a test can hold one program at a known point (after its open, inside its lock) while another
// runs: a race made certain instead of likely. work runs in the child: it must not use the
// test's assertions. Linux on x86_64 only (Supported() tells).

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

class TTracedProcess
{
public:
    static constexpr bool Supported()
    {
#if defined(__x86_64__)
        return true;
#else
        return false;
#endif
    }

    explicit TTracedProcess(const std::function<bool()>& work)
    {
        pid_ = ::fork();
        if (pid_ == 0)
        {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::raise(SIGSTOP);
            ::_exit(work() ? 0 : 1);
        }
        int status = 0;
        traced_ = pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFSTOPPED(status) &&
                  ::ptrace(PTRACE_SETOPTIONS, pid_, nullptr,
                           PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0;
    }
    ~TTracedProcess()
    {
        if (pid_ > 0 && !ended_)
        {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TTracedProcess(const TTracedProcess&) = delete;
    TTracedProcess& operator=(const TTracedProcess&) = delete;

    bool Traced() const
    {
        return traced_;
    }
    pid_t Pid() const
    {
        return pid_;
    }

    // Which calls a run waits for: given the first argument (a descriptor, say).
    using TArgumentTest = std::function<bool(long argument)>;

    // Runs until the process enters system call number nr (with a first argument that passes
    // the test, when one is given); false when it ended first.
    bool RunToEntryOf(long nr, const TArgumentTest& test = nullptr)
    {
        for (;;)
        {
            if (!NextSyscallStop())
                return false;
            if (entering_ && IsCall(nr, test))
                return true;
        }
    }
    // Runs until system call nr returns result (a negative errno for a failure); false when
    // the process ended first.
    bool RunUntilReturns(long nr, long result, const TArgumentTest& test = nullptr)
    {
        for (;;)
        {
            if (!NextSyscallStop())
                return false;
            if (!entering_ && IsCall(nr, test) && Register(&user_regs_struct::rax) == result)
                return true;
        }
    }
    // Whether descriptor fd of the process is the file at path.
    bool DescriptorIs(long fd, const std::string& path) const
    {
        std::error_code error;
        const auto opened = std::filesystem::read_symlink(
            "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd), error);
        return !error && std::filesystem::equivalent(opened, path, error) && !error;
    }
    // Lets it go on untraced to its end; true when work returned true.
    bool Finish()
    {
        if (ended_)
            return exitedWell_;
        ::ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
        return Wait();
    }
    // Ends it where it stands, as a kill would.
    void Kill()
    {
        if (ended_)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ended_ = true;
    }

private:
    bool IsCall(long nr, const TArgumentTest& test) const
    {
        return Register(&user_regs_struct::orig_rax) == nr &&
               (!test || test(Register(&user_regs_struct::rdi)));
    }
    long Register(unsigned long long user_regs_struct::*member) const
    {
        user_regs_struct regs = {};
        ::ptrace(PTRACE_GETREGS, pid_, nullptr, &regs);
        return static_cast<long>(regs.*member);
    }
    // Resumes the process to its next system call entry or exit, passing on any other signal
    // it got; false when it ended.
    bool NextSyscallStop()
    {
        int signal = 0;
        while (!ended_)
        {
            ::ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(signal));
            int status = 0;
            if (::waitpid(pid_, &status, 0) != pid_ || WIFEXITED(status) || WIFSIGNALED(status))
            {
                ended_ = true;
                exitedWell_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                return false;
            }
            signal = 0;
            if (WSTOPSIG(status) == (SIGTRAP | 0x80))
            {
                entering_ = !entering_;
                return true;
            }
            signal = WSTOPSIG(status);
        }
        return false;
    }
    bool Wait()
    {
        int status = 0;
        ended_ = true;
        exitedWell_ =
            ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return exitedWell_;
    }

    pid_t pid_ = -1;
    bool traced_ = false;
    bool ended_ = false;
    bool exitedWell_ = false;
    bool entering_ = false; // the last stop was a system call's entry
};
