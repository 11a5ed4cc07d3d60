/*
 * Checks version strings, the writable test of machine keys, progress bar movement, UTF-8
 * conversion and debug output. Effects that no return value shows are caught by a recorder put in
 * the platform's place: a peer factory for the bar, a sink for debug texts. Peer factory, sink and
 * settings root outlive a single test, so each is set back to its previous value.
 */
#include "support/KvUtil_System.h"

#include "platform/core/SysUtils.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Control.h"
#include "support/KvUtil_Files.h"
#include "support/Version.h"
#include "tests/support/KvUtil_TestFolders.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>

namespace
{
// Records every position a progress bar passes through, through its peer.
class TPositionRecorder : public IPeerFactory
{
public:
    class TPeer : public IControlPeer
    {
    public:
        // The cast gives null for a control that is no progress bar, and PropertyChanged then
        // records nothing.
        TPeer(TControl* control, std::vector<int>& positions)
            : bar_(dynamic_cast<TProgressBar*>(control)), positions_(positions)
        {
        }
        void PropertyChanged(const String& name) override
        {
            if (bar_ != nullptr && name == L"Position")
                positions_.push_back(bar_->Position());
        }
        void Invalidate() override {}
        void SetFocus() override {}

    private:
        TProgressBar* bar_;
        std::vector<int>& positions_;
    };
    std::unique_ptr<IControlPeer> CreatePeer(TControl* control) override
    {
        return std::make_unique<TPeer>(control, positions);
    }
    std::vector<int> positions;
};

// Collects the texts sent to debug output while alive.
class TDebugCapture
{
public:
    TDebugCapture()
        : previous_(SetDebugOutputSink([this](const String& text) { texts.push_back(text); }))
    {
    }
    ~TDebugCapture() { SetDebugOutputSink(previous_); }
    std::vector<String> texts;

private:
    // Declared after texts, so that the list is constructed before the sink that appends to it is
    // installed.
    TDebugOutputSink previous_;
};
} // namespace

TEST(KvUtilVersion, ProgramStringsByIndex)
{
    // An empty file name stands for the program itself; indexes 12 and -1 answer with the same
    // text as index 2.
    EXPECT_EQ(GetVersionInfoString(L"", 2), L"1.0.0.0");
    EXPECT_EQ(GetVersionInfoString(L"", 12), GetVersionInfoString(L"", 2));
    EXPECT_EQ(GetVersionInfoString(L"", -1), L"1.0.0.0");
    EXPECT_EQ(GetVersionInfoString(L"", 0), L"Kelvane");
    EXPECT_EQ(GetVersionProductName(L""), L"Vendrix");
    EXPECT_EQ(GetVersionProductName(GetProgramFileName()), L"Vendrix");
    EXPECT_EQ(VersionKeyOfIndex(9), L"Comments");
}

TEST(KvUtilVersion, OtherAndMissingFilesHaveNone)
{
    const String file = NewScratchFolder() + L"other.bin";
    WriteWholeFile(file, "x");
    EXPECT_EQ(GetVersionInfoString(file, 2), L"");
    EXPECT_EQ(GetVersionInfoString(file + L".missing", 7), L"");
    EXPECT_EQ(ReadVersionInfoString(file, 7), L"");
}

TEST(KvUtilMachineKey, WritableKeysAreCreatedBelowTheRoot)
{
    const String root = NewScratchFolder() + L"etc";
    const String previous = SetMachineSettingsRoot(root);
    // Asking has a side effect: the folder for the key is created below the root, with backslash
    // and slash both separating levels.
    EXPECT_TRUE(IsMachineKeyWritable(L"SOFTWARE\\Kelvane\\Vendrix"));
    EXPECT_TRUE(DirectoryExists(root + L"/SOFTWARE/Kelvane/Vendrix"));
    EXPECT_TRUE(IsMachineKeyWritable(L"SOFTWARE/Kelvane/Vendrix"));
    // Refused are an empty key, an absolute one and those with a .. part, even a/../b, which would
    // stay below the root as its b folder.
    for (const String& key : {String(L""), String(L"/etc/passwd"), String(L"a\\..\\..\\x"),
                              String(L".."), String(L"a/../b")})
        EXPECT_FALSE(IsMachineKeyWritable(key)) << ToUtf8(key);
    EXPECT_FALSE(DirectoryExists(root + L"/b"));
    SetMachineSettingsRoot(previous);
    EXPECT_EQ(MachineSettingsRoot(), previous);
}

