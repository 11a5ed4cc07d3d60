/*
 * Checks that saving and loading a bitmap choose the format by file extension. The tests start
 * from one small generated picture, write it into a scratch folder and then look at the raw file
 * bytes, or load the file again and compare pixels. Saving is checked through file signatures and
 * through the effect of the quality argument. Loading is checked for round trips within a
 * tolerance per format, for refused extensions that leave the target untouched, and for exceptions
 * on missing or broken files.
 */
#include "imaging/QBitmapFiles.h"

#include "platform/core/Exceptions.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/testing/ScratchFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
// An odd-sized 24-bit picture of distinct colours, so row padding and channel order matter.
std::unique_ptr<TBitmap> Pattern()
{
    // A row takes 21 bytes of pixels, which a BMP file pads to 24. The largest values, 6 * 36 =
    // 216 and 4 * 60 = 240, fit a byte, so no colour wraps round to repeat another.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            bitmap->SetPixelColor(
                x, y, RGB(static_cast<uint8_t>(x * 36), static_cast<uint8_t>(y * 60), 200));
    return bitmap;
}

// The largest channel difference over all pixels; -1 when the sizes differ.
int MaxChannelDifference(const TBitmap& a, const TBitmap& b)
{
    // A caller has to rule out -1 before comparing with a tolerance, because -1 would pass an
    // upper limit.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
        {
            const TColor p = a.PixelColor(x, y);
            const TColor q = b.PixelColor(x, y);
            // Takes the maximum and not a mean, so one wrong pixel or two swapped channels cannot
            // be averaged away.
            worst = std::max({worst, std::abs(GetRValue(p) - GetRValue(q)),
                              std::abs(GetGValue(p) - GetGValue(q)),
                              std::abs(GetBValue(p) - GetBValue(q))});
        }
    return worst;
}

// A second signature is for formats with two valid beginnings, such as TIFF with its two byte
// orders; left empty, only magic is accepted.
struct SaveCase
{
    const char* name;
    const char* fileName;
    std::string magic; // the first bytes of the file
    std::string alternativeMagic = {};
};

class SaveByExtension : public testing::TestWithParam<SaveCase>
{
};

TEST_P(SaveByExtension, WritesTheFormatOfTheExtension)
{
    const SaveCase& c = GetParam();
    ScratchFolder folder;
    const String fileName = folder.File(c.fileName);
    // The temporary picture lives until the end of this statement, so the raw pointer stays valid
    // for the whole call.
    SaveBitmapByExtension(fileName, Pattern().get(), -1);
    const std::string bytes = ReadWholeFile(fileName);
    // The empty alternative has to be excluded first: every string starts with an empty one, so
    // without that check each file would match.
    const bool matches = bytes.starts_with(c.magic) ||
                         (!c.alternativeMagic.empty() && bytes.starts_with(c.alternativeMagic));
    EXPECT_TRUE(matches) << "file starts with " << testing::PrintToString(bytes.substr(0, 4));
}

const std::string BmpMagic = "BM";
const std::string JpegMagic = "\xFF\xD8\xFF";
const std::string PngMagic = "\x89PNG";
// The length is given because the literals contain a zero byte. Built from a plain C string,
// "MM\0*" would be cut to "MM".
const std::string TiffLittle = std::string("II*\0", 4);
const std::string TiffBig = std::string("MM\0*", 4);

// An unknown or absent extension is expected to give BMP. GIF can be saved, although the loading
// tests below expect it to be refused.
INSTANTIATE_TEST_SUITE_P(
    Extensions, SaveByExtension,
    testing::Values(SaveCase{"Bmp", "a.bmp", BmpMagic}, SaveCase{"Jpg", "a.jpg", JpegMagic},
                    SaveCase{"Jpeg", "a.jpeg", JpegMagic}, SaveCase{"UpperJpg", "A.JPG", JpegMagic},
                    SaveCase{"Png", "a.png", PngMagic}, SaveCase{"MixedCasePng", "a.Png", PngMagic},
                    SaveCase{"Tif", "a.tif", TiffLittle, TiffBig},
                    SaveCase{"Tiff", "a.tiff", TiffLittle, TiffBig},
                    SaveCase{"Gif", "a.gif", "GIF8"}, SaveCase{"Unknown", "a.xyz", BmpMagic},
                    SaveCase{"NoExtension", "picture", BmpMagic},
                    SaveCase{"OnlyTheLastDotCounts", "a.png.bmp", BmpMagic}),
    [](const testing::TestParamInfo<SaveCase>& testInfo)
    { return std::string(testInfo.param.name); });

TEST(SaveBitmapByExtension, NegativeJpegQualityMeans90)
{
    ScratchFolder folder;
    auto bitmap = Pattern();
    SaveBitmapByExtension(folder.File("default.jpeg"), bitmap.get(), -1);
    SaveBitmapByExtension(folder.File("q90.jpg"), bitmap.get(), 90);
    // The file at quality 20 shows that quality changes the bytes at all; without it, the equality
    // of the other two would prove little.
    SaveBitmapByExtension(folder.File("q20.jpg"), bitmap.get(), 20);
    const std::string byDefault = ReadWholeFile(folder.File("default.jpeg"));
    EXPECT_EQ(byDefault, ReadWholeFile(folder.File("q90.jpg")));
    EXPECT_NE(byDefault, ReadWholeFile(folder.File("q20.jpg")));
}

