/*
 * Checks file details, file comparison, folder scanning and the empty-folder test against small
 * trees built on disk. Each test creates its files first and then compares results with paths made
 * from the same folder string, so slashes have to match exactly. Scan results are sorted where the
 * order comes from the file system, and size texts are adapted to the decimal separator in use.
 */
#include "support/KvUtil_Folders.h"

#include "tests/support/KvUtil_TestFolders.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
// Creates missing parents as well and accepts a folder that already exists; a real failure throws
// and fails the test.
void MakeFolder(const String& folder)
{
    std::filesystem::create_directories(ToUtf8(folder));
}

// Hands out a vector that a test can sort and compare without changing the list.
std::vector<String> Items(const TStrings& list)
{
    return list.ToVector();
}

// Read at each call, so expected texts follow the separator currently set in FormatSettings.
String Sep()
{
    return String(1, FormatSettings.DecimalSeparator);
}
} // namespace

// The number and the unit are kept apart so that replacing the point cannot touch the unit text.
struct TSizeCase
{
    const char* label;
    size_t bytes;
    const wchar_t* number; // '.' stands for the decimal separator
    const wchar_t* unit;
};

class KvUtilGetFileInfo : public ::testing::TestWithParam<TSizeCase>
{
};

TEST_P(KvUtilGetFileInfo, SizeTextChoosesTheUnit)
{
    const String file = NewScratchFolder() + L"sized.bin";
    WriteWholeFile(file, std::string(GetParam().bytes, 'x'));
    const TFileInfo info = GetFileInfo(file);
    EXPECT_EQ(info.FileName, file);
    EXPECT_EQ(info.Size, static_cast<int64_t>(GetParam().bytes));
    EXPECT_EQ(info.SizeText,
              StringReplace(GetParam().number, L".", Sep(), rfReplaceAll) + GetParam().unit);
    EXPECT_FALSE(info.DateText.empty());
    // The file has just been written, so its date is not known exactly and a lower bound has to
    // do.
    EXPECT_GT(info.Date, 40000.0);
}

// A unit changes only above its limit: 1024 is still shown in bytes, 1025 becomes 1.0 KB, and
// 1048576 is 1024.0 KB. The last size is 1153434 bytes, which divided by 1048576 gives 1.1 MB.
// Byte counts carry no decimals.
INSTANTIATE_TEST_SUITE_P(Cases, KvUtilGetFileInfo,
                         ::testing::Values(TSizeCase{"empty", 0, L"0", L" Byte"},
                                           TSizeCase{"exactlyOneK", 1024, L"1024", L" Byte"},
                                           TSizeCase{"aboveOneK", 1025, L"1.0", L" KB"},
                                           TSizeCase{"oneAndHalfK", 1536, L"1.5", L" KB"},
                                           TSizeCase{"exactlyOneM", 1048576, L"1024.0", L" KB"},
                                           TSizeCase{"aboveOneM", 1048577 + 104857, L"1.1",
                                                     L" MB"}),
                         [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(KvUtilGetFileInfo, MissingHiddenAndFolderKeepEmptyFields)
{
    const String folder = NewScratchFolder();
    WriteWholeFile(folder + L".hidden", "abc");
    // A missing file, a hidden file and a folder are treated alike: the name is filled in and the
    // other fields stay empty. The hidden file has three bytes, so its size of 0 is not a measured
    // one.
    for (const String& name : {folder + L"missing.txt", folder + L".hidden", folder})
    {
        const TFileInfo info = GetFileInfo(name);
        EXPECT_EQ(info.FileName, name);
        EXPECT_EQ(info.Size, 0);
        EXPECT_EQ(info.Date, 0.0);
        EXPECT_TRUE(info.SizeText.empty());
        EXPECT_TRUE(info.DateText.empty());
    }
}

TEST(KvUtilGetFileInfo, SizeIsNotCutTo32Bits)
{
    const String file = NewScratchFolder() + L"sparse.bin";
    WriteWholeFile(file, "");
    // Cut to 32 bits, this size would come out as 1 GiB. Growing the file without writing data
    // keeps disk use small. In the text, 5 * 1024 gives 5120 MB, as there is no larger unit here.
    const auto size = static_cast<std::uintmax_t>(5) << 30; // 5 GiB, sparse
    std::filesystem::resize_file(ToUtf8(file), size);
    const TFileInfo info = GetFileInfo(file);
    EXPECT_EQ(info.Size, static_cast<int64_t>(size));
    EXPECT_EQ(info.SizeText, L"5120" + Sep() + L"0 MB");
}

// 0 means equal, 1 different lengths, 2 equal length but different content. A missing first file
// gives 3, a missing second 4, both missing 5. Two empty files count as equal.
TEST(KvUtilCompareFiles, ResultCodes)
{
    const String folder = NewScratchFolder();
    WriteWholeFile(folder + L"a", "abcdef");
    WriteWholeFile(folder + L"same", "abcdef");
    WriteWholeFile(folder + L"other", "abcdeX");
    WriteWholeFile(folder + L"short", "abc");
    WriteWholeFile(folder + L"empty1", "");
    WriteWholeFile(folder + L"empty2", "");
    const String none = folder + L"none";
    EXPECT_EQ(CompareFiles(folder + L"a", folder + L"a"), 0);
    EXPECT_EQ(CompareFiles(folder + L"a", folder + L"same"), 0);
    EXPECT_EQ(CompareFiles(folder + L"a", folder + L"short"), 1);
    EXPECT_EQ(CompareFiles(folder + L"empty1", folder + L"a"), 1);
    EXPECT_EQ(CompareFiles(folder + L"a", folder + L"other"), 2);
    EXPECT_EQ(CompareFiles(none, folder + L"a"), 3);
    EXPECT_EQ(CompareFiles(folder + L"a", none), 4);
    EXPECT_EQ(CompareFiles(none, none + L"2"), 5);
    EXPECT_EQ(CompareFiles(folder + L"empty1", folder + L"empty2"), 0);
}

// a.txt, b.bmp, .h.txt (hidden), s/c.txt, s/t/d.txt, .hs/e.txt (hidden folder)
class KvUtilScanFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No slash at the end, so the expected paths below add their own.
        root = NewScratchFolder() + L"scan";
        MakeFolder(root);
        WriteWholeFile(root + L"/a.txt", "");
        WriteWholeFile(root + L"/b.bmp", "");
        WriteWholeFile(root + L"/.h.txt", "");
        // Creates s and s/t in one call.
        MakeFolder(root + L"/s/t");
        WriteWholeFile(root + L"/s/c.txt", "");
        WriteWholeFile(root + L"/s/t/d.txt", "");
        MakeFolder(root + L"/.hs");
        WriteWholeFile(root + L"/.hs/e.txt", "");
    }
    String root;
    TStringList list;
};

