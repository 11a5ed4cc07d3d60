#pragma once
// The program's folders and exclusive file creation. These folder roots are the only place the
// program looks at its environment (XDG_DATA_HOME, HOME, TMPDIR). Every folder path returned
// ends with '/'.

#include "platform/core/String.h"

#include <string>
#include <string_view>

// The running executable (via /proc/self/exe) and its folder.
String ProgramFilePath();
String ProgramFolder();
// The program file a /proc/self/exe link names: the kernel marks a file that was replaced or
// removed while the program runs (a package update) with " (deleted)", which is no part of the
// program's path.
String ProgramPathFromLink(const std::string& target);
// The user's home folder ($HOME, else the password entry's).
String UserHomeFolder();
// ${XDG_DATA_HOME:-$HOME/.local/share}/ (not created here).
String DataFolderRoot();
// ${TMPDIR:-/tmp}/, where the private temporary folders are made.
String TempFolderRoot();
// One private folder per process, mode 0700, made with mkdtemp under TempFolderRoot() on first
// use (again when it was removed meanwhile). Empty when it cannot be made. The folder and all
// it holds are removed when the process exits normally; while the process lives it keeps the
// folder's marker file locked, so that a later start can tell a folder left by a killed
// process.
String PrivateTempFolder();
// Removes the private temporary folders under root that no living process holds any more
// (their program was killed or crashed). Only folders named as PrivateTempFolder names them,
// not links, owned by owner, of mode 0700 and holding an unlocked marker are taken; links
// inside are removed, never followed. Returns how many were removed.
int RemoveAbandonedTempFolders(const String& root, unsigned owner);
// Whether the path lies in this process's private temporary folder, which goes with the process.
bool InPrivateTempFolder(const String& path);
// Removes the private temporary folder with its contents now; the next PrivateTempFolder makes
// a new one. Only the process that made the folder removes it.
void RemovePrivateTempFolder();

// Creates a new file that must not exist yet and may not be a link (O_EXCL | O_NOFOLLOW),
// mode 0600. Returns the open descriptor, or -1 with errno set.
int CreateFileExclusive(const String& fileName);
// CreateFileExclusive, then writes bytes and closes; false (and no file left) on failure.
bool WriteNewFile(const String& fileName, std::string_view bytes);
