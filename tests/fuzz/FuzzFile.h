#pragma once
// For readers that take a file name: the input bytes as a file in one scratch folder per process
// (removed at exit), rewritten for every input.
#include "platform/core/String.h"
#include "tests/testing/ScratchFolder.h"

#include <cstdint>
#include <string>

// The file name in the process's scratch folder.
inline String FuzzFileName(const char* name)
{
    static const ScratchFolder folder;
    return folder.File(name);
}

// Writes the input to the named file and gives its full name.
inline String WriteFuzzFile(const char* name, const uint8_t* data, size_t size)
{
    const String file = FuzzFileName(name);
    WriteWholeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    return file;
}
