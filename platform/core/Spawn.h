#pragma once
// Starting another program: from an argument vector, never a shell string, as a child that
// inherits none of this process's open files beyond its standard streams. The program ignores
// SIGXFSZ so that a write past the file size limit fails instead of ending it; an ignored
// signal survives exec, so the child gets the default action back, as any program expects.

#include <string>
#include <sys/types.h>
#include <vector>

struct TSpawnRequest
{
    // argv[0] is the program: a path, or a name looked up in PATH when searchPath is set.
    std::vector<std::string> argv;
    bool searchPath = false;
    // Otherwise the child's standard streams are /dev/null.
    bool showStreams = false;
    // The child's working folder; empty keeps ours.
    std::string folder;
};

// The child's id, or 0 when it could not be started.
pid_t SpawnProgram(const TSpawnRequest& request);
