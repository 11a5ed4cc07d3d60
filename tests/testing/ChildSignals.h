#pragma once
// What a started program inherits of this process's signals. The program ignores SIGXFSZ;
// a test ignores it likewise while it starts a child that tells which signals it ignores.

#include "tests/testing/ChildProcess.h"
#include "tests/testing/ScratchFolder.h"

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>

// The signal ignored by this process while the object lives.
class ScopedIgnoredSignal
{
public:
    explicit ScopedIgnoredSignal(int signal) : signal_(signal)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(signal_, &ignore, &previous_);
    }
    ~ScopedIgnoredSignal() { ::sigaction(signal_, &previous_, nullptr); }
    ScopedIgnoredSignal(const ScopedIgnoredSignal&) = delete;
    ScopedIgnoredSignal& operator=(const ScopedIgnoredSignal&) = delete;

private:
    int signal_;
    struct sigaction previous_ = {};
};

// A shell script that writes its own mask of ignored signals (SigIgn of /proc, in hex) into
// the file $1.
inline const char* const kTellIgnoredSignalsScript =
    "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > \"$1\"";

// The mask of ignored signals of a child that start begins with the name of a pipe in the file
// system to write it into (as kTellIgnoredSignalsScript does); nothing when start failed or no
// answer came within the children's bound.
inline std::optional<std::uint64_t>
IgnoredSignalsOfAChild(const std::function<bool(const std::string& answerPipe)>& start)
{
    const ScratchFolder folder;
    const std::string answerPipe = (folder.Native() / "answer").string();
    if (::mkfifo(answerPipe.c_str(), 0600) != 0)
        return std::nullopt;
    // Open before the child starts, so that its write finds a reader; no writer yet is no end.
    const int fd = ::open(answerPipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const TChildDeadline deadline = ChildDeadlineFromNow();
    const std::optional<std::string> answer =
        start(answerPipe) ? ReadUntilClosed(fd, deadline) : std::nullopt;
    ::close(fd);
    if (!answer || answer->empty())
        return std::nullopt;
    return std::stoull(*answer, nullptr, 16);
}

inline bool IsIgnored(int signal, std::uint64_t ignoredSignals)
{
    return (ignoredSignals >> (signal - 1)) & 1u;
}
