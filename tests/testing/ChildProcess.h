#pragma once

// Waiting for a forked child within a bound, so that a child that never ends (a save waiting
// for a lock without end, a stop nobody sees) fails its test in seconds instead of holding the
// whole run until ctest's time-out. The bound is far above what any child of a test needs.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

constexpr std::chrono::seconds ChildBound{30};

using TChildDeadline = std::chrono::steady_clock::time_point;

inline TChildDeadline ChildDeadlineFromNow()
{
    return std::chrono::steady_clock::now() + ChildBound;
}

// Looks at done() until it holds or deadline has passed; whether it held. The pauses between
// looks start short, as a traced child stops again within microseconds, and grow to longest,
// so that the process waited for keeps the core.
inline bool PollUntil(const std::function<bool()>& done, TChildDeadline deadline,
                      std::chrono::microseconds longest)
{
    using namespace std::chrono;
    for (auto pause = microseconds(10);; pause = std::min(pause * 2, longest))
    {
        if (done())
            return true;
        if (steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
}

// As waitpid(child, &status, WNOHANG), but 0 also for an interrupted look.
inline pid_t ReapedChild(pid_t child, int& status)
{
    const pid_t got = ::waitpid(child, &status, WNOHANG);
    return got < 0 && errno == EINTR ? 0 : got;
}

// As waitpid(child, &status, 0), but 0 once deadline has passed with nothing to report.
inline pid_t WaitpidUntil(pid_t child, int& status, TChildDeadline deadline)
{
    pid_t got = 0;
    PollUntil([&] { return (got = ReapedChild(child, status)) != 0; }, deadline,
              std::chrono::milliseconds(20));
    return got;
}

// Kills child and collects it; a killed process ends at once, so the wait is short.
inline void KillChild(pid_t child)
{
    ::kill(child, SIGKILL);
    int status = 0;
    WaitpidUntil(child, status, std::chrono::steady_clock::now() + std::chrono::seconds(5));
}

// A child that lives until its test ends it: killed and collected at End or, where an assertion
// leaves the test first, when the object goes, so that no waiting child outlives the run.
class TLivingChild
{
public:
    explicit TLivingChild(pid_t pid) : pid_(pid) {}
    ~TLivingChild() { End(); }
    TLivingChild(const TLivingChild&) = delete;
    TLivingChild& operator=(const TLivingChild&) = delete;
    void End()
    {
        if (pid_ > 0)
            KillChild(std::exchange(pid_, -1));
    }

private:
    pid_t pid_;
};

// The status child ended with, waited for until deadline; at the deadline it fails the test,
// kills the child and gives nothing.
inline std::optional<int> EndOfChild(pid_t child, TChildDeadline deadline)
{
    int status = 0;
    const pid_t got = WaitpidUntil(child, status, deadline);
    if (got == 0)
    {
        ADD_FAILURE() << "process " << child << " had not ended after " << ChildBound.count()
                      << " s; killed";
        KillChild(child);
    }
    return got == child ? std::optional(status) : std::nullopt;
}

// Waits for child to end until deadline, as EndOfChild; true when the child exited with 0.
inline bool ChildExitsWell(pid_t child, TChildDeadline deadline)
{
    const std::optional<int> status = EndOfChild(child, deadline);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Kills child as soon as seen() holds, or collects it when it ended first: for a kill in the
// middle of a child's work. The looks come every 100 µs at most, so that on a small machine the
// child is not slowed by them; a child that neither ended nor was seen within the bound fails
// the test and is killed.
inline void KillChildOnceSeen(pid_t child, const std::function<bool()>& seen)
{
    int status = 0;
    bool ended = false;
    const auto seenOrEnded = [&]
    { return seen() || (ended = ReapedChild(child, status) == child); };
    if (!PollUntil(seenOrEnded, ChildDeadlineFromNow(), std::chrono::microseconds(100)))
        ADD_FAILURE() << "process " << child << " had neither ended nor been seen after "
                      << ChildBound.count() << " s; killed";
    if (!ended)
        KillChild(child);
}

// All that the other end of the pipe fd writes until it closes, read until deadline; nothing
// when the deadline came first.
inline std::optional<std::string> ReadUntilClosed(int fd, TChildDeadline deadline)
{
    using namespace std::chrono;
    std::string bytes;
    for (;;)
    {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        pollfd readable = {fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(std::max<long>(left, 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

// Runs work in a forked child and gives back the text it returned, or nothing (the test failed
// then) when the child had not answered and ended within the bound, where it is killed: for a
// call that might wait without end. work runs in the child: it must not use the test's
// assertions.
inline std::optional<std::string> AnswerOfAChild(const std::function<std::string()>& work)
{
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "no pipe for the child's answer: " << std::strerror(errno);
        return std::nullopt;
    }
    const TChildDeadline deadline = ChildDeadlineFromNow();
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(answer[0]);
        const std::string text = work();
        const bool told =
            ::write(answer[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(told ? 0 : 1);
    }
    ::close(answer[1]);
    // Read to the pipe's end, which comes when the child ends, so that any length fits.
    const auto text = child > 0 ? ReadUntilClosed(answer[0], deadline) : std::nullopt;
    ::close(answer[0]);
    if (child < 0)
    {
        ADD_FAILURE() << "no child: " << std::strerror(errno);
        return std::nullopt;
    }
    const bool answered = ChildExitsWell(child, deadline);
    if (text && !answered)
        ADD_FAILURE() << "the child ended without an answer";
    return answered ? text : std::nullopt;
}

// What a shell command wrote to its standard output, and whether it exited with 0 within the
// bound (where it is killed and the test fails).
struct TCommandRun
{
    std::string output;
    bool exitedWell = false;
};

// Runs command with /bin/sh, as popen would; the command replaces the shell, so that the kill at
// the bound ends the program itself.
inline TCommandRun RunShellCommand(const std::string& command)
{
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "no pipe for the command's output: " << std::strerror(errno);
        return {};
    }
    const std::string line = "exec " + command;
    const TChildDeadline deadline = ChildDeadlineFromNow();
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(output[1], STDOUT_FILENO);
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    const auto text = child > 0 ? ReadUntilClosed(output[0], deadline) : std::nullopt;
    ::close(output[0]);
    if (child < 0)
    {
        ADD_FAILURE() << "no child for " << command << ": " << std::strerror(errno);
        return {};
    }
    const bool exitedWell = ChildExitsWell(child, deadline);
    return {text.value_or(std::string()), exitedWell && text};
}
