// The program carries the sample pictures and their options exactly as they lie in resources/.

#include "resources/EmbeddedFiles.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace
{
std::vector<uint8_t> FileBytes(const std::string& path)
{
    // A path that cannot be opened yields no characters, so the result is then an empty vector and
    // no error is raised.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedFiles, EverySampleAndItsOptionsAreTheFilesOfTheResourceFolder)
{
    for (const char* sample : {"Hafer", "Hirse", "Bakterienkolonien", "Schaum"})
        for (const char* extension : {".bmp", ".ini"})
        {
            const std::string name = std::string("samples/") + sample + extension;
            SCOPED_TRACE(name);
            const std::span<const uint8_t> bytes = EmbeddedFile(FromUtf8(name));
            const std::vector<uint8_t> expected = FileBytes(std::string(VX_RESOURCES) + "/" + name);
            // A missing resource file would read as empty and equal an embedded name that was not
            // found; this stops such a false match.
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end()));
        }
    // Four samples times two extensions make 8, so an embedded file outside these lists fails here
    // although the loop does not look at it.
    EXPECT_EQ(EmbeddedFiles().size(), 8u);
}

TEST(EmbeddedFiles, AnUnknownNameHasNoBytes)
{
    EXPECT_TRUE(EmbeddedFile(L"samples/Weizen.bmp").empty());
    EXPECT_TRUE(EmbeddedFile(L"").empty());
}
} // namespace
