// KvUtil logs. The time-stamped log is held open between lines unless a line asks to close it;
// the trace file is opened and closed for every line. Both are opened without following a link
// at their place, and a bare name lands in the private temporary folder.

#include "support/KvUtil_Log.h"

#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "support/KvUtil_Files.h"
#include "support/Version.h"

#include <cstdio>

namespace
{
String logFileName;
FILE* logFile = nullptr;
bool logShowMessages = false;
String traceFileName;
bool traceEnabled = false;

void CloseLogStream()
{
    if (logFile != nullptr)
        std::fclose(logFile);
    logFile = nullptr;
}

String TimeStamp()
{
    const TDateTime now = Now();
    return DateToStr(now) + L" " + TimeToStr(now);
}
} // namespace

String PrepareLogFile(const String& fileName)
{
    const String folder = GetTempFolder();
    // Without the private folder a bare name would land in the current folder: refuse it.
    if (folder.empty() && (Trim(fileName).empty() || Trim(fileName).front() != PathDelim))
        return String();
    const String path = MakeFilePath(fileName, folder);
    if (path.empty() || !IsFileWritable(path))
        return String();
    DeleteFile(path);
    return path;
}

bool OpenLogFile(const String& fileName)
{
    CloseLogStream();
    const String programName = ExtractFileName(GetProgramFileName());
    const String name = fileName.empty() ? L"Log_" + ChangeFileExt(programName, L".txt") : fileName;
    logFileName = PrepareLogFile(name);
    if (logFileName.empty())
        return false;
    WriteLogLine(programName + L" Version " + GetVersionInfoString(String(), 2), false);
    WriteLogLine(L"Original File Name: " + ExtractFileName(logFileName), false);
    return WriteLogLine(L"Original File Path: " + ExtractFilePath(logFileName), true);
}

bool WriteLogLine(const String& text, bool closeAfter)
{
    if (logFileName.empty())
        return false;
    if (logFile == nullptr)
        logFile = OpenTextFileForAppend(logFileName);
    if (logFile == nullptr)
        return false;
    const bool written = WriteTextLine(logFile, TimeStamp() + L"  " + text);
    if (closeAfter || !written)
        CloseLogStream();
    return written;
}

void LogMessage(const String& text, bool show, bool closeAfter)
{
    WriteLogLine(text, closeAfter);
    if (show || logShowMessages)
        ShowMessage(text);
}

void SetLogShowMessages(bool value)
{
    logShowMessages = value;
}

bool GetLogShowMessages()
{
    return logShowMessages;
}

String GetLogFileName()
{
    return logFileName;
}

bool OpenTraceFile(const String& fileName, bool enable)
{
    traceEnabled = enable;
    if (!enable)
        return false;
    traceFileName = fileName.empty() ? String() : PrepareLogFile(fileName);
    return !traceFileName.empty();
}

bool TraceLine(const String& text)
{
    if (!traceEnabled || traceFileName.empty())
        return false;
    return AppendLineToFile(traceFileName, text);
}

void SetTraceEnabled(bool value)
{
    traceEnabled = value;
}

bool GetTraceEnabled()
{
    return traceEnabled;
}

String GetTraceFileName()
{
    return traceFileName;
}