TEST(KvUtilProgressBar, PassesBesideTheValueAndEndsOnIt)
{
    TPositionRecorder recorder;
    IPeerFactory* previous = SetPeerFactory(&recorder);
    TProgressBar bar(nullptr);
    bar.HandleNeeded();
    SetProgressBarPosition(&bar, 0); // at the minimum: through minimum + 1
    EXPECT_EQ(bar.Position(), 0);
    SetProgressBarPosition(&bar, 40);
    EXPECT_EQ(bar.Position(), 40);
    SetProgressBarPosition(nullptr, 5);
    // Set back before the assertions, since a failing ASSERT leaves the function at once.
    SetPeerFactory(previous);
    ASSERT_FALSE(recorder.positions.empty()) << "the bar's peer reports position changes";
    std::vector<int> tail(recorder.positions.end() - std::min<size_t>(3, recorder.positions.size()),
                          recorder.positions.end());
    // Moving to 40 is expected as 40, 39, 40; the 1 looked for next comes from the move to 0,
    // which passes beside the minimum.
    EXPECT_EQ(tail, (std::vector<int>{40, 39, 40}));
    EXPECT_NE(std::find(recorder.positions.begin(), recorder.positions.end(), 1),
              recorder.positions.end());
}

TEST(KvUtilUtf8, RoundTripsAndAnsi)
{
    const String text = L"Gr\u00fc\u00dfe \u20ac \U0001F600";
    const std::u8string bytes = ToUtf8Bytes(text);
    EXPECT_TRUE(bytes == u8"Gr\u00fc\u00dfe \u20ac \U0001F600");
    EXPECT_EQ(Utf8BytesToString(bytes), text);
    // The literal is split after \xdf because a hex escape would take the following e as another
    // digit. The euro sign is byte 0x80 in Windows-1252, and the emoji has no byte there, so it
    // becomes a question mark.
    EXPECT_EQ(Utf8BytesToAnsi(bytes), std::string("Gr\xfc\xdf"
                                                  "e \x80 ?"));
    EXPECT_EQ(Utf8BytesToString(std::u8string()), L"");
}

TEST(KvUtilDebugOutput, TextsByArgumentType)
{
    TDebugCapture capture;
    DebugOutput(String(L"wide"));
    DebugOutput(L"");
    DebugOutput(std::string("ansi \xe4"));
    DebugOutput(std::u8string(u8"utf8 \u00e4"));
    DebugOutput(0.5);
    // The float is widened to double before it becomes text, so the expected value is built the
    // same way.
    DebugOutput(1.0f / 3.0f);
    DebugOutput(INT_MIN);
    DebugOutput(-5L);
    DebugOutput(4294967295u);
    DebugOutput(18446744073709551615ull);
    DebugOutput(static_cast<uint64_t>(18446744073709551615ull));
    const String sep(1, FormatSettings.DecimalSeparator);
    const std::vector<String> expected = {
        L"wide",
        L"",
        L"ansi \u00e4",
        L"utf8 \u00e4",
        L"0" + sep + L"5",
        FloatToStr(static_cast<double>(1.0f / 3.0f)),
        L"-2147483648",
        L"-5",
        L"4294967295",
        L"18446744073709551615",
        L"18446744073709551615",
    };
    EXPECT_EQ(capture.texts, expected);
}
