/*
 * Runs real child processes through the process helpers and compares the result value, the exit
 * code and what a child saw of its arguments, streams, descriptors and signals. Most commands are
 * short shell scripts that report through their exit code or through a file in a fresh scratch
 * folder, which the test reads once the child has been waited for. Several checks look into /proc,
 * so they need Linux. The splitting of parameter text is checked from a table, without a child.
 */
#include "support/KvUtil_Process.h"

#include "platform/core/Services.h"
#include "tests/support/KvUtil_TestFolders.h"
#include "tests/testing/ChildSignals.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace
{
// Prints its positional parameters, one per line between brackets, into the file $1.
const String kEchoScript = L"out=\"$1\"; shift; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done "
                           L"> \"$out\"";

// A shell that parsed this as code would run touch and leave a file named pwned, which is how the
// test notices that an argument was not passed on as plain data.
const String kHostile = L"a \"quoted\" $(touch pwned) ; rm -rf x\nsecond line `id` 'q' \\ *";

void Fill(TStringList& list, std::initializer_list<String> items)
{
    for (const String& item : items)
        list.Add(item);
}

// A child that has ended keeps its /proc entry until it is reaped, so a zombie still counts as
// existing here.
bool ProcessExists(pid_t pid)
{
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}
} // namespace

TEST(KvUtilRunProcess, MissingProgramIsNotFoundAndStartsNothing)
{
    TProcessHandle process;
    unsigned exitCode = 77;
    EXPECT_EQ(RunProcess(true, process, NewScratchFolder() + L"nothing", nullptr, true, true, false,
                         false, exitCode),
              rpNotFound);
    EXPECT_FALSE(process.IsOpen());
    EXPECT_EQ(RunProcess(true, process, L"sh", nullptr, true, true, false, false, exitCode),
              rpNotFound)
        << "no PATH look-up";
}

TEST(KvUtilRunProcess, FileThatCannotRunIsNotCreated)
{
    const String file = NewScratchFolder() + L"plain.txt";
    WriteWholeFile(file, "not a program");
    unsigned exitCode = 0;
    // The file is there, so the answer is not rpNotFound: the start itself is what fails.
    EXPECT_EQ(RunProcessWait(exitCode, file, L"", true, false, false), rpNotCreated);
}

