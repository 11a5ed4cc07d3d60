/*
 * Finds a built-in file's bytes by comparing names in turn.
 */
#include "resources/EmbeddedFiles.h"

std::span<const uint8_t> EmbeddedFile(const String& name)
{
    for (const TEmbeddedFile& file : EmbeddedFiles())
        if (name == file.Name)
            return file.Bytes;
    return {};
}
