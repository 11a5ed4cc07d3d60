#pragma once
// Finds a python3 that can import a module, for tests that check our files with another
// program's reader: the python3 on the path, else the system's own (a version manager's python3
// may come first on the path without the system's packages).

#include "tests/testing/ChildProcess.h"

#include <map>
#include <string>

// The command of the first python3 that imports the module; "" for none. Asked once per module.
inline const std::string& PythonWithModule(const std::string& module)
{
    static std::map<std::string, std::string> found;
    const auto known = found.find(module);
    if (known != found.end())
        return known->second;
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (RunShellCommand(std::string(candidate) + " -c 'import " + module + "' 2>/dev/null")
                .exitedWell)
        {
            python = candidate;
            break;
        }
    return found.emplace(module, python).first->second;
}
