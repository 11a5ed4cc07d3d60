// Picture files that claim more than they hold, hold no picture, store levels that a colour
// conversion would change or transparency that must land on white. The files are the hand-made
// inputs of the fuzz corpora (tests/fuzz/make_hostile_inputs.py).

#include "platform/graphics/Codecs.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/testing/ChildProcess.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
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

using Loader = void (*)(const String& file, TBitmap& bitmap);

// The TIFF decoder alone, which keeps a bilevel or grey picture in its own depth.
void DecodeTiffFile(const String& file, TBitmap& bitmap)
{
    std::ifstream in(ToUtf8(file), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    DecodeTiff(bytes, bitmap);
}

// Loads the file in a child process whose address space may grow by no more than headroom
// bytes, so a decoder that allocates a claimed size fails instead of passing.
Outcome LoadWithCappedMemory(const String& file, size_t headroom, Loader load = LoadPictureFile)
{
    const TChildDeadline deadline = ChildDeadlineFromNow();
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
            load(file, bitmap);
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
    const std::optional<int> status = EndOfChild(pid, deadline);
    return status && WIFEXITED(*status) ? Outcome(WEXITSTATUS(*status)) : Outcome::Killed;
}

constexpr size_t FewMegabytes = size_t(24) << 20;

// A corpus file's path as a test name.
std::string TestNameOf(std::string file)
{
    for (char& c : file)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return file;
}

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

INSTANTIATE_TEST_SUITE_P(
    Corpus, HostileFile,
    ::testing::Values(
        "fuzz_bmp/bomb-rgb.bmp", "fuzz_bmp/bomb-rle8.bmp", "fuzz_bmp/bomb-rle8-deltas.bmp",
        "fuzz_bmp/rle8-sparse-rows.bmp", "fuzz_bmp/no-width.bmp", "fuzz_bmp/rle-ends-at-once.bmp",
        "fuzz_gif/bomb-screen.gif", "fuzz_gif/frame-outside-screen.gif", "fuzz_png/bomb-idat.png",
        "fuzz_jpeg/bomb-cut.jpg", "fuzz_jpeg/few-bytes-many-blocks.jpg", "fuzz_tiff/bomb-strip.tif",
        "fuzz_tiff/bomb-lzw.tif", "fuzz_tiff/no-height.tif", "fuzz_tiff/unknown-compression.tif",
        // 4096 x 4096 opaque RGBA in 2 KB of ZSTD: more than any real picture is compressed.
        "fuzz_tiff/blank-rgba-page.tif",
        // The blank fax page with its rows from the right: for the RGBA reader, which needs
        // 3 bytes a pixel, 89 megapixels in 1.4 KB are too many.
        "fuzz_tiff/blank-mirrored-fax-page.tif",
        // Legal files whose size hides their cost: 883 scans, a screen paid for by a comment
        // after the frame, strips that all point at the same bytes.
        "fuzz_jpeg/many-scans.jpg", "fuzz_gif/wide-screen.gif", "fuzz_tiff/shared-strips.tif",
        "fuzz_png/text-claims-2gb.png"),
    [](const auto& p) { return TestNameOf(p.param); });

// The growth of the peak resident memory, in megabytes (at most 255), while a child process
// loads the file; the address space may grow by 3 GB, so what a decoder allocates is counted
// rather than refused.
int PeakGrowthMegabytes(const String& file)
{
    const TChildDeadline deadline = ChildDeadlineFromNow();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const auto peakKilobytes = []
        {
            std::ifstream status("/proc/self/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("VmHWM:", 0) == 0)
                    return std::stol(line.substr(6));
            return 0L;
        };
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts from here
        const long before = peakKilobytes();
        const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        try
        {
            TBitmap bitmap;
            LoadPictureFile(file, bitmap);
        }
        catch (const Exception&)
        {
        }
        ::_exit(int(std::min(255L, (peakKilobytes() - before) / 1024)));
    }
    const std::optional<int> status = EndOfChild(pid, deadline);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : 255;
}

class LightFile : public ::testing::TestWithParam<const char*>
{
};

// libpng allocates and zeroes a chunk's claimed length before it reads it, and keeps every text
// it inflates: neither may cost more than the file.
TEST_P(LightFile, TakesNoMoreMemoryThanItHolds)
{
    if (Sanitized)
        GTEST_SKIP() << "the sanitizers' own memory would be counted";
    EXPECT_LT(PeakGrowthMegabytes(CorpusPath(GetParam())), 8);
}

INSTANTIATE_TEST_SUITE_P(Corpus, LightFile,
                         ::testing::Values("fuzz_png/text-claims-2gb.png",
                                           "fuzz_png/ztxt-bombs.png"),
                         [](const auto& p) { return TestNameOf(p.param); });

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

// A blank fax page of 8705 x 10280 pixels in 2 KB: fax codes a blank row in a bit or two, so no
// bound on the data's expansion can refuse it. Its bits take 11 MB; it once took a raster of
// 4 bytes a pixel and seconds to convert.
TEST(HostileFile, ABlankFaxPageDecodesIntoItsBits)
{
    const String file = CorpusPath("fuzz_tiff/blank-fax-page.tif");
    if (!Sanitized)
    {
        EXPECT_EQ(LoadWithCappedMemory(file, FewMegabytes, DecodeTiffFile), Outcome::Decoded);
    }
    TBitmap page;
    DecodeTiffFile(file, page);
    ASSERT_EQ(page.Width(), 8705);
    ASSERT_EQ(page.Height(), 10280);
    ASSERT_EQ(page.PixelFormat(), pf1bit);
    for (const int y : {0, 5140, 10279})
        for (int x = 0; x < page.Width(); ++x)
            ASSERT_EQ(page.PixelColor(x, y), clWhite) << x << ", " << y;
}

struct StoredLevels
{
    const char* file;
    int bits;                     // 8 or 16
    int channels;                 // 1 grey, 3 R,G,B
    std::vector<unsigned> stored; // the file's samples, pixel after pixel
};

class StoredLevelsTest : public ::testing::TestWithParam<StoredLevels>
{
};

// Levels are the file's samples, whatever a PNG's gAMA chunk says; 16 bits round to the nearest
// of 256 levels in every format.
TEST_P(StoredLevelsTest, AreTheStoredSamples)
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
    Files, StoredLevelsTest,
    ::testing::Values(
        StoredLevels{"fuzz_tiff/levels-rgb16.tif",
                     16,
                     3,
                     {511, 4863, 0, 65535, 32767, 49407, 36095, 1000, 64000}},
        StoredLevels{"fuzz_png/levels-grey16.png", 16, 1, {73 * 257, 0x1234, 0x80FF, 65535}},
        // Where rounding and truncation differ (0x12F0 is 18.86 levels, 0x00C0 0.75).
        StoredLevels{"fuzz_tiff/levels-grey16.tif",
                     16,
                     1,
                     {73 * 257, 0x12F0, 0x80FF, 65535, 0x00C0, 0x7FC0}},
        StoredLevels{"fuzz_tiff/levels-palette16.tif",
                     16,
                     3,
                     {0x12F0, 0x00C0, 65535, 0x80FF, 73 * 257, 0, 0x7FC0, 0x12F0, 0x00C0}},
        StoredLevels{
            "fuzz_png/levels-rgb16.png", 16, 3, {73 * 257, 0x1234, 0x80FF, 65535, 0, 0x7F7F}},
        StoredLevels{"fuzz_png/levels-grey-gamma100.png", 8, 1, {73, 18, 128, 255}},
        StoredLevels{"fuzz_png/levels-grey-gamma045.png", 8, 1, {73, 18, 128, 255}}));

