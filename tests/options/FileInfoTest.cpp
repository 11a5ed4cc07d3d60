// The date and size texts of a picture file in the status bars.

#include "options/FormOptions.h"
#include "platform/core/SysUtils.h"
#include "tests/testing/ScratchFolder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace
{
struct TSizeCase
{
    const char* name;
    uint64_t bytes;
    // With '.' standing for the user's decimal separator.
    const wchar_t* text;
};

class FileSizeText : public ::testing::TestWithParam<TSizeCase>
{
};

TEST_P(FileSizeText, ShowsBytesUpTo1024ThenKilobytesThenMegabytes)
{
    const TSizeCase c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path file = folder.Native() / "picture.bmp";
    // Creates an empty file, which resize_file below needs, as it does not create one.
    std::ofstream(file).close();
    // Sparse, so that sizes past 32 bits cost no disk.
    std::filesystem::resize_file(file, c.bytes);
    String date;
    String size;
    ASSERT_TRUE(TFormOptions::FormatFileSize(folder.File("picture.bmp"), date, size));
    String expected = c.text;
    // The separator depends on the user's settings, so the expected text is adapted to them.
    std::replace(expected.begin(), expected.end(), L'.', FormatSettings.DecimalSeparator);
    EXPECT_EQ(size, expected);
    TDateTime age = 0.0;
    // The expected date is read back from the file, so the test does not depend on the time it
    // runs.
    ASSERT_TRUE(FileAge(folder.File("picture.bmp"), age));
    EXPECT_EQ(date, DateTimeToStr(age));
}

// The units change just above a limit: 1024 is still bytes, and 1025 / 1024 rounds to 1.0 KB.
// Likewise 1048576 is still 1024.0 KB. There is no unit above MB, so 5 GB shows as 5120.0 MB; its
// 5368709120 bytes need the 64-bit constant.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileSizeText,
    ::testing::Values(TSizeCase{"empty", 0, L"0 Byte"}, TSizeCase{"k1024", 1024, L"1024 Byte"},
                      TSizeCase{"k1025", 1025, L"1.0 KB"}, TSizeCase{"k1536", 1536, L"1.5 KB"},
                      TSizeCase{"k2048", 2048, L"2.0 KB"}, TSizeCase{"m1", 1048576, L"1024.0 KB"},
                      TSizeCase{"m3", 3u * 1048576, L"3.0 MB"},
                      TSizeCase{"g5", 5ull * 1024 * 1048576, L"5120.0 MB"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(FileInfo, AMissingFileLeavesBothTextsAsTheyWere)
{
    // The texts start out non-empty, so that clearing them on failure would be noticed.
    ScratchFolder folder;
    String date = L"d";
    String size = L"s";
    EXPECT_FALSE(TFormOptions::FormatFileSize(folder.File("missing.bmp"), date, size));
    EXPECT_EQ(date, L"d");
    EXPECT_EQ(size, L"s");
}
} // namespace
