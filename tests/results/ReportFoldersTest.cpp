// Report folders: their time-stamped names, exclusive creation, and the bound that removes the
// oldest whole while leaving everything else in the reports folder alone.

#include "results/ReportFolders.h"

#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

const TDateTime Evening = EncodeDate(2026, 12, 16) + EncodeTime(18, 5, 9, 0);

TEST(ReportFolders, NamesFollowTheTimeAndCountWithinOneSecond)
{
    ScratchFolder root;
    const String first = NewReportFolder(root.Path(), Evening);
    const String second = NewReportFolder(root.Path(), Evening);
    EXPECT_EQ(first, root.Path() + L"20261216-180509-000/");
    EXPECT_EQ(second, root.Path() + L"20261216-180509-001/");
    struct stat info = {};
    ASSERT_EQ(::stat(ToUtf8(first).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(NewReportFolder(L"", Evening), L"");
    EXPECT_EQ(NewReportFolder(root.File("missing"), Evening), L"");
}

TEST(ReportFolders, OnlyTheirOwnNameFormCounts)
{
    EXPECT_TRUE(IsReportFolderName(L"20261216-180509-000"));
    for (const wchar_t* name : {L"20261216-180509-00", L"20261216-180509-0000",
                                L"20261216_180509-000", L"2026121a-180509-000", L"Archiv", L""})
        EXPECT_FALSE(IsReportFolderName(name)) << ToUtf8(name);
}

// 22 reports with the bound 20: the two oldest go with their files; a file, a folder of another
// name and a link named like a report stay, and so does what the link points to.
TEST(ReportFolders, PruningRemovesTheOldestWholeAndNothingElse)
{
    ScratchFolder root;
    ScratchFolder elsewhere;
    std::vector<String> made;
    for (int i = 0; i < 22; ++i)
    {
        made.push_back(NewReportFolder(root.Path(), Evening + i / 86400.0));
        std::ofstream(ToUtf8(made.back()) + "KvVxQReport_P1_1.html") << "<p>\n";
    }
    std::ofstream(root.Native() / "Notizen.txt") << "mine\n";
    fs::create_directory(root.Native() / "Archiv");
    fs::create_directory_symlink(elsewhere.Native(), root.Native() / "19990101-000000-000");

    EXPECT_EQ(PruneReportFolders(root.Path(), 20, made.back()), 2);
    EXPECT_FALSE(fs::exists(ToUtf8(made[0])));
    EXPECT_FALSE(fs::exists(ToUtf8(made[1])));
    for (size_t i = 2; i < made.size(); ++i)
        EXPECT_TRUE(fs::exists(ToUtf8(made[i]) + "KvVxQReport_P1_1.html")) << i;
    EXPECT_TRUE(fs::exists(root.Native() / "Notizen.txt"));
    EXPECT_TRUE(fs::is_directory(root.Native() / "Archiv"));
    EXPECT_TRUE(fs::is_symlink(root.Native() / "19990101-000000-000"));
    EXPECT_TRUE(fs::is_directory(elsewhere.Native()));
    EXPECT_EQ(PruneReportFolders(root.Path(), 20, made.back()), 0);
}

// A clock set back makes the new report the oldest by name: it is kept all the same.
TEST(ReportFolders, TheReportJustMadeIsNeverPruned)
{
    ScratchFolder root;
    const String later = NewReportFolder(root.Path(), Evening);
    const String earlier = NewReportFolder(root.Path(), Evening - 1.0);
    EXPECT_EQ(PruneReportFolders(root.Path(), 1, earlier), 1);
    EXPECT_TRUE(fs::exists(ToUtf8(earlier)));
    EXPECT_FALSE(fs::exists(ToUtf8(later)));
}

TEST(ReportFolders, RemovingOneTouchesOnlyAReportFolder)
{
    ScratchFolder root;
    const String report = NewReportFolder(root.Path(), Evening);
    std::ofstream(ToUtf8(report) + "a.bmp") << "BM";
    fs::create_directory(root.Native() / "Archiv");
    RemoveReportFolder(root.File("Archiv"));
    RemoveReportFolder(L"");
    EXPECT_TRUE(fs::is_directory(root.Native() / "Archiv"));
    RemoveReportFolder(report);
    EXPECT_FALSE(fs::exists(ToUtf8(report)));
}
} // namespace