TEST(SaveBitmapByExtension, PngQualityIsTheCompressionLevelAndBelowOneIsZero)
{
    ScratchFolder folder;
    auto bitmap = Pattern();
    // Encodes the picture directly at level 0, which gives the exact bytes to expect from the
    // saving function for quality 0 and for a negative quality.
    TPngImage stored;
    stored.Assign(*bitmap);
    stored.SetCompressionLevel(0);
    const std::vector<uint8_t> expected = stored.SaveToBytes();
    for (int quality : {0, -3})
    {
        const String fileName = folder.File("level" + std::to_string(quality) + ".png");
        SaveBitmapByExtension(fileName, bitmap.get(), quality);
        EXPECT_EQ(ReadWholeFile(fileName), std::string(expected.begin(), expected.end()))
            << "quality " << quality;
    }
    // Level 9 has to give a smaller file than level 0, which shows that a positive quality reaches
    // the encoder.
    SaveBitmapByExtension(folder.File("level9.png"), bitmap.get(), 9);
    EXPECT_LT(ReadWholeFile(folder.File("level9.png")).size(), expected.size());
}

// BMP, PNG and TIFF must come back exactly, with a tolerance of 0. JPEG is lossy, so its rows
// allow a channel to move by up to 40.
struct RoundTripCase
{
    const char* name;
    const char* fileName;
    int tolerance; // largest channel difference after saving and loading
};

class LoadByExtension : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(LoadByExtension, ReadsBackWhatWasSaved)
{
    const RoundTripCase& c = GetParam();
    ScratchFolder folder;
    const String fileName = folder.File(c.fileName);
    auto original = Pattern();
    SaveBitmapByExtension(fileName, original.get(), 100);
    TBitmap loaded;
    ASSERT_TRUE(LoadBitmapByExtension(fileName, &loaded));
    // Both limits are needed: a size mismatch yields -1, which the upper limit alone would accept.
    const int difference = MaxChannelDifference(*original, loaded);
    EXPECT_GE(difference, 0) << "size " << loaded.Width() << " x " << loaded.Height();
    EXPECT_LE(difference, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LoadByExtension,
    testing::Values(RoundTripCase{"Bmp", "r.bmp", 0}, RoundTripCase{"Png", "r.PNG", 0},
                    RoundTripCase{"Tif", "r.tif", 0}, RoundTripCase{"Tiff", "r.Tiff", 0},
                    RoundTripCase{"Jpeg", "r.jpeg", 40}, RoundTripCase{"Jpg", "r.JPG", 40}),
    [](const testing::TestParamInfo<RoundTripCase>& testInfo)
    { return std::string(testInfo.param.name); });

TEST(LoadBitmapByExtension, UnsupportedExtensionsLeaveTheBitmapAlone)
{
    ScratchFolder folder;
    auto picture = Pattern();
    for (const char* name : {"p.gif", "p.xyz"})
    {
        // The files really exist, so the false result below comes from the extension and not from
        // a missing file.
        SaveBitmapByExtension(folder.File(name), picture.get(), -1);
        TBitmap bitmap;
        // A size other than 7 x 5 and one red pixel make a resize, a clear or a partial load
        // visible.
        bitmap.SetSize(3, 2);
        bitmap.SetPixelColor(1, 1, clRed);
        EXPECT_FALSE(LoadBitmapByExtension(folder.File(name), &bitmap)) << name;
        EXPECT_EQ(bitmap.Width(), 3) << name;
        EXPECT_EQ(bitmap.Height(), 2) << name;
        EXPECT_EQ(bitmap.PixelColor(1, 1), clRed) << name;
    }
}

TEST(LoadBitmapByExtension, MissingFileRaisesWithItsName)
{
    ScratchFolder folder;
    const String missing = folder.File("gone.png");
    TBitmap bitmap;
    try
    {
        LoadBitmapByExtension(missing, &bitmap);
        // FAIL returns from the test at once, so the checks on the message run only in the
        // handler.
        FAIL() << "no exception";
    }
    catch (const Exception& e)
    {
        EXPECT_EQ(e.Message(), L"LoadFromFile - File '" + missing + L"' not found");
    }
    // The failed load must not leave a half-filled bitmap behind.
    EXPECT_TRUE(bitmap.Empty());
}

TEST(LoadBitmapByExtension, BrokenFilesRaiseTheDecodersErrors)
{
    ScratchFolder folder;
    for (const char* name : {"bad.bmp", "bad.png", "bad.jpg", "bad.tif"})
    {
        // The text matches none of the four formats, so each extension leads to a decoder that has
        // to reject it by raising.
        WriteWholeFile(folder.File(name), "not a picture at all");
        TBitmap bitmap;
        EXPECT_THROW(LoadBitmapByExtension(folder.File(name), &bitmap), Exception) << name;
    }
}
} // namespace
