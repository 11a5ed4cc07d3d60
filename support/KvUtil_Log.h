#pragma once
// KvUtil logs: a time-stamped log and a trace file of bare lines, by default in the private
// temporary folder. Log files are opened without following a link at their place. All state is
// process-wide; logging is off until OpenLogFile succeeds, tracing until OpenTraceFile.

#include "platform/core/String.h"

// Chooses and empties the log file ("Log_" + program name + ".txt" for an empty name; a bare
// name lands in the temporary folder) and writes its three header lines; false when no
// writable file could be chosen (logging is then off). A log left open before is closed first.
bool OpenLogFile(const String& fileName);
// The log path for a name (emptied when it exists), or "" when it cannot be written.
String PrepareLogFile(const String& fileName);
// Appends date, time, two blanks and the text; with closeAfter the file is closed afterwards,
// else it stays open for the next line. False when logging is off or the file cannot be opened.
bool WriteLogLine(const String& text, bool closeAfter);
// WriteLogLine, then the text in the standard message dialog when show or LogShowMessages.
void LogMessage(const String& text, bool show, bool closeAfter);
void SetLogShowMessages(bool value);
bool GetLogShowMessages();
String GetLogFileName();

// Enables or disables trace lines; enabling chooses the trace file like PrepareLogFile and
// returns whether one was found. Disabling returns false and keeps the name.
bool OpenTraceFile(const String& fileName, bool enable);
// Appends one bare line when tracing is on and a trace file is set; else false.
bool TraceLine(const String& text);
void SetTraceEnabled(bool value);
bool GetTraceEnabled();
String GetTraceFileName();
