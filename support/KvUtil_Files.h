#pragma once
// KvUtil file names: the program's data folder, new names in the private temporary folder,
// placing names relative to folders, the write test and appending a line to a text file.
// Paths use PathDelim ('/'); every folder result ends with it. A name is absolute (holds its
// own "drive") when it begins with PathDelim. No function shows a message; failures give the
// empty text or false.

#include "platform/core/String.h"

#include <cstdint>
#include <cstdio>

// Shell folder numbers that GetSpecialFolder knows (all map to the user's data root here).
constexpr int CSIDL_APPDATA = 0x1A;
constexpr int CSIDL_LOCAL_APPDATA = 0x1C;
constexpr int CSIDL_COMMON_APPDATA = 0x23;

// <data root>/Kelvane/<program name without extension>/, created with its parents on every
// call; "" when it cannot be created.
String GetDataFolder();
// The folder of a known shell folder number, with a trailing '/'; "/" for any other number.
String GetSpecialFolder(int csidl);
// The full path of the running program file.
String GetProgramFileName();
// The private temporary folder of this process (mode 0700) with a trailing '/'; "" when it
// cannot be made.
String GetTempFolder();

// prefix + "_P" + pid + "_" + sequence + extension in the private temporary folder. The file is
// created empty and exclusively (never through a link), so the name is reserved for the caller
// and two calls never give the same name; "" when no file can be created there.
String GetUniqueTempFileName(const String& prefix, const String& extension);
// The same pattern in any folder: a name that no entry has at the moment of the test (nothing
// is created). A missing '.' is put before a non-empty extension; an over-long prefix is cut.
String GetUniqueFileName(const String& folder, const String& prefix, const String& extension);
// GetUniqueFileName with fileName's folder, its name without extension as prefix, and its
// extension.
String GetUniqueFileNameLike(const String& fileName);
// Number of names tried so far in this process (the next one carries this number).
int32_t TempFileSequenceValue();

// The trimmed name placed in folder: "" for an empty name, an absolute name unchanged, else the
// folder and the name joined with "." and ".." resolved.
String MakeFilePath(const String& fileName, const String& folder);
// MakeFilePath(fileName, GetDataFolder()).
String GetDataFilePath(const String& fileName);

// A folder name placed in folder, always ending in '/': "" for an empty name, an absolute name
// as it is, else folder + name unchanged (".." stays).
String MakeFolderPath(const String& name, const String& folder);
String GetProgramFilePath(const String& name);   // MakeFilePath beside the program file
String GetProgramFolderPath(const String& name); // MakeFolderPath beside the program file
String GetDataFolderPath(const String& name);    // MakeFolderPath in the data folder

// True when the folder exists and the file either exists and is not read-only, or can be
// created; a probe file made by the test is removed again, and only that one.
bool IsFileWritable(const String& fileName);
// Appends text and a line feed (UTF-8) to the file, creating it when missing; false when it
// cannot be opened. A link in place of the file is not followed.
bool AppendLineToFile(const String& fileName, const String& text);

// Opens one of the program's own text files (the logs in the private temporary folder) for
// appending without following a link at its place; nullptr on failure, at once for anything
// that is not a regular file. A missing file is created as the user's files are, 0666 less
// the umask. The caller closes it with fclose. Files the user names are appended to with
// AppendFileBytes.
FILE* OpenTextFileForAppend(const String& fileName);
// Writes text (UTF-8) and a line feed to an open stream; false when the stream is null or the
// write fails.
bool WriteTextLine(FILE* stream, const String& text);
