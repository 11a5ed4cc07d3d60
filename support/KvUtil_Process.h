#pragma once
// KvUtil command runner: starts a program with an argument vector, optionally waiting for its
// end while the user interface keeps processing messages. No argument ever becomes shell text:
// through the command interpreter the command runs as "/bin/sh -c command sh args...", the
// arguments arriving as the positional parameters $1, $2, ...

#include "platform/core/Classes.h"
#include "platform/core/String.h"

#include <sys/types.h>
#include <vector>

class TForm;

// A started process. Closing it (Close, or destruction) reaps it: at once when it has ended,
// otherwise in the background when it ends, so no zombie stays behind.
class TProcessHandle
{
public:
    TProcessHandle() = default;
    explicit TProcessHandle(pid_t child) : pid_(child) {}
    ~TProcessHandle() { Close(); }
    TProcessHandle(TProcessHandle&& other) noexcept;
    TProcessHandle& operator=(TProcessHandle&& other) noexcept;
    TProcessHandle(const TProcessHandle&) = delete;
    TProcessHandle& operator=(const TProcessHandle&) = delete;

    bool IsOpen() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    void Close();
    // Waits until the process has ended, processing messages every few milliseconds, and
    // returns its exit code (128 + signal number when a signal ended it).
    unsigned WaitForExit();

private:
    pid_t pid_ = 0;
    bool reaped_ = false;
    unsigned exitCode_ = 0;
};

// Result codes of RunProcess.
constexpr int rpStarted = 0;     // started (and, when waited for, ended with exit code 0)
constexpr int rpNotFound = 1;    // the program or the command interpreter was not found
constexpr int rpNotCreated = 2;  // the process could not be created
constexpr int rpNonZeroExit = 3; // the process ended with a non-zero exit code

// Starts command (an existing program file, no PATH look-up) or, with useCommandInterpreter,
// the command line through /bin/sh, with the non-empty arguments in order. Each argument reaches
// the program as one unchanged argument; quoteArguments has no further effect, as an argument
// vector needs no quoting. Without showWindow the child's standard streams are /dev/null, with
// it they are this process's. No descriptor beyond the standard streams is inherited. With wait
// the call returns when the process has ended, processing messages meanwhile, and exitCode
// holds its exit code (128 + signal number when a signal ended it). With closeHandle the handle
// is closed before returning, otherwise it is returned open in process.
int RunProcess(bool closeHandle, TProcessHandle& process, const String& command,
               const TStrings* arguments, bool wait, bool quoteArguments,
               bool useCommandInterpreter, bool showWindow, unsigned& exitCode);

int StartProcess(TProcessHandle& process, const String& command, const TStrings* arguments,
                 bool quoteArguments, bool useCommandInterpreter, bool showWindow);
int StartProcess(TProcessHandle& process, const String& command, const String& argument,
                 bool quoteArguments, bool useCommandInterpreter, bool showWindow);
int ExecuteProcess(const String& command, const TStrings* arguments, bool wait, bool quoteArguments,
                   bool useCommandInterpreter, bool showWindow);
int ExecuteProcess(const String& command, const String& argument, bool wait, bool quoteArguments,
                   bool useCommandInterpreter, bool showWindow);
int RunProcessWait(unsigned& exitCode, TProcessHandle& process, const String& command,
                   const TStrings* arguments, bool quoteArguments, bool useCommandInterpreter,
                   bool showWindow);
int RunProcessWait(unsigned& exitCode, TProcessHandle& process, const String& command,
                   const String& argument, bool quoteArguments, bool useCommandInterpreter,
                   bool showWindow);
int RunProcessWait(unsigned& exitCode, const String& command, const TStrings* arguments,
                   bool quoteArguments, bool useCommandInterpreter, bool showWindow);
int RunProcessWait(unsigned& exitCode, const String& command, const String& argument,
                   bool quoteArguments, bool useCommandInterpreter, bool showWindow);

// Starts file (an absolute path of an existing file) with administrator rights through
// /usr/bin/pkexec, never through a shell; parameters are split into words by ParameterWords.
// True when the start succeeded; the program is not waited for. The owner form is not needed
// on this platform.
bool RunElevated(const String& file, const String& parameters, TForm* owner);
// Splits a parameter text into words: blanks separate words, double quotes group blanks into a
// word and are removed; nothing else is special.
std::vector<String> ParameterWords(const String& parameters);