// One rule for every format, pinned with files ImageMagick wrote: transparency is put on white
// and narrower channels are scaled with rounding.
//   convert -size 1x1 xc:"rgba(255,0,0,0.5)" xc:"rgba(0,0,255,1)" xc:"rgba(0,255,0,0)"
//           xc:"rgba(40,200,90,0.25)" +append +repage alpha-four.png   (then .bmp, .tif)
//   convert -size 1x1 xc:"rgb(9,100,250)" xc:"rgb(130,3,66)" xc:"rgb(251,252,4)" +append
//           +repage -define bmp:subtype=RGB565 levels-rgb565.bmp
struct Rgb
{
    int r, g, b;
};

struct RuleCase
{
    const char* file;
    std::vector<Rgb> expected; // ImageMagick's own reading of the file
    int tolerance;             // its flattening rounds in floating point
};

class DecodingRule : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(DecodingRule, GivesWhatImageMagickReads)
{
    TBitmap bitmap;
    LoadPictureFile(CorpusPath(GetParam().file), bitmap);
    const std::vector<Rgb>& expected = GetParam().expected;
    ASSERT_EQ(bitmap.Width(), int(expected.size()));
    ASSERT_EQ(bitmap.Height(), 1);
    for (int x = 0; x < bitmap.Width(); ++x)
    {
        const TColor got = bitmap.PixelColor(x, 0);
        const Rgb want = expected[size_t(x)];
        EXPECT_LE(std::abs(GetRValue(got) - want.r), GetParam().tolerance) << "pixel " << x;
        EXPECT_LE(std::abs(GetGValue(got) - want.g), GetParam().tolerance) << "pixel " << x;
        EXPECT_LE(std::abs(GetBValue(got) - want.b), GetParam().tolerance) << "pixel " << x;
    }
}

