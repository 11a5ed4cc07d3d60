// KvUtil command runner. Programs start through SpawnProgram with an argument vector; the
// command interpreter, where asked for, is /bin/sh with the command as its script and the
// arguments as positional parameters, so no argument is ever parsed as shell text. A closed
// handle of a process still running is reaped by a background waiter when the process ends.

#include "support/KvUtil_Process.h"

#include "platform/core/Services.h"
#include "platform/core/Spawn.h"
#include "platform/core/SysUtils.h"

#include <cerrno>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{
// Starts programs, optionally waits for them, and makes sure ended children are collected. The
// StartProcess, ExecuteProcess and RunProcessWait overloads differ in whether they wait and who
// keeps the handle; all lead to RunProcess, which builds the argument vector, spawns the child and
// stores its id in a TProcessHandle. RunElevated takes its own path through ParameterWords and the
// elevation program. A handle owns its child until WaitForExit collects it or Close gives it up.
const char* const kShell = "/bin/sh";
const char* const kElevator = "/usr/bin/pkexec";
constexpr auto kPumpInterval = std::chrono::milliseconds(10);

// A normal exit gives 0 to 255. Death by a signal gives 128 plus its number, as shells report it,
// so signal 9 becomes 137.
unsigned ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return static_cast<unsigned>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<unsigned>(WTERMSIG(status));
    return 1u;
}

// The child's standard streams are /dev/null unless shown. Its id, or 0 when it did not start.
pid_t Spawn(std::vector<std::string> argv, bool showStreams)
{
    TSpawnRequest request;
    request.argv = std::move(argv);
    request.showStreams = showStreams;
    return SpawnProgram(request);
}

std::vector<std::string> CommandVector(const String& command, const TStrings* arguments,
                                       bool useCommandInterpreter)
{
    std::vector<std::string> argv;
    // The word after the script becomes $0 in the shell. Without the extra "sh" the first argument
    // would take that place and be absent from "$@".
    if (useCommandInterpreter)
        argv = {kShell, "-c", ToUtf8(command), "sh"};
    else
        argv = {ToFileName(command)};
    // Empty entries are dropped, so the later ones move up: "a", "", "b" arrive as two arguments.
    // The overloads with a single argument rely on this, as an empty text then means no argument.
    if (arguments != nullptr)
        for (int i = 0; i < arguments->Count(); ++i)
            if (!arguments->Strings(i).empty())
                argv.push_back(ToFileName(arguments->Strings(i)));
    return argv;
}

bool IsExecutableFile(const char* path)
{
    return ::access(path, X_OK) == 0;
}

int RunWithOneArgument(bool closeHandle, TProcessHandle& process, const String& command,
                       const String& argument, bool wait, bool quoteArguments,
                       bool useCommandInterpreter, bool showWindow, unsigned& exitCode)
{
    TStringList arguments;
    arguments.Add(argument);
    return RunProcess(closeHandle, process, command, &arguments, wait, quoteArguments,
                      useCommandInterpreter, showWindow, exitCode);
}
} // namespace

TProcessHandle::TProcessHandle(TProcessHandle&& other) noexcept
    : pid_(other.pid_), reaped_(other.reaped_), exitCode_(other.exitCode_)
{
    // The source gives up the id, so two handles never wait for the same child.
    other.pid_ = 0;
}

TProcessHandle& TProcessHandle::operator=(TProcessHandle&& other) noexcept
{
    if (this != &other)
    {
        // The process held so far is released first, or its id would be lost and the ended child
        // would stay a zombie. The self-check keeps a handle from closing its own process.
        Close();
        pid_ = other.pid_;
        reaped_ = other.reaped_;
        exitCode_ = other.exitCode_;
        other.pid_ = 0;
    }
    return *this;
}

void TProcessHandle::Close()
{
    if (pid_ > 0 && !reaped_)
    {
        int status = 0;
        // WNOHANG returns 0 only while the child still runs. If it has already ended, this call
        // collects it and no thread is needed.
        if (::waitpid(pid_, &status, WNOHANG) == 0)
            std::thread(
                [pid = pid_]
                {
                    int ignored = 0;
                    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR)
                    {
                    }
                })
                .detach();
    }
    // Once a child is collected the system may give its id to another process, so the handle must
    // not keep it. The exit code stays readable through WaitForExit.
    pid_ = 0;
    reaped_ = false;
}

unsigned TProcessHandle::WaitForExit()
{
    // Polls instead of blocking, so ProcessMessages keeps the program responsive. Handlers it runs
    // may close this handle; the condition is read again on each round and then ends the loop. A
    // repeated call returns the stored code at once.
    while (pid_ > 0 && !reaped_)
    {
        int status = 0;
        const pid_t result = ::waitpid(pid_, &status, WNOHANG);
        if (result == pid_)
        {
            exitCode_ = ExitCodeOf(status);
            reaped_ = true;
        }
        else if (result < 0 && errno != EINTR)
        {
            // waitpid failed for good, for instance because the child was collected elsewhere.
            // Code 1 stands in for the unknown result and stops the loop; an interrupted call goes
            // to the branch below and is tried again.
            exitCode_ = 1;
            reaped_ = true;
        }
        else
        {
            ProcessMessages();
            std::this_thread::sleep_for(kPumpInterval);
        }
    }
    return exitCode_;
}

