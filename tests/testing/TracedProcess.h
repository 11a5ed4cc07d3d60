#pragma once

// A forked process that runs under ptrace and stops at the system calls a test names, so that
// a test can hold one program at a known point (after its open, inside its lock) while another
// runs: a race made certain instead of likely. work runs in the child: it must not use the
// test's assertions. Linux on x86_64 only, and only where this process may trace its children:
// a test that uses one starts with VX_SKIP_UNLESS_TRACEABLE(). Every wait for the process is
// bounded (ChildBound from its start): past it the process is killed and the test fails.

#include "tests/testing/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class TTracedProcess
{
public:
    // Why no process can be traced here (not x86_64; tracing refused, as by Yama, a seccomp
    // filter, or a tracer of the tests themselves); empty where one can. Tried once.
    static const std::string& Untraceable()
    {
        static const std::string reason = TracingTried();
        return reason;
    }

    explicit TTracedProcess(const std::function<bool()>& work)
    {
        int told[2];
        if (::pipe2(told, O_CLOEXEC) != 0)
        {
            reason_ = std::string("no pipe: ") + std::strerror(errno);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0)
        {
            // Tells whether it is traced before it stops: untraced, nobody would see the stop.
            ::close(told[0]);
            const int refusal = ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : errno;
            const bool toldIt = ::write(told[1], &refusal, sizeof refusal) == sizeof refusal;
            ::close(told[1]);
            if (refusal != 0 || !toldIt)
                ::_exit(1);
            ::raise(SIGSTOP);
            ::_exit(work() ? 0 : 1);
        }
        ::close(told[1]);
        const auto refusal = pid_ > 0 ? ReadUntilClosed(told[0], deadline_) : std::nullopt;
        ::close(told[0]);
        traced_ = pid_ > 0 && StopsTraced(refusal);
    }
    ~TTracedProcess() { Kill(); }
    TTracedProcess(const TTracedProcess&) = delete;
    TTracedProcess& operator=(const TTracedProcess&) = delete;

    bool Traced() const { return traced_; }
    // Why it is not traced.
    const std::string& Reason() const { return reason_; }
    pid_t Pid() const { return pid_; }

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
    // A system call the process is to meet failing, and the errno it fails with.
    struct TFailure
    {
        long nr;
        int error;
    };
    // Lets it run to its end with the first call of each of failures (with a first argument that
    // passes the test, when one is given) failing instead of being made, as a file system that
    // refuses it would; true when work returned true.
    bool FinishFailing(std::vector<TFailure> failures, const TArgumentTest& test = nullptr)
    {
        int failing = 0;
        while (NextSyscallStop())
        {
            if (entering_)
            {
                const auto failure =
                    std::find_if(failures.begin(), failures.end(),
                                 [&](const TFailure& f) { return IsCall(f.nr, test); });
                failing = failure == failures.end() ? 0 : failure->error;
                if (failing != 0) // number -1: the kernel skips the call
                {
                    SetRegister(&user_regs_struct::orig_rax, -1);
                    failures.erase(failure);
                }
            }
            else if (failing != 0)
                SetRegister(&user_regs_struct::rax, -failing);
        }
        return exitedWell_;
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
        ended_ = true;
        exitedWell_ = ChildExitsWell(pid_, deadline_);
        return exitedWell_;
    }
    // Ends it where it stands, as a kill would.
    void Kill()
    {
        if (ended_ || pid_ <= 0)
            return;
        KillChild(pid_);
        ended_ = true;
    }

private:
    static std::string TracingTried()
    {
#if defined(__x86_64__)
        const TTracedProcess idle([] { return true; });
        return idle.Reason();
#else
        return "no tracing of system calls here";
#endif
    }
    // Whether the child stopped traced, after it told what its request to be traced met
    // (0: none refused it); else the reason.
    bool StopsTraced(const std::optional<std::string>& told)
    {
        int refusal = -1;
        if (told && told->size() == sizeof refusal)
            std::memcpy(&refusal, told->data(), sizeof refusal);
        int status = 0;
        if (refusal != 0)
            reason_ = refusal > 0 ? std::string("tracing refused: ") + std::strerror(refusal)
                                  : "the child did not tell whether it is traced";
        else if (WaitFor(status, "stop") != pid_ || !WIFSTOPPED(status))
            reason_ = "the child did not stop traced";
        else if (::ptrace(PTRACE_SETOPTIONS, pid_, nullptr,
                          PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
            reason_ = std::string("no system call stops: ") + std::strerror(errno);
        return reason_.empty();
    }
    // As waitpid, within the process's bound: past it the test fails, the process is killed
    // and 0 comes back.
    pid_t WaitFor(int& status, const char* what)
    {
        const pid_t got = WaitpidUntil(pid_, status, deadline_);
        if (got == 0)
        {
            ADD_FAILURE() << "traced process " << pid_ << " did not " << what << " within "
                          << ChildBound.count() << " s; killed";
            KillChild(pid_);
        }
        if (got != pid_ || WIFEXITED(status) || WIFSIGNALED(status))
        {
            ended_ = true;
            exitedWell_ = got == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        return got;
    }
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
    void SetRegister(unsigned long long user_regs_struct::*member, long value) const
    {
        user_regs_struct regs = {};
        ::ptrace(PTRACE_GETREGS, pid_, nullptr, &regs);
        regs.*member = static_cast<unsigned long long>(value);
        ::ptrace(PTRACE_SETREGS, pid_, nullptr, &regs);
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
            if (WaitFor(status, "reach its next system call") != pid_ || ended_)
                return false;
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
    TChildDeadline deadline_ = ChildDeadlineFromNow();
    pid_t pid_ = -1;
    std::string reason_;
    bool traced_ = false;
    bool ended_ = false;
    bool exitedWell_ = false;
    bool entering_ = false; // the last stop was a system call's entry
};

// Skips the running test, with the reason, where no process can be traced.
#define VX_SKIP_UNLESS_TRACEABLE()                                                                 \
    do                                                                                             \
    {                                                                                              \
        if (const std::string& whyNot = TTracedProcess::Untraceable(); !whyNot.empty())            \
            GTEST_SKIP() << whyNot;                                                                \
    } while (false)
