/*
 * Checks the replaceable services behind message boxes, message pumping and the clock by swapping
 * in test backends. SetMessageBoxService, SetMessagePumpHook and SetClock install a replacement
 * and hand back the previous one. The tests keep that pointer or hook and put it back at the end,
 * since the replacements live on the test's stack or capture its locals.
 */
#include "platform/core/Services.h"

#include "platform/core/Thread.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

struct ButtonCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    int flags;
    int button;
};

class DefaultButtons : public testing::TestWithParam<ButtonCase>
{
};

TEST_P(DefaultButtons, FollowTheButtonSetAndDefaultFlag)
{
    EXPECT_EQ(DefaultButtonFor(GetParam().flags), GetParam().button);
}

// The default flag counts positions within the button set: MB_DEFBUTTON2 on Abort/Retry/Ignore
// gives IDRETRY, MB_DEFBUTTON3 on Yes/No/Cancel gives IDCANCEL. Without such a flag the first
// button wins. A set value that isn't known, here 0xE, falls back to IDOK.
INSTANTIATE_TEST_SUITE_P(
    Flags, DefaultButtons,
    testing::Values(ButtonCase{"Ok", MB_OK | MB_ICONERROR, IDOK},
                    ButtonCase{"OkCancel", MB_OKCANCEL, IDOK},
                    ButtonCase{"OkCancelSecond", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                    ButtonCase{"YesNo", MB_YESNO | MB_ICONQUESTION, IDYES},
                    ButtonCase{"YesNoSecond", MB_YESNO | MB_DEFBUTTON2, IDNO},
                    ButtonCase{"YesNoCancelThird", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                    ButtonCase{"RetryCancel", MB_RETRYCANCEL, IDRETRY},
                    ButtonCase{"AbortRetryIgnoreSecond", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2,
                               IDRETRY},
                    ButtonCase{"UnknownSet", 0xE, IDOK}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MessageBoxes, ScriptedBackendAnswersFromItsQueueAndRecords)
{
    TScriptedMessageBoxService script;
    IMessageBoxService* previous = SetMessageBoxService(&script);
    // One answer for two questions: the first box uses it up, the second has to fall back.
    script.QueueAnswer(IDNO);
    EXPECT_EQ(ShowMessageBox(L"Save?", L"Vendrix", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ShowMessageBox(L"Again?", L"Vendrix", MB_YESNO | MB_DEFBUTTON2), IDNO)
        << "an empty queue answers the default button";
    // Takes no answer from the queue, yet is recorded, with an empty caption, MB_OK and the last
    // field true.
    ShowMessage(L"Done");
    EXPECT_EQ(script.PendingAnswers(), 0);
    const std::vector<TShownMessage> expected = {
        {L"Save?", L"Vendrix", MB_YESNOCANCEL | MB_ICONQUESTION, false},
        {L"Again?", L"Vendrix", MB_YESNO | MB_DEFBUTTON2, false},
        {L"Done", L"", MB_OK, true}};
    EXPECT_EQ(script.Shown(), expected);
    // The setter returns what was installed until now, which also proves that nothing replaced the
    // script in between.
    EXPECT_EQ(SetMessageBoxService(previous), &script);
    EXPECT_EQ(&MessageBoxService(), previous);
}

TEST(MessageBoxes, BuiltInBackendAnswersWithoutInput)
{
    // Null selects the built-in backend.
    IMessageBoxService* builtIn = SetMessageBoxService(nullptr);
    EXPECT_EQ(ShowMessageBox(L"Overwrite?", L"", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    auto* recording = dynamic_cast<TScriptedMessageBoxService*>(&MessageBoxService());
    ASSERT_NE(recording, nullptr);
    // Only the last entry is checked, because the built-in backend outlives a single test and may
    // hold earlier boxes.
    EXPECT_EQ(recording->Shown().back().Text, L"Overwrite?");
    SetMessageBoxService(builtIn);
}

TEST(MessagePump, RunsPendingSynchronizeCallsBeforeTheHook)
{
    class Caller : public TThread
    {
    public:
        explicit Caller(std::vector<std::string>& log) : log_(log) {}
        // The wait has to happen here: once this destructor is done, log_ is gone while Execute
        // might still need it.
        ~Caller() override { WaitFor(); }

    protected:
        void Execute() override
        {
            // The lambda runs on the main thread inside ProcessMessages, so the log needs no lock.
            Synchronize([this] { log_.push_back("sync"); });
        }

    private:
        std::vector<std::string>& log_;
    };

    std::vector<std::string> log;
    int pumps = 0;
    TMessagePumpHook previous = SetMessagePumpHook(
        [&]
        {
            log.push_back("hook");
            ++pumps;
        });
    Caller caller(log);
    caller.Start();
    while (log.empty() || log.front() != "sync")
    {
        // Clearing before each pump leaves just one round in the log. Rounds before the worker has
        // handed over its call give only "hook"; the round that serves it gives "sync", "hook" and
        // ends the loop.
        log.clear();
        ProcessMessages();
        TThread::Sleep(1);
        // The hook counts the rounds, so a call that is never served fails the test instead of
        // looping forever.
        ASSERT_LT(pumps, 10000) << "the synchronized call was never served";
    }
    EXPECT_EQ(log, (std::vector<std::string>{"sync", "hook"}));
    SetMessagePumpHook(previous);
}

TEST(Clock, ManualClockMovesBothClocks)
{
    TManualClock clock;
    clock.SetNow(100.0);
    IClock* previous = SetClock(&clock);
    const int64_t start = MonotonicMilliseconds();
    clock.Advance(43200000); // half a day
    EXPECT_EQ(MonotonicMilliseconds() - start, 43200000);
    // Now() counts in days: 43200000 of 86400000 ms is 0.5, added to 100.0.
    EXPECT_DOUBLE_EQ(Now(), 100.5);
    EXPECT_EQ(SetClock(previous), &clock);
}

TEST(Clock, SystemMonotonicClockNeverGoesBack)
{
    const int64_t first = MonotonicMilliseconds();
    TThread::Sleep(2);
    // One millisecond less than the sleep, to leave room for rounding to whole milliseconds.
    EXPECT_GE(MonotonicMilliseconds(), first + 1);
    EXPECT_GT(Now(), 40000.0) << "a date after 2009";
}
