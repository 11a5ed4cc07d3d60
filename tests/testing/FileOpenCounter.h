#pragma once
// Counts how often a file is opened, by anyone, from the counter's making on, as the kernel
// reports it (inotify): a loader that must read its file once can be held to that without
// knowing how it reads.

#include "tests/testing/InotifyWatch.h"

class TFileOpenCounter
{
public:
    // Watches the file itself: a file put in its place later is not counted. The closes are
    // watched too: a close always stands between two opens of a file read whole, so that the
    // kernel does not merge them.
    explicit TFileOpenCounter(const String& fileName) : watch_(fileName, IN_OPEN | IN_CLOSE_NOWRITE)
    {
    }

    bool Watching() const { return watch_.Watching(); }

    // The opens since the making; -1 when the events could not be read.
    int Opens()
    {
        const bool read = watch_.ReadEvents(
            [this](const inotify_event& event)
            {
                if (event.mask & IN_OPEN)
                    ++opens_;
            });
        return read ? opens_ : -1;
    }

private:
    TInotifyWatch watch_;
    int opens_ = 0;
};
