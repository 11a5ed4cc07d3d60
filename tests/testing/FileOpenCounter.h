#pragma once
// Counts how often a file is opened, by anyone, from the counter's making on, as the kernel
// reports it (inotify): a loader that must read its file once can be held to that without
// knowing how it reads.

#include "platform/core/String.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

class TFileOpenCounter
{
public:
    // Watches the file itself: a file put in its place later is not counted.
    explicit TFileOpenCounter(const String& fileName) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The closes are watched too: events that follow each other unread are merged when they
        // are the same, and a close always stands between two opens of a file read whole.
        watching_ = fd_ >= 0 && inotify_add_watch(fd_, ToUtf8(fileName).c_str(),
                                                  IN_OPEN | IN_CLOSE_NOWRITE) >= 0;
    }
    ~TFileOpenCounter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFileOpenCounter(const TFileOpenCounter&) = delete;
    TFileOpenCounter& operator=(const TFileOpenCounter&) = delete;

    bool Watching() const { return watching_; }

    // The opens since the making; -1 when the events could not be read.
    int Opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;)
        {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EAGAIN)
                return opens_;
            if (n <= 0)
                return -1;
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++opens_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_ = -1;
    bool watching_ = false;
    int opens_ = 0;
};
