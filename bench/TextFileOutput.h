#pragma once
// Text that a benchmark or tool prints to a stream, put in place the way the program replaces
// files (a temporary file renamed over the old one): a run that fails or is killed half-way
// leaves the old file whole, never a truncated one.

#include "platform/core/FileIO.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

// print(FILE*) writes the text; false when it or the file could not be written.
template <class Print> bool WriteTextFileAtomic(const char* path, Print print)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr)
        return false;
    print(stream);
    const bool printed = std::ferror(stream) == 0;
    const bool closed = std::fclose(stream) == 0;
    const bool written =
        printed && closed && WriteFileAtomic(FromFileName(path), std::string_view(text, size));
    std::free(text);
    return written;
}