TEST(KvUtilRunProcess, HostileArgumentsReachTheChildUnchanged)
{
    const String folder = NewScratchFolder();
    // Both routes have to deliver the same words. With the interpreter the script is the command
    // and out becomes $1; started directly, /bin/sh gets -c, the script and a word for $0 first,
    // so that out is $1 again.
    for (const bool useInterpreter : {true, false})
    {
        const String out = folder + (useInterpreter ? L"shell.txt" : L"direct.txt");
        unsigned exitCode = 99;
        TStringList args;
        if (useInterpreter)
            Fill(args, {out, kHostile, L"", L"last"});
        else
            Fill(args, {L"-c", kEchoScript, L"sh", out, kHostile, L"", L"last"});
        const String command = useInterpreter ? kEchoScript : L"/bin/sh";
        EXPECT_EQ(RunProcessWait(exitCode, command, &args, false, useInterpreter, false),
                  rpStarted);
        EXPECT_EQ(exitCode, 0u);
        // The empty argument is left out entirely.
        EXPECT_EQ(ReadWholeFile(out), "[" + ToUtf8(kHostile) + "]\n[last]\n") << useInterpreter;
    }
    EXPECT_FALSE(std::filesystem::exists(ToUtf8(folder + L"pwned")));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(KvUtilRunProcess, NonZeroExitIsReportedWhenWaited)
{
    unsigned exitCode = 0;
    EXPECT_EQ(RunProcessWait(exitCode, L"exit \"$1\"", L"7", true, true, false), rpNonZeroExit);
    EXPECT_EQ(exitCode, 7u);
    // A child ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137, and
    // counts as a non-zero exit.
    EXPECT_EQ(RunProcessWait(exitCode, L"kill -9 $$", L"", true, true, false), rpNonZeroExit);
    EXPECT_EQ(exitCode, 128u + 9u);
}

TEST(KvUtilRunProcess, WithoutWaitingTheResultIsStarted)
{
    // Waited for, exit 5 would give rpNonZeroExit; without waiting only the start is judged.
    EXPECT_EQ(ExecuteProcess(L"exit 5", L"", false, true, true, false), rpStarted);
    TProcessHandle process;
    EXPECT_EQ(StartProcess(process, L"exit 3", L"", true, true, false), rpStarted);
    EXPECT_TRUE(process.IsOpen());
    EXPECT_EQ(process.WaitForExit(), 3u);
}

TEST(KvUtilRunProcess, WaitingPumpsMessages)
{
    int pumped = 0;
    // The hook holds a reference to the local counter, so the previous hook has to be back before
    // the test returns.
    TMessagePumpHook previous = SetMessagePumpHook([&pumped] { ++pumped; });
    unsigned exitCode = 1;
    EXPECT_EQ(RunProcessWait(exitCode, L"sleep 0.2", L"", true, true, false), rpStarted);
    SetMessagePumpHook(previous);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_GT(pumped, 2);
}

TEST(KvUtilRunProcess, ClosedHandlesLeaveNoZombie)
{
    TProcessHandle running;
    ASSERT_EQ(StartProcess(running, L"sleep 0.2", L"", true, true, false), rpStarted);
    // Taken before Close, as the process is looked up by its pid afterwards. This child is still
    // running when its handle is closed; the second one is given time to end first.
    const pid_t runningPid = running.Pid();
    running.Close();

    TProcessHandle ended;
    ASSERT_EQ(StartProcess(ended, L"exit 0", L"", true, true, false), rpStarted);
    const pid_t endedPid = ended.Pid();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ended.Close();

    // A closed child may be reaped some time after Close, so its entry is polled for up to five
    // seconds instead of being looked at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((ProcessExists(runningPid) || ProcessExists(endedPid)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ProcessExists(runningPid));
    EXPECT_FALSE(ProcessExists(endedPid));
}

TEST(KvUtilRunProcess, HiddenChildGetsNullStreamsAndNoOtherDescriptors)
{
    const int inherited = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    // Numbers 0 to 2 are the child's standard streams and exist there anyway, so a lower number
    // would make the descriptor check meaningless.
    ASSERT_GE(inherited, 3);
    const String out = NewScratchFolder() + L"fds.txt";
    const String script = L"readlink /proc/$$/fd/0 > \"$1\"; readlink /proc/$$/fd/2 >> \"$1\"; "
                          L"test -e /proc/$$/fd/" +
                          IntToStr(inherited) + L" && exit 1; exit 0";
    unsigned exitCode = 1;
    // The script leaves with 1 if the inherited number is open in the shell, which would come back
    // as rpNonZeroExit; rpStarted therefore shows that it was closed.
    EXPECT_EQ(RunProcessWait(exitCode, script, out, true, true, false), rpStarted);
    ::close(inherited);
    EXPECT_EQ(ReadWholeFile(out), "/dev/null\n/dev/null\n");
}

struct TWordsCase
{
    const char* label;
    const wchar_t* text;
    std::vector<String> words;
};

class KvUtilParameterWords : public ::testing::TestWithParam<TWordsCase>
{
};

TEST_P(KvUtilParameterWords, SplitsAtBlanksOutsideQuotes)
{
    EXPECT_EQ(ParameterWords(GetParam().text), GetParam().words);
}

// Runs of blanks give no empty words, but a quoted empty string does. The labels become part of
// the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, KvUtilParameterWords,
                         ::testing::Values(TWordsCase{"empty", L"", {}},
                                           TWordsCase{"blanks", L"   ", {}},
                                           TWordsCase{"two", L" a  b ", {L"a", L"b"}},
                                           TWordsCase{"quoted", L"\"a b\" c", {L"a b", L"c"}},
                                           TWordsCase{"emptyQuoted", L"\"\" x", {L"", L"x"}},
                                           TWordsCase{"shellCharsPlain", L"$(id);x", {L"$(id);x"}}),
                         [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(KvUtilRunElevated, RefusesRelativeAndMissingFiles)
{
    EXPECT_FALSE(RunElevated(L"sh", L"-c id", nullptr));
    EXPECT_FALSE(RunElevated(L"", L"", nullptr));
    EXPECT_FALSE(RunElevated(NewScratchFolder() + L"missing", L"", nullptr));
}

// The program ignores SIGXFSZ for its own writes; a program it starts gets the default action
// back. A signal ignored by whoever started the program (nohup) stays ignored in its children.
TEST(KvUtilRunProcess, StartedProgramsAnswerTheFileSizeSignalByDefault)
{
    const ScopedIgnoredSignal likeTheProgram(SIGXFSZ);
    const ScopedIgnoredSignal likeNohup(SIGHUP);
    TProcessHandle process;
    const std::optional<std::uint64_t> ignored = IgnoredSignalsOfAChild(
        [&process](const std::string& answerPipe)
        {
            return StartProcess(process, FromUtf8(kTellIgnoredSignalsScript), FromUtf8(answerPipe),
                                true, true, false) == rpStarted;
        });
    process.Close();
    ASSERT_TRUE(ignored.has_value()) << "the child told nothing";
    EXPECT_FALSE(IsIgnored(SIGXFSZ, *ignored));
    EXPECT_TRUE(IsIgnored(SIGHUP, *ignored));
}