// convert alpha-four.png -background white -flatten -depth 8 rgb:-
const std::vector<Rgb> FlattenedFour = {
    {255, 127, 127}, {0, 0, 255}, {255, 255, 255}, {201, 241, 213}};

INSTANTIATE_TEST_SUITE_P(
    Files, DecodingRule,
    ::testing::Values(
        RuleCase{"fuzz_png/alpha-four.png", FlattenedFour, 1},
        RuleCase{"fuzz_bmp/alpha-v5.bmp", FlattenedFour, 1},
        RuleCase{"fuzz_tiff/alpha-four.tif", FlattenedFour, 1},
        // convert levels-cmyk.tif -depth 8 rgb:-  (truncation gives 124 for the first red)
        RuleCase{"fuzz_tiff/levels-cmyk.tif",
                 {{125, 205, 0}, {255, 255, 255}, {0, 0, 0}, {122, 27, 112}},
                 0},
        // 5 and 6 bits scaled with rounding: truncation gives 96, 240, 120, ...
        RuleCase{"fuzz_bmp/levels-rgb565.bmp", {{8, 97, 247}, {123, 0, 66}, {247, 251, 0}}, 0}),
    [](const auto& p) { return TestNameOf(p.param.file); });

struct OrientationCase
{
    int orientation;
    int width, height;
    std::vector<int> blocks; // the grey of each 8 x 8 block, row by row, as ImageMagick shows it
};

class JpegOrientation : public ::testing::TestWithParam<OrientationCase>
{
};

// A photo is analysed the way it was taken: the EXIF orientation turns and mirrors the stored
// picture (24 x 16, six grey blocks) as "convert -auto-orient" does.
TEST_P(JpegOrientation, TurnsThePictureUpright)
{
    std::ifstream in(ToUtf8(CorpusPath("fuzz_jpeg/exif-orientation.jpg")), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const uint8_t tag[] = {0x01, 0x12, 0x00, 0x03}; // Orientation, SHORT, big-endian
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(at, bytes.end());
    at[9] = uint8_t(GetParam().orientation);

    TBitmap bitmap;
    LoadPictureBytes(bytes, bitmap);
    ASSERT_EQ(bitmap.Width(), GetParam().width);
    ASSERT_EQ(bitmap.Height(), GetParam().height);
    const int across = GetParam().width / 8;
    for (size_t i = 0; i < GetParam().blocks.size(); ++i)
    {
        const TColor centre = bitmap.PixelColor(int(i) % across * 8 + 4, int(i) / across * 8 + 4);
        EXPECT_NEAR(GetRValue(centre), GetParam().blocks[i], 1) << "block " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Exif, JpegOrientation,
                         ::testing::Values(OrientationCase{1, 24, 16, {20, 60, 100, 140, 180, 220}},
                                           OrientationCase{2, 24, 16, {100, 60, 20, 220, 180, 140}},
                                           OrientationCase{3, 24, 16, {220, 180, 140, 100, 60, 20}},
                                           OrientationCase{4, 24, 16, {140, 180, 220, 20, 60, 100}},
                                           OrientationCase{5, 16, 24, {20, 140, 60, 180, 100, 220}},
                                           OrientationCase{6, 16, 24, {140, 20, 180, 60, 220, 100}},
                                           OrientationCase{7, 16, 24, {220, 100, 180, 60, 140, 20}},
                                           OrientationCase{
                                               8, 16, 24, {100, 220, 60, 180, 20, 140}}),
                         [](const auto& p) { return std::to_string(p.param.orientation); });
} // namespace
