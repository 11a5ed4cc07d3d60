#pragma once
// The program's version table, compiled in: the strings a version resource of the program file
// carries ("FileVersion", "ProductName", ...), and the KvUtil readers of version strings.
// Only the program file has a version table; other files have none.

#include "platform/core/String.h"

// The value stored under key, or the empty text when the table holds no such key.
String ProgramVersionValue(const String& key);

// The key of a version-string index: 0 "CompanyName" .. 9 "Comments"; any other index,
// negative too, "FileVersion".
String VersionKeyOfIndex(int index);
// The version string of index from the file (the program file when fileName is empty); ""
// when the file does not exist or holds no such string.
String GetVersionInfoString(const String& fileName, int index);
// The worker of GetVersionInfoString for an existing file.
String ReadVersionInfoString(const String& fileName, int index);
// Index 7 ("ProductName") of the file (the program file when empty).
String GetVersionProductName(const String& fileName);
