#pragma once
// KvUtil file and folder inspection: a file's date and size, byte comparison of two files, a
// recursive folder scan into a string list, and the empty-folder test.

#include "platform/core/Classes.h"
#include "platform/core/String.h"
#include "platform/core/SysUtils.h"

#include <cstdint>

struct TFileInfo
{
    String FileName; // the name asked for
    String DateText; // modification date and time (short date, long time); "" when not found
    String SizeText; // "n Byte", "n.n KB" above 1024 bytes, "n.n MB" above 1048576 bytes
    TDateTime Date = 0;
    int64_t Size = 0; // bytes; 64 bits, so files of 2 GiB and more keep their size
};

// Describes a file; a missing, hidden (name beginning with '.') or non-regular entry keeps
// empty texts and zeros.
TFileInfo GetFileInfo(const String& fileName);

// 0 equal (two empty files too), 1 sizes differ, 2 same size but different bytes, 3 fileA
// missing, 4 fileB missing, 5 both missing. A file that exists but cannot be mapped raises the
// mapping library's exception.
int CompareFiles(const String& fileA, const String& fileB);

// ScanFolder kinds.
constexpr int skFolders = 0;
constexpr int skFiles = 1;
constexpr int skAll = 2;

// Adds folder/name for every entry of folder matching mask (hidden entries included) that the
// kind allows, then, when recursive, scans every visible subfolder the same way, depth first;
// an entry whose bare name the list already holds is skipped. The mask "*.*" (or any mask
// ending in ".*") also matches names without a dot. Links to folders are not followed.
// Returns the number of entries added; 0 for a null list or a missing folder.
int ScanFolder(const String& folder, TStrings* list, const String& mask, int kind, bool recursive);

// True for an existing folder without entries.
bool IsFolderEmpty(const String& folder);
