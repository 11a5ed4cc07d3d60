// The desktop's opener as the Qt shell service starts it, with a stand-in xdg-open found first
// in PATH that tells which signals it ignores.

#include "platform/qt/QtServices.h"
#include "tests/testing/ChildSignals.h"
#include "tests/testing/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{
class StandInOpener : public ::testing::Test
{
protected:
    StandInOpener() : previousPath_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        const std::filesystem::path opener = folder_.Native() / "xdg-open";
        WriteWholeFile(FromUtf8(opener.string()),
                       std::string("#!/bin/sh\n") + kTellIgnoredSignalsScript + "\n");
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        ::setenv("PATH", (folder_.Native().string() + ":" + previousPath_).c_str(), 1);
    }
    ~StandInOpener() override { ::setenv("PATH", previousPath_.c_str(), 1); }

    // The ignored signals of the opener that Open or OpenWatched started.
    std::optional<std::uint64_t> IgnoredSignalsOfTheOpener(bool watched)
    {
        return IgnoredSignalsOfAChild(
            [this, watched](const std::string& answerPipe)
            {
                const String target = FromUtf8(answerPipe);
                return watched ? shell_.OpenWatched(target, [] {}) : shell_.Open(target);
            });
    }

private:
    ScratchFolder folder_;
    std::string previousPath_;
    TQtShellService shell_;
};
} // namespace

// The program ignores SIGXFSZ for its own writes; the opener, and the browser it starts, get
// the default action back, while a signal ignored by whoever started the program stays so.
TEST_F(StandInOpener, AnswersTheFileSizeSignalByDefault)
{
    const ScopedIgnoredSignal likeTheProgram(SIGXFSZ);
    const ScopedIgnoredSignal likeNohup(SIGHUP);
    for (const bool watched : {false, true})
    {
        const std::optional<std::uint64_t> ignored = IgnoredSignalsOfTheOpener(watched);
        ASSERT_TRUE(ignored.has_value()) << "the opener told nothing; watched " << watched;
        EXPECT_FALSE(IsIgnored(SIGXFSZ, *ignored)) << watched;
        EXPECT_TRUE(IsIgnored(SIGHUP, *ignored)) << watched;
    }
}