TEST_F(KvUtilScanFolder, FilesOfMaskDepthFirst)
{
    EXPECT_EQ(ScanFolder(root, &list, L"*.txt", skFiles, true), 4);
    auto items = Items(list);
    // The order inside one folder is the system's; folders come before their subfolders.
    ASSERT_EQ(items.size(), 4u);
    // Only the two entries of the root folder are sorted. Sorting them all would hide a wrong
    // order between a folder and its subfolders.
    std::sort(items.begin(), items.begin() + 2);
    EXPECT_EQ(items[0], root + L"/.h.txt");
    EXPECT_EQ(items[1], root + L"/a.txt");
    EXPECT_EQ(items[2], root + L"/s/c.txt");
    EXPECT_EQ(items[3], root + L"/s/t/d.txt");
}

TEST_F(KvUtilScanFolder, FoldersWithStarDotStarTopLevelOnly)
{
    // The mask *.* also matches s, which has no dot. The slash after root must not appear twice in
    // the results, and .hs is listed here although a scan does not enter it.
    EXPECT_EQ(ScanFolder(root + L"/", &list, L"*.*", skFolders, false), 2);
    auto items = Items(list);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<String>{root + L"/.hs", root + L"/s"}));
}

TEST_F(KvUtilScanFolder, KindsAllAndUnknown)
{
    // Three files and two folders at the top level give five.
    EXPECT_EQ(ScanFolder(root, &list, L"*", skAll, false), 5);
    TStringList none;
    EXPECT_EQ(ScanFolder(root, &none, L"*", 7, true), 0);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(KvUtilScanFolder, NullListMissingFolderAndBareNameDuplicates)
{
    EXPECT_EQ(ScanFolder(root, nullptr, L"*", skAll, true), 0);
    list.Add(L"kept");
    EXPECT_EQ(ScanFolder(root + L"/nothing", &list, L"*", skAll, true), 0);
    EXPECT_EQ(Items(list), std::vector<String>{L"kept"});
    list.Add(L"A.TXT"); // a bare name in the list hides the entry (case ignored)
    // The result counts entries added by this call, not the length of the list. A.TXT suppresses
    // a.txt, so .h.txt is the single addition and lands at index 2, behind the two entries already
    // there.
    EXPECT_EQ(ScanFolder(root, &list, L"*.txt", skFiles, false), 1);
    EXPECT_EQ(list.Strings(2), root + L"/.h.txt");
}

TEST_F(KvUtilScanFolder, LinkLoopIsNotFollowed)
{
    // The link leads from s back to the root. Following it would find the same files again under
    // longer paths, so the count must remain four.
    std::filesystem::create_directory_symlink(ToUtf8(root), ToUtf8(root + L"/s/loop"));
    EXPECT_EQ(ScanFolder(root, &list, L"*.txt", skFiles, true), 4);
}

TEST(KvUtilIsFolderEmpty, EmptyFullAndMissing)
{
    const String folder = NewScratchFolder();
    EXPECT_TRUE(IsFolderEmpty(folder));
    WriteWholeFile(folder + L"one", "");
    EXPECT_FALSE(IsFolderEmpty(folder));
    // False does not imply that there is content: a plain file and a missing path give it too.
    EXPECT_FALSE(IsFolderEmpty(folder + L"one"));
    EXPECT_FALSE(IsFolderEmpty(folder + L"missing"));
}
