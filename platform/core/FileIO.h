#pragma once
// Whole-file reads and atomic whole-file writes. A replacing write
// goes to a new temporary file in the target's folder, is flushed to disk and then renamed over
// the target, so a reader sees either the old or the new contents, never a part.

#include "platform/core/BulkMemory.h"
#include "platform/core/String.h"

#include <cstdint>
#include <string>
#include <string_view>

// Reads all bytes of a file (in one read when its size holds still); false when it cannot be
// opened or read, and bytes is unchanged then.
bool ReadFileBytes(const String& fileName, std::string& bytes);
bool ReadFileBytes(const String& fileName, TBulkBytes& bytes);
// Replaces (or creates) fileName with bytes atomically; an existing file keeps its permission
// bits. On failure the old file is unchanged, no temporary file is left, and false returned.
bool WriteFileAtomic(const String& fileName, std::string_view bytes);
// Writes all bytes to an open descriptor, retrying short writes; false on an error.
bool WriteAllBytes(int fd, std::string_view bytes);
