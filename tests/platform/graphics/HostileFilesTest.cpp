// Picture files that claim more than they hold, hold no picture or store levels that a colour
// conversion would change. The files are the hand-made inputs of the fuzz corpora
// (tests/fuzz/make_hostile_inputs.py).

#include "platform/graphics/Codecs.h"
#include "platform/graphics/PictureFormats.h"

#include <cmath>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true; // the sanitizers reserve terabytes of shadow address space
#else
constexpr bool Sanitized = false;
#endif

String CorpusPath(const char* file)
{
    // Appended step by step: GCC 12 warns falsely on the chained literal concatenation.
    std::string path = VX_TEST_DATA;
    path += "/../fuzz/corpus/";
    path += file;
    return FromUtf8(path);
}

enum class Outcome
{
    Refused, // EInvalidGraphic
    Decoded,
    OtherError, // EOutOfMemory, a stream error, bad_alloc
    Killed
};

// Loads the file in a child process whose address space may grow by no more than headroom
// bytes, so a decoder that allocates a claimed size fails instead of passing.
Outcome LoadWithCappedMemory(const String& file, size_t headroom)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        std::ifstream statm("/proc/self/statm");
        size_t pages = 0;
        statm >> pages;
        const rlim_t cap = pages * size_t(::sysconf(_SC_PAGESIZE)) + headroom;
        const rlimit limit{cap, cap};
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(20); // a decoder that loops is killed, not waited for
        try
        {
            TBitmap bitmap;
            LoadPictureFile(file, bitmap);
            ::_exit(int(Outcome::Decoded));
        }
        catch (const EInvalidGraphic&)
        {
            ::_exit(int(Outcome::Refused));
        }
        catch (...)
        {
            ::_exit(int(Outcome::OtherError));
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? Outcome(WEXITSTATUS(status)) : Outcome::Killed;
}

constexpr size_t FewMegabytes = size_t(24) << 20;

class HostileFile : public ::testing::TestWithParam<const char*>
{
};

TEST_P(HostileFile, IsRefusedWithoutAllocatingItsClaimedSize)
{
    const String file = CorpusPath(GetParam());
    if (Sanitized)
    {
        TBitmap bitmap;
        EXPECT_THROW(LoadPictureFile(file, bitmap), EInvalidGraphic);
        return;
    }
    EXPECT_EQ(LoadWithCappedMemory(file, FewMegabytes), Outcome::Refused);
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileFile,
                         ::testing::Values("fuzz_bmp/bomb-rgb.bmp", "fuzz_bmp/bomb-rle8.bmp",
                                           "fuzz_bmp/no-width.bmp", "fuzz_bmp/rle-ends-at-once.bmp",
                                           "fuzz_gif/bomb-screen.gif",
                                           "fuzz_gif/frame-outside-screen.gif",
                                           "fuzz_png/bomb-idat.png", "fuzz_jpeg/bomb-cut.jpg",
                                           "fuzz_tiff/bomb-strip.tif", "fuzz_tiff/bomb-lzw.tif",
                                           "fuzz_tiff/no-height.tif"),
                         [](const auto& p)
                         {
                             std::string name = p.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The cap leaves room for real pictures: the same child decodes a sound file of each format.
TEST(HostileFile, TheMemoryCapLetsSoundPicturesThrough)
{
    if (Sanitized)
        GTEST_SKIP() << "the address space cannot be capped under a sanitizer";
    for (const char* file :
         {"fuzz_bmp/five-rle8.bmp", "fuzz_gif/five.gif", "fuzz_png/five-rgb16.png",
          "fuzz_jpeg/grey-gradient.jpg", "fuzz_tiff/five-rgb16-lzw.tif"})
        EXPECT_EQ(LoadWithCappedMemory(CorpusPath(file), FewMegabytes), Outcome::Decoded) << file;
}

struct StoredLevels
{
    const char* file;
    int bits;                     // 8 or 16
    int channels;                 // 1 grey, 3 R,G,B
    std::vector<unsigned> stored; // the file's samples, pixel after pixel
};

class PngLevels : public ::testing::TestWithParam<StoredLevels>
{
};

// Levels are the file's samples, whatever its gAMA chunk says; 16 bits round to the nearest of
// 256 levels.
TEST_P(PngLevels, AreTheStoredSamples)
{
    const StoredLevels& p = GetParam();
    TBitmap bitmap;
    LoadPictureFile(CorpusPath(p.file), bitmap);
    const int pixels = int(p.stored.size()) / p.channels;
    ASSERT_EQ(bitmap.Width(), pixels);
    for (int x = 0; x < pixels; ++x)
    {
        const TColor got = bitmap.PixelColor(x, 0);
        const int channel[3] = {GetRValue(got), GetGValue(got), GetBValue(got)};
        for (int c = 0; c < 3; ++c)
        {
            const unsigned sample = p.stored[size_t(x * p.channels + (p.channels == 1 ? 0 : c))];
            const long expected = p.bits == 8 ? long(sample) : std::lround(sample * 255.0 / 65535);
            EXPECT_EQ(channel[c], expected) << "pixel " << x << " channel " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngLevels,
    ::testing::Values(
        StoredLevels{"fuzz_png/levels-grey16.png", 16, 1, {73 * 257, 0x1234, 0x80FF, 65535}},
        StoredLevels{
            "fuzz_png/levels-rgb16.png", 16, 3, {73 * 257, 0x1234, 0x80FF, 65535, 0, 0x7F7F}},
        StoredLevels{"fuzz_png/levels-grey-gamma100.png", 8, 1, {73, 18, 128, 255}},
        StoredLevels{"fuzz_png/levels-grey-gamma045.png", 8, 1, {73, 18, 128, 255}}));
} // namespace
