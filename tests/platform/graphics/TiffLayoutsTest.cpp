// TIFF pictures in the layouts the decoder reads row by row or tile by tile into a bitmap of
// their own depth: every pixel against the pattern the writer put there, with strips, one
// strip, tiles cut at the picture's edges and the compressions of each kind.

#include "platform/graphics/Codecs.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/TestTiff.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct LayoutCase
{
    const char* name;
    TTestTiff spec;
    TPixelFormat format;
};

TTestTiff Spec(TTestTiffKind kind, uint16_t compression, int tileSize, int rowsPerStrip,
               bool inverted = false, uint16_t orientation = 1, int greyBits = 8)
{
    TTestTiff spec;
    spec.Width = 72; // tiles of 16 leave a part tile at the right (and 29 rows at the bottom)
    spec.Height = 29;
    spec.Kind = kind;
    spec.Compression = compression;
    spec.TileSize = tileSize;
    spec.RowsPerStrip = rowsPerStrip;
    spec.Inverted = inverted;
    spec.Orientation = orientation;
    spec.GreyBits = greyBits;
    return spec;
}

// The level shown at (x, y): the file's rows and columns run the other way in the orientations
// that start at the bottom or at the right (the transposed ones are taken as their pairs, as
// libtiff's RGBA reader takes them).
unsigned ShownLevel(const TTestTiff& spec, int x, int y, int c)
{
    const uint16_t o = spec.Orientation;
    const bool fromRight = o == 2 || o == 3 || o == 6 || o == 7;
    const bool fromBottom = o == 3 || o == 4 || o == 7 || o == 8;
    return TestTiffLevel(spec, fromRight ? spec.Width - 1 - x : x,
                         fromBottom ? spec.Height - 1 - y : y, c);
}

std::vector<uint8_t> Written(const TTestTiff& spec)
{
    const ScratchFolder folder;
    WriteTestTiff(folder.File("layout.tif"), spec);
    const std::string bytes = ReadWholeFile(folder.File("layout.tif"));
    return {bytes.begin(), bytes.end()};
}

class TiffLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(TiffLayout, DecodesEveryPixelIntoItsOwnDepth)
{
    const TTestTiff& spec = GetParam().spec;
    TBitmap bitmap;
    DecodeTiff(Written(spec), bitmap);
    ASSERT_EQ(bitmap.Width(), spec.Width);
    ASSERT_EQ(bitmap.Height(), spec.Height);
    ASSERT_EQ(bitmap.PixelFormat(), GetParam().format);
    const bool rgb = spec.Kind == TTestTiffKind::Rgb || spec.Kind == TTestTiffKind::Rgba;
    for (int y = 0; y < spec.Height; ++y)
        for (int x = 0; x < spec.Width; ++x)
        {
            const unsigned r = ShownLevel(spec, x, y, 0);
            const TColor want =
                rgb ? RGB(r, ShownLevel(spec, x, y, 1), ShownLevel(spec, x, y, 2)) : RGB(r, r, r);
            ASSERT_EQ(bitmap.PixelColor(x, y), want) << "pixel " << x << ", " << y;
        }
}

// What the program loads: the same colours in pf24bit, with the padding cleared.
TEST_P(TiffLayout, LoadsAsTheSameColoursInTwentyFourBits)
{
    const std::vector<uint8_t> bytes = Written(GetParam().spec);
    TBitmap decoded, loaded;
    DecodeTiff(bytes, decoded);
    LoadPictureBytes(bytes, loaded);
    ASSERT_EQ(loaded.PixelFormat(), pf24bit);
    ASSERT_EQ(loaded.Width(), decoded.Width());
    ASSERT_EQ(loaded.Height(), decoded.Height());
    const size_t used = 3 * size_t(loaded.Width());
    for (int y = 0; y < loaded.Height(); ++y)
    {
        for (int x = 0; x < loaded.Width(); ++x)
            ASSERT_EQ(loaded.PixelColor(x, y), decoded.PixelColor(x, y)) << x << ", " << y;
        const uint8_t* row = loaded.ScanLine(y);
        ASSERT_EQ(std::count(row + used, row + loaded.BytesPerLine(), 0),
                  loaded.BytesPerLine() - ptrdiff_t(used));
    }
}

// The bytes after a row's last pixel are 0, so equal pictures have equal bytes.
TEST_P(TiffLayout, ClearsTheRowsPadding)
{
    TBitmap bitmap;
    DecodeTiff(Written(GetParam().spec), bitmap);
    const size_t usedBits = size_t(bitmap.Width()) * size_t(bitmap.BitsPerPixel());
    for (int y = 0; y < bitmap.Height(); ++y)
    {
        const uint8_t* row = bitmap.ScanLine(y);
        if (usedBits % 8 != 0)
        {
            EXPECT_EQ(row[usedBits / 8] & (0xFF >> (usedBits % 8)), 0) << "row " << y;
        }
        for (size_t i = (usedBits + 7) / 8; i < size_t(bitmap.BytesPerLine()); ++i)
            ASSERT_EQ(row[i], 0) << "row " << y << " byte " << i;
    }
}

using Kind = TTestTiffKind;

INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffLayout,
    ::testing::Values(
        LayoutCase{"BilevelG3", Spec(Kind::Bilevel, 3, 0, 8), pf1bit},
        LayoutCase{"BilevelG4OneStrip", Spec(Kind::Bilevel, 4, 0, -1), pf1bit},
        LayoutCase{"BilevelMinIsBlackTiles", Spec(Kind::Bilevel, 1, 16, 0, true), pf1bit},
        LayoutCase{"BilevelG4Tiles", Spec(Kind::Bilevel, 4, 16, 0), pf1bit},
        LayoutCase{"GreyStrips", Spec(Kind::Grey, 1, 0, 4), pf8bit},
        LayoutCase{"GreyMinIsWhiteLzw", Spec(Kind::Grey, 5, 0, -1, true), pf8bit},
        LayoutCase{"GreyZipTiles", Spec(Kind::Grey, 8, 16, 0), pf8bit},
        LayoutCase{"RgbLzwStrips", Spec(Kind::Rgb, 5, 0, 3), pf24bit},
        LayoutCase{"RgbTiles", Spec(Kind::Rgb, 1, 32, 0), pf24bit},
        LayoutCase{"Grey4Bits", Spec(Kind::Grey, 5, 0, 8, false, 1, 4), pf8bit},
        LayoutCase{"Grey2BitsMinIsWhiteTiles", Spec(Kind::Grey, 1, 16, 0, true, 1, 2), pf8bit},
        LayoutCase{"BilevelBottomUp", Spec(Kind::Bilevel, 4, 0, 5, false, 4), pf1bit},
        LayoutCase{"GreyLeftTop", Spec(Kind::Grey, 1, 0, 0, false, 5), pf8bit},
        LayoutCase{"GreyLeftBottomTiles", Spec(Kind::Grey, 1, 16, 0, true, 8), pf8bit},
        // Through libtiff's RGBA reader: the same pixels in its own format.
        LayoutCase{"BilevelFromTheRight", Spec(Kind::Bilevel, 4, 0, 8, false, 2), pf24bit},
        LayoutCase{"GreyBottomRight", Spec(Kind::Grey, 5, 0, 8, false, 3), pf24bit},
        LayoutCase{"RgbRightBottom", Spec(Kind::Rgb, 5, 0, 7, false, 7), pf24bit},
        LayoutCase{"RgbaThroughTheRgbaReader", Spec(Kind::Rgba, 5, 0, 4), pf24bit},
        LayoutCase{"RgbaBottomUpTiles", Spec(Kind::Rgba, 1, 16, 0, false, 4), pf24bit},
        LayoutCase{"RgbaFromTheRight", Spec(Kind::Rgba, 1, 0, 0, false, 2), pf24bit},
        LayoutCase{"RgbaRightBottom", Spec(Kind::Rgba, 1, 0, 0, false, 7), pf24bit},
        LayoutCase{"RgbaLeftTop", Spec(Kind::Rgba, 1, 0, 0, false, 5), pf24bit}),
    [](const auto& p) { return std::string(p.param.name); });

// A bilevel width that is no whole number of bytes: the last byte is shared with the padding
// (rows that run from the right go through the RGBA reader).
TEST(TiffLayout, BilevelRowsEndInsideAByte)
{
    for (const uint16_t orientation : {1, 2, 4})
    {
        TTestTiff spec = Spec(Kind::Bilevel, 4, 0, 0, false, orientation);
        spec.Width = 13;
        const std::vector<uint8_t> bytes = Written(spec);
        TBitmap bitmap, loaded;
        DecodeTiff(bytes, bitmap);
        LoadPictureBytes(bytes, loaded);
        ASSERT_EQ(bitmap.Width(), 13);
        ASSERT_EQ(loaded.Width(), 13);
        for (int y = 0; y < spec.Height; ++y)
        {
            if (bitmap.PixelFormat() == pf1bit)
            {
                EXPECT_EQ(bitmap.ScanLine(y)[1] & 0x07, 0) << "orientation " << orientation;
            }
            for (int x = 0; x < spec.Width; ++x)
            {
                const unsigned level = ShownLevel(spec, x, y, 0);
                ASSERT_EQ(bitmap.PixelColor(x, y), RGB(level, level, level))
                    << "orientation " << orientation << " pixel " << x << ", " << y;
                ASSERT_EQ(loaded.PixelColor(x, y), RGB(level, level, level))
                    << "loaded, orientation " << orientation << " pixel " << x << ", " << y;
            }
        }
    }
}

// Strip and tile data that stop early: refused, however the rows are read.
TEST(TiffLayout, CutDataIsRefused)
{
    for (const TTestTiff& spec :
         {Spec(Kind::Grey, 5, 0, -1), Spec(Kind::Rgb, 5, 16, 0), Spec(Kind::Bilevel, 4, 0, -1)})
    {
        std::vector<uint8_t> bytes = Written(spec);
        // The IFD follows the data: wipe the data's second half instead of cutting the file.
        const size_t data = 8, end = bytes.size() / 2;
        std::fill(bytes.begin() + ptrdiff_t(data + (end - data) / 2),
                  bytes.begin() + ptrdiff_t(end), uint8_t(0xFF));
        TBitmap bitmap;
        EXPECT_THROW(DecodeTiff(bytes, bitmap), EInvalidGraphic) << int(spec.Kind);
    }
}
} // namespace
