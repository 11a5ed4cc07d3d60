// PNG, JPEG, TIFF and GIF pictures, TPicture and loading by content.

#include "platform/graphics/PictureFormats.h"

#include "platform/core/Classes.h"
#include "platform/graphics/Codecs.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace
{
// These tests encode small generated pictures and decode them again, or load sample files from the
// test data folder, and then compare pixels. A round trip runs from a TBitmap through Assign into
// a graphic object, out to bytes or a stream, into a second object and back to a TBitmap. Lossless
// results must match exactly, while JPEG and GIF copies are judged by their signal-to-noise ratio.
// The later tests feed damaged bytes, an offset stream and a missing file to the loaders.
String DataPath(const char* name)
{
    return FromUtf8(std::string(VX_TEST_DATA) + "/graphics/" + name);
}

// A smooth colour picture (JPEG-friendly) with a few random pixels.
void MakePicture(TBitmap& bitmap, int width, int height)
{
    bitmap.SetSize(width, height);
    // The fixed seed gives the same picture for the same size on each run, so encoded sizes and
    // cut points stay repeatable.
    std::mt19937 random(11);
    // Red grows with x and green with y without reaching 255: at width 13 the last column has 12 *
    // 255 / 13 = 235. Blue stays within 128 to 135.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixelColor(x, y,
                                 RGB(uint8_t(x * 255 / width), uint8_t(y * 255 / height),
                                     uint8_t(128 + (random() % 8))));
}

