#pragma once
// Where HTML reports are kept: each report with its picture copies in a folder of its own under
// "Reports" in the data folder, so a report outlives the program and the browser still finds
// its pictures after the program has ended. The folders are named by the time they were made
// ("yyyymmdd-hhnnss-NNN", NNN counting reports made within one second), so their names sort
// oldest first; only folders of that form are ever removed, each one whole, so removing one
// report never touches another or anything else the user put there.

#include "platform/core/SysUtils.h"

// How many reports are kept; making one more removes the oldest.
constexpr int ReportsKept = 20;

// The reports folder in the data folder, created when missing; "" when it cannot be made.
String ReportsFolder();
// A new, empty folder (mode 0700) for one report under root, named after when; "" when none can
// be made. The name is taken exclusively: two calls never get the same folder.
String NewReportFolder(const String& root, TDateTime when);
// True for a folder name of the form NewReportFolder gives.
bool IsReportFolderName(const String& name);
// Removes the oldest report folders under root, each with all it holds, until at most keep of
// them remain; keptFolder (the report just made) is never removed. Entries of other names,
// files and links are left alone. Returns how many folders were removed.
int PruneReportFolders(const String& root, int keep, const String& keptFolder);
// Removes one report folder made by NewReportFolder with all it holds (a report that could not
// be written).
void RemoveReportFolder(const String& folder);
