#pragma once
// One path watched through inotify from the watch's making on: the events the kernel queued,
// read without waiting. The kernel merges an event into the one queued before it when both
// are alike, so a counter watches enough kinds of events to keep the ones it counts apart.

#include "platform/core/String.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

class TInotifyWatch
{
public:
    TInotifyWatch(const String& path, uint32_t mask) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        watching_ = fd_ >= 0 && inotify_add_watch(fd_, ToUtf8(path).c_str(), mask) >= 0;
    }
    ~TInotifyWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TInotifyWatch(const TInotifyWatch&) = delete;
    TInotifyWatch& operator=(const TInotifyWatch&) = delete;

    bool Watching() const { return watching_; }

    // Hands every event queued since the last call to seen; false when they could not be read
    // (the queue overflowed, too).
    bool ReadEvents(const std::function<void(const inotify_event&)>& seen)
    {
        alignas(inotify_event) char buffer[4096];
        for (;;)
        {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EAGAIN)
                return true;
            if (n <= 0)
                return false;
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    return false;
                seen(*event);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_ = -1;
    bool watching_ = false;
};
