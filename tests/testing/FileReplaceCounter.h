#pragma once
// Counts how often a file is put in place by a rename onto its name, by anyone, from the
// counter's making on, as the kernel reports it (inotify on its folder): a save that must
// replace its file once can be held to that without knowing how it writes. Every replacing
// write of the program renames its temporary file over the target.

#include "platform/core/String.h"
#include "platform/core/SysUtils.h"

#include <cerrno>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

class TFileReplaceCounter
{
public:
    explicit TFileReplaceCounter(const String& fileName)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(ToUtf8(ExtractFileName(fileName)))
    {
        // The kernel merges an event into the one before it when both are alike (their rename
        // cookies aside): the temporary's moves away, under a name of its own each, keep two
        // renames onto the file apart.
        watching_ = fd_ >= 0 && inotify_add_watch(fd_, ToUtf8(ExtractFilePath(fileName)).c_str(),
                                                  IN_MOVED_FROM | IN_MOVED_TO) >= 0;
    }
    ~TFileReplaceCounter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFileReplaceCounter(const TFileReplaceCounter&) = delete;
    TFileReplaceCounter& operator=(const TFileReplaceCounter&) = delete;

    bool Watching() const { return watching_; }

    // The replacements since the making; -1 when the events could not be read.
    int Replacements()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;)
        {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EAGAIN)
                return replacements_;
            if (n <= 0)
                return -1;
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    return -1;
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name)
                    ++replacements_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_ = -1;
    std::string name_;
    bool watching_ = false;
    int replacements_ = 0;
};