// Peak signal-to-noise ratio in decibels over the three colour channels; higher means closer. If
// each channel is off by 1, the mean square error is 1 and the result about 48. The loops take
// their size from a, so b must be at least as large.
double Psnr(const TBitmap& a, const TBitmap& b)
{
    double squares = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
        {
            const TColor p = a.PixelColor(x, y), q = b.PixelColor(x, y);
            for (int shift : {0, 8, 16})
            {
                const double d = double((p >> shift) & 0xFF) - double((q >> shift) & 0xFF);
                squares += d * d;
            }
        }
    const double mse = squares / (3.0 * a.Width() * a.Height());
    // Identical pictures would divide by zero, so they get 99, which is above the thresholds used
    // here.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Compares colours, not storage, so the pixel formats may differ. The sizes are checked first,
// which keeps the loops inside both pictures. A failed ASSERT leaves only this helper; the calling
// test goes on.
void ExpectSamePixels(const TBitmap& a, const TBitmap& b)
{
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            ASSERT_EQ(a.PixelColor(x, y), b.PixelColor(x, y)) << x << "," << y;
}

TEST(PngImage, RoundTripIsExactAtEveryLevel)
{
    TBitmap original;
    MakePicture(original, 13, 7);
    for (int level : {0, 6, 9})
    {
        TPngImage png;
        png.Assign(original);
        png.SetCompressionLevel(level);
        TMemoryStream stream;
        png.SaveToStream(stream);
        // Saving leaves the position at the end, and loading starts from the current position, so
        // the stream must be rewound.
        stream.SetPosition(0);
        TPngImage loaded;
        loaded.LoadFromStream(stream);
        TBitmap back;
        back.Assign(loaded);
        EXPECT_EQ(back.PixelFormat(), pf24bit);
        ExpectSamePixels(original, back);
    }
}

// Random bytes in rows shorter and longer than the decoder's 16-byte steps, with and without
// alpha, come back byte for byte.
TEST(PngImage, RandomRowsOfEveryLengthRoundTripExactly)
{
    std::mt19937 random(5);
    for (const bool alpha : {false, true})
        for (const int width : {1, 5, 6, 16, 37})
        {
            TBitmap original;
            original.SetPixelFormat(alpha ? pf32bit : pf24bit);
            original.SetSize(width, 3);
            // Pixel bytes only; the row's padding is neither filled nor compared. At 3 bytes a
            // pixel, widths 5 and 6 give 15 and 18 bytes, on either side of one 16-byte step, and
            // 37 gives 111, which leaves 15 over.
            const int rowBytes = width * (alpha ? 4 : 3);
            for (int y = 0; y < 3; ++y)
                std::generate_n(original.ScanLine(y), rowBytes,
                                [&] { return static_cast<uint8_t>(random()); });
            TBitmap back;
            bool hasAlpha = false;
            DecodePng(EncodePng(original, 1, alpha), back, hasAlpha);
            ASSERT_EQ(back.PixelFormat(), original.PixelFormat());
            EXPECT_EQ(hasAlpha, alpha);
            for (int y = 0; y < 3; ++y)
                EXPECT_TRUE(std::equal(original.ScanLine(y), original.ScanLine(y) + rowBytes,
                                       back.ScanLine(y)))
                    << width << (alpha ? " with alpha" : "") << ", row " << y;
        }
}

TEST(PngImage, LevelZeroStoresMoreThanLevelNine)
{
    TBitmap original;
    original.SetSize(64, 64);
    TPngImage png;
    png.Assign(original);
    // Levels below the range are clamped, so -4 reads back as 0. The level is changed after
    // Assign, so it has to take effect when the picture is saved.
    png.SetCompressionLevel(-4);
    EXPECT_EQ(png.CompressionLevel(), 0);
    const size_t stored = png.SaveToBytes().size();
    png.SetCompressionLevel(9);
    EXPECT_GT(stored, png.SaveToBytes().size());
}

TEST(PngImage, TransparencyIsKeptAndRemovedOntoWhite)
{
    TPngImage png;
    png.LoadFromFile(DataPath("five-alpha.png"));
    ASSERT_TRUE(png.HasAlpha());
    TBitmap withAlpha;
    withAlpha.Assign(png);
    EXPECT_EQ(withAlpha.PixelFormat(), pf32bit);
    // A pf32bit pixel keeps its alpha in the fourth byte, so index 3 belongs to the first pixel
    // and 7 to the second.
    EXPECT_EQ(withAlpha.ScanLine(0)[3], 0) << "the first pixel is transparent";
    EXPECT_EQ(withAlpha.ScanLine(0)[7], 255);
    png.RemoveTransparency();
    EXPECT_FALSE(png.HasAlpha());
    TBitmap flat;
    flat.Assign(png);
    EXPECT_EQ(flat.PixelFormat(), pf24bit);
    EXPECT_EQ(flat.PixelColor(0, 0), clWhite);
    EXPECT_EQ(flat.PixelColor(1, 0), RGB(0, 255, 0));
}

TEST(JpegImage, RoundTripIsCloseAndQualityMatters)
{
    TBitmap original;
    // 33 x 17 is one pixel more than whole 8 x 8 JPEG blocks in both directions, so partly filled
    // blocks at the right and bottom are covered too.
    MakePicture(original, 33, 17);
    std::vector<size_t> sizes;
    for (int quality : {30, 95})
    {
        TJPEGImage jpeg;
        jpeg.Assign(original);
        jpeg.SetCompressionQuality(quality);
        const std::vector<uint8_t> bytes = jpeg.SaveToBytes();
        sizes.push_back(bytes.size());
        TJPEGImage loaded;
        loaded.LoadFromBytes(bytes);
        EXPECT_EQ(loaded.Width(), 33);
        TBitmap back;
        back.Assign(loaded);
        // 25 dB allows a mean square error of about 206, or some 14 levels a channel; 35 dB allows
        // about 21, or 4 to 5 levels.
        EXPECT_GT(Psnr(original, back), quality == 95 ? 35.0 : 25.0) << quality;
    }
    EXPECT_LT(sizes[0], sizes[1]);
}

TEST(JpegImage, GrayscaleDecodesToGreyEightBit)
{
    TBitmap original;
    MakePicture(original, 8, 8);
    TJPEGImage jpeg;
    jpeg.Assign(original);
    jpeg.SetGrayscale(true);
    TJPEGImage loaded;
    loaded.LoadFromBytes(jpeg.SaveToBytes());
    TBitmap back;
    back.Assign(loaded);
    EXPECT_EQ(back.PixelFormat(), pf8bit);
    const TColor c = back.PixelColor(3, 3);
    EXPECT_EQ(GetRValue(c), GetBValue(c));
    // The quality was not set on this object, so 90 is the default, and SetGrayscale leaves it
    // alone.
    EXPECT_EQ(jpeg.CompressionQuality(), 90);
}

TEST(JpegImage, FilesOfOtherProgramsDecode)
{
    TBitmap grey, cmyk;
    LoadPictureFile(DataPath("grey-gradient.jpg"), grey);
    // LoadPictureFile delivers pf24bit even for a grey JPEG, whereas assigning from a TJPEGImage
    // gave pf8bit above.
    EXPECT_EQ(grey.PixelFormat(), pf24bit);
    EXPECT_GT(GetRValue(grey.PixelColor(0, 0)), 240);
    EXPECT_LT(GetRValue(grey.PixelColor(0, 15)), 15);
    LoadPictureFile(DataPath("five-cmyk.jpg"), cmyk);
    ASSERT_EQ(cmyk.Width(), 5);
    // The bounds are loose because JPEG is lossy, but red and blue swapped would still fail them.
    EXPECT_GT(GetRValue(cmyk.PixelColor(0, 0)), 200);
    EXPECT_LT(GetBValue(cmyk.PixelColor(0, 0)), 60);
}

struct Known
{
    const char* file;
    // Largest difference allowed in each colour channel; 0 demands the exact colour.
    int tolerance;
};

class KnownPixels : public ::testing::TestWithParam<Known>
{
};

// Every file holds the same 5 x 3 picture, written by another program.
TEST_P(KnownPixels, LoadByContentGivesTheRightPixels)
{
    TBitmap bitmap;
    LoadPictureFile(DataPath(GetParam().file), bitmap);
    ASSERT_EQ(bitmap.Width(), 5);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    // Pixel (0, 0) is left out because it is transparent in some of these files and loads as white
    // there.
    const struct
    {
        int x, y;
        TColor color;
    } expected[] = {{1, 0, RGB(0, 255, 0)},  {2, 0, RGB(0, 0, 255)},    {3, 0, clWhite},
                    {0, 1, RGB(10, 20, 30)}, {1, 1, RGB(200, 100, 50)}, {3, 2, RGB(250, 5, 125)}};
    for (const auto& e : expected)
    {
        const TColor got = bitmap.PixelColor(e.x, e.y);
        // The channels are compared one by one, since a small difference in a high byte would be a
        // huge one in the packed colour.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((e.color >> shift) & 0xFF),
                        GetParam().tolerance)
                << e.x << "," << e.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, KnownPixels,
                         ::testing::Values(Known{"five-rgb.tif", 0}, Known{"five-rgb16-lzw.tif", 0},
                                           Known{"five-alpha.tif", 0}, Known{"five.gif", 0},
                                           Known{"five-transparent.gif", 0},
                                           Known{"five-palette.png", 0}, Known{"five-rgb16.png", 0},
                                           Known{"five-rle8.bmp", 0}));

// Four copies of the 5 x 3 picture stacked, stored in the four interlace passes.
TEST(GifFile, InterlacedRowsGoBackInPlace)
{
    // A single 5 x 3 copy would leave the second pass empty, as it starts at row 4. With 12 rows
    // the passes hold rows 0 and 8, then 4, then 2, 6 and 10, then the odd ones. Row 7 must match
    // reference row 7 % 3 = 1.
    TBitmap reference, interlaced;
    LoadPictureFile(DataPath("five-rgb.tif"), reference);
    LoadPictureFile(DataPath("five-interlaced.gif"), interlaced);
    ASSERT_EQ(interlaced.Height(), 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 5; ++x)
            for (int shift : {0, 8, 16}) // the writer merged black into a near colour
                ASSERT_NEAR(int((interlaced.PixelColor(x, y) >> shift) & 0xFF),
                            int((reference.PixelColor(x, y % 3) >> shift) & 0xFF), 3)
                    << x << "," << y;
}

TEST(TransparentFiles, TransparentPixelsBecomeWhite)
{
    for (const char* file : {"five-alpha.tif", "five-transparent.gif", "five-alpha.png"})
    {
        TBitmap bitmap;
        LoadPictureFile(DataPath(file), bitmap);
        EXPECT_EQ(bitmap.PixelColor(0, 0), clWhite) << file;
    }
    TBitmap grey;
    LoadPictureFile(DataPath("five-grey.tif"), grey);
    EXPECT_EQ(grey.PixelColor(3, 0), clWhite);
    EXPECT_EQ(grey.PixelColor(2, 1), RGB(128, 128, 128));
}

TEST(WicImage, SavesTiffAndGifThatLoadBack)
{
    TBitmap original;
    MakePicture(original, 9, 5);
    TWICImage wic;
    wic.Assign(original);
    EXPECT_EQ(wic.ImageFormat(), wifTiff);
    const std::vector<uint8_t> tiff = wic.SaveToBytes();
    EXPECT_EQ(DetectPictureFormat(tiff), wifTiff);
    TBitmap back;
    LoadPictureBytes(tiff, back);
    ExpectSamePixels(original, back);

    // Changing the format is enough to re-encode the picture already held; no second Assign is
    // needed.
    wic.SetImageFormat(wifGif);
    const std::vector<uint8_t> gif = wic.SaveToBytes();
    TWICImage loaded;
    loaded.LoadFromBytes(gif);
    // The format now comes from the loaded bytes, replacing the TIFF default seen above.
    EXPECT_EQ(loaded.ImageFormat(), wifGif);
    TBitmap fromGif;
    fromGif.Assign(loaded);
    // A GIF frame is limited to a palette of 256 colours, so closeness is tested instead of
    // equality.
    EXPECT_GT(Psnr(original, fromGif), 25.0);
}

TEST(Picture, LoadFromFileChoosesTheFormatByContent)
{
    // A PNG file under a .bmp name is still read as PNG.
    const String name = FromUtf8(::testing::TempDir()) + L"/vx-picture-content.bmp";
    TBitmap original;
    MakePicture(original, 4, 3);
    TPngImage png;
    png.Assign(original);
    png.SaveToFile(name);

    TPicture picture;
    int changes = 0;
    // Set before loading so that the load itself is counted, as exactly one change.
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.LoadFromFile(name);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->ClassName(), L"TPngImage");
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(changes, 1);
    TBitmap* bitmap = picture.Bitmap(); // turns the picture into a bitmap
    EXPECT_EQ(picture.Graphic()->ClassName(), L"TBitmap");
    bitmap->SetSize(2, 2);
    bitmap->Canvas()->SetPixels(0, 0, clRed);
    // One change from the load and at least one each from SetSize and SetPixels make 3; the lower
    // bound leaves room for further notifications, such as one from the conversion.
    EXPECT_GE(changes, 3) << "changes of the bitmap reach the picture";

    TPicture copy;
    copy.Assign(picture);
    EXPECT_EQ(copy.Width(), 2);
    // Assign makes a graphic of its own for the copy, so the two pictures don't share one object.
    EXPECT_NE(copy.Graphic(), picture.Graphic());
}

