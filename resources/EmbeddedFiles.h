#pragma once
// Files built into the program: the four sample pictures (24-bit BMP) and their options files,
// named by their path below resources/ ("samples/Hafer.bmp").

#include "platform/core/String.h"

#include <cstdint>
#include <span>

struct TEmbeddedFile
{
    const wchar_t* Name;
    std::span<const uint8_t> Bytes;
};

std::span<const TEmbeddedFile> EmbeddedFiles();

// The bytes of the file of that name; empty when there is none.
std::span<const uint8_t> EmbeddedFile(const String& name);
