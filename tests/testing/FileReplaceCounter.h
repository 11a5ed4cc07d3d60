#pragma once
// Counts how often a file is put in place by a rename onto its name, by anyone, from the
// counter's making on, as the kernel reports it (inotify on its folder): a save that must
// replace its file once can be held to that without knowing how it writes. Every replacing
// write of the program renames its temporary file over the target.

#include "platform/core/SysUtils.h"
#include "tests/testing/InotifyWatch.h"

#include <string>

class TFileReplaceCounter
{
public:
    // The temporary's moves away, under a name of its own each, keep two renames onto the file
    // apart, which the kernel would merge (it leaves their cookies out of the comparison).
    explicit TFileReplaceCounter(const String& fileName)
        : watch_(ExtractFilePath(fileName), IN_MOVED_FROM | IN_MOVED_TO),
          name_(ToUtf8(ExtractFileName(fileName)))
    {
    }

    bool Watching() const { return watch_.Watching(); }

    // The replacements since the making; -1 when the events could not be read.
    int Replacements()
    {
        const bool read = watch_.ReadEvents(
            [this](const inotify_event& event)
            {
                if ((event.mask & IN_MOVED_TO) && event.len > 0 && name_ == event.name)
                    ++replacements_;
            });
        return read ? replacements_ : -1;
    }

private:
    TInotifyWatch watch_;
    std::string name_;
    int replacements_ = 0;
};