struct BrokenFile
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep)
{
    // Without the minimum, a keep beyond the end would pad the data with zeros instead of leaving
    // it whole.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// XOR with a value other than 0 changes each byte from the given index on, while the bytes before
// it stay intact. For PNG, 40 lies past the signature and header chunk, which take 33 bytes, so
// the data is still recognised as PNG and fails later.
std::vector<uint8_t> Flipped(std::vector<uint8_t> bytes, size_t from)
{
    for (size_t i = from; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(bytes[i] ^ 0x5A);
    return bytes;
}

// Any name other than the three tested here yields a GIF.
std::vector<uint8_t> Encoded(const char* format)
{
    TBitmap bitmap;
    MakePicture(bitmap, 40, 30);
    const std::string f = format;
    return f == "png"    ? EncodePng(bitmap, 6, false)
           : f == "jpeg" ? EncodeJpeg(bitmap, 90, false)
           : f == "tiff" ? EncodeTiff(bitmap)
                         : EncodeGif(bitmap);
}

class Broken : public ::testing::TestWithParam<BrokenFile>
{
};

TEST_P(Broken, RaisesInvalidGraphicAndLeavesTheBitmap)
{
    TBitmap bitmap;
    // The size differs from the 40 x 30 of the encoded pictures, so a width still at 3 shows that
    // the failed load did not resize the bitmap.
    bitmap.SetSize(3, 3);
    EXPECT_THROW(LoadPictureBytes(GetParam().bytes, bitmap), EInvalidGraphic);
    EXPECT_EQ(bitmap.Width(), 3);
}

// The cuts stop at different depths: 20 bytes of PNG end right after the width in the header
// chunk, 8 bytes of TIFF hold the file header without a directory, and 6 bytes of GIF are just the
// signature.
INSTANTIATE_TEST_SUITE_P(Files, Broken,
                         ::testing::Values(BrokenFile{"Nothing", {}},
                                           BrokenFile{"Text", {'h', 'e', 'l', 'l', 'o'}},
                                           BrokenFile{"PngHeaderOnly", Cut(Encoded("png"), 20)},
                                           BrokenFile{"PngCut", Cut(Encoded("png"), 80)},
                                           BrokenFile{"PngGarbled", Flipped(Encoded("png"), 40)},
                                           BrokenFile{"JpegCut", Cut(Encoded("jpeg"), 300)},
                                           BrokenFile{"JpegMarkerOnly", Cut(Encoded("jpeg"), 3)},
                                           BrokenFile{"JpegGarbled", Flipped(Encoded("jpeg"), 20)},
                                           BrokenFile{"TiffHeaderOnly", Cut(Encoded("tiff"), 8)},
                                           BrokenFile{"TiffCut", Cut(Encoded("tiff"), 200)},
                                           BrokenFile{"GifCut", Cut(Encoded("gif"), 40)},
                                           BrokenFile{"GifHeaderOnly", Cut(Encoded("gif"), 6)}),
                         [](const auto& p) { return p.param.name; });

TEST(LoadPicture, AFileStreamIsReadFromItsPositionToItsEnd)
{
    TBitmap original;
    MakePicture(original, 6, 4);
    const String name = FromUtf8(::testing::TempDir()) + L"/vx-load-picture-stream.bin";
    {
        // Three foreign bytes come before the picture, so loading works only if it starts at the
        // stream's position, not at the file's start. The inner scope closes the file before it is
        // opened for reading.
        TFileStream out(name, fmCreate);
        out.WriteBuffer("xyz", 3);
        original.SaveToStream(out);
    }
    TFileStream in(name, fmOpenRead);
    in.SetPosition(3);
    TBitmap loaded;
    LoadPictureStream(in, loaded);
    ExpectSamePixels(loaded, original);
    EXPECT_EQ(in.Position(), in.Size());
}

TEST(LoadPicture, MissingFileRaisesAStreamError)
{
    TBitmap bitmap;
    // A file that can't be opened raises a different exception from one with bad contents, which
    // gives EInvalidGraphic.
    EXPECT_THROW(LoadPictureFile(DataPath("no-such-picture.png"), bitmap), EStreamError);
}
} // namespace