int RunProcess(bool closeHandle, TProcessHandle& process, const String& command,
               const TStrings* arguments, bool wait, bool /*quoteArguments*/,
               bool useCommandInterpreter, bool showWindow, unsigned& exitCode)
{
    // With the interpreter the command is script text, not a path, so only the shell can be
    // checked. A missing program inside the script shows up as the shell's exit code, normally
    // 127, if the call waits.
    if (useCommandInterpreter ? !IsExecutableFile(kShell) : !FileExists(command))
        return rpNotFound;
    // Set after the check above, so rpNotFound leaves the caller's variable as it was.
    exitCode = 0;
    const pid_t pid = Spawn(CommandVector(command, arguments, useCommandInterpreter), showWindow);
    if (pid <= 0)
        return rpNotCreated;
    // The move assignment first closes any process the caller's handle still held.
    process = TProcessHandle(pid);
    if (wait)
        exitCode = process.WaitForExit();
    // After a wait the child is already collected and this only clears the handle; otherwise Close
    // arranges for it to be collected later.
    if (closeHandle)
        process.Close();
    // Without waiting exitCode is still 0, so the result is rpStarted however the program ends
    // later.
    return exitCode != 0 ? rpNonZeroExit : rpStarted;
}

// The caller receives the open handle and can call WaitForExit later to learn the exit code.
int StartProcess(TProcessHandle& process, const String& command, const TStrings* arguments,
                 bool quoteArguments, bool useCommandInterpreter, bool showWindow)
{
    unsigned exitCode = 0;
    return RunProcess(false, process, command, arguments, false, quoteArguments,
                      useCommandInterpreter, showWindow, exitCode);
}

int StartProcess(TProcessHandle& process, const String& command, const String& argument,
                 bool quoteArguments, bool useCommandInterpreter, bool showWindow)
{
    unsigned exitCode = 0;
    return RunWithOneArgument(false, process, command, argument, false, quoteArguments,
                              useCommandInterpreter, showWindow, exitCode);
}

// The handle and exit code stay local; when waiting, a failing program is visible only as
// rpNonZeroExit.
int ExecuteProcess(const String& command, const TStrings* arguments, bool wait, bool quoteArguments,
                   bool useCommandInterpreter, bool showWindow)
{
    TProcessHandle process;
    unsigned exitCode = 0;
    return RunProcess(true, process, command, arguments, wait, quoteArguments,
                      useCommandInterpreter, showWindow, exitCode);
}

int ExecuteProcess(const String& command, const String& argument, bool wait, bool quoteArguments,
                   bool useCommandInterpreter, bool showWindow)
{
    TProcessHandle process;
    unsigned exitCode = 0;
    return RunWithOneArgument(true, process, command, argument, wait, quoteArguments,
                              useCommandInterpreter, showWindow, exitCode);
}

// The handle comes back already collected, and its WaitForExit returns the same code without
// waiting.
int RunProcessWait(unsigned& exitCode, TProcessHandle& process, const String& command,
                   const TStrings* arguments, bool quoteArguments, bool useCommandInterpreter,
                   bool showWindow)
{
    return RunProcess(false, process, command, arguments, true, quoteArguments,
                      useCommandInterpreter, showWindow, exitCode);
}

int RunProcessWait(unsigned& exitCode, TProcessHandle& process, const String& command,
                   const String& argument, bool quoteArguments, bool useCommandInterpreter,
                   bool showWindow)
{
    return RunWithOneArgument(false, process, command, argument, true, quoteArguments,
                              useCommandInterpreter, showWindow, exitCode);
}

int RunProcessWait(unsigned& exitCode, const String& command, const TStrings* arguments,
                   bool quoteArguments, bool useCommandInterpreter, bool showWindow)
{
    TProcessHandle process;
    return RunProcess(true, process, command, arguments, true, quoteArguments,
                      useCommandInterpreter, showWindow, exitCode);
}

int RunProcessWait(unsigned& exitCode, const String& command, const String& argument,
                   bool quoteArguments, bool useCommandInterpreter, bool showWindow)
{
    TProcessHandle process;
    return RunWithOneArgument(true, process, command, argument, true, quoteArguments,
                              useCommandInterpreter, showWindow, exitCode);
}

// Quotes group blanks and are removed, even inside a word: a"b c"d gives the one word "ab cd".
// There is no escape character, and an unclosed quote takes in the rest of the text.
std::vector<String> ParameterWords(const String& parameters)
{
    std::vector<String> words;
    String word;
    bool inWord = false;
    bool quoted = false;
    for (const wchar_t c : parameters)
    {
        if (c == L'"')
        {
            quoted = !quoted;
            // A pair of quotes with nothing between them must still count as a word, which the
            // text of the word alone could not show.
            inWord = true;
        }
        else if (!quoted && (c == L' ' || c == L'\t'))
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

bool RunElevated(const String& file, const String& parameters, TForm* /*owner*/)
{
    // The empty test comes first because front() needs at least one character. Requiring a full
    // path keeps the choice of program independent of the current folder.
    if (file.empty() || file.front() != PathDelim || !FileExists(file) ||
        !IsExecutableFile(kElevator))
        return false;
    std::vector<std::string> argv = {kElevator, ToFileName(file)};
    for (const String& word : ParameterWords(parameters))
        argv.push_back(ToUtf8(word));
    const pid_t pid = Spawn(argv, true);
    if (pid <= 0)
        return false;
    // Close lets the child be collected without waiting here. True therefore means that the
    // elevation program started, not that permission was given or that the file ran.
    TProcessHandle(pid).Close();
    return true;
}
