// TBitmap storage, pixel formats and the BMP file images.

#include "platform/core/Classes.h"
#include "platform/graphics/Codecs.h"
#include "platform/graphics/Graphics.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace
{
// A file that cannot be opened gives an empty vector, not an error. DecodeBmp refuses empty input,
// so a missing data file shows up as an EInvalidGraphic in the test that asked for it.
std::vector<uint8_t> ReadData(const char* name)
{
    std::ifstream in(std::string(VX_TEST_DATA) + "/graphics/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes, lowest first, as BMP headers store them; the caller must make sure that at + 3
// is inside the vector. The top byte is made unsigned before its shift because a byte of 128 or
// more, shifted by 24 as an int, would reach the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Random bytes in every row, padding included, so that a round trip must keep them all.
void FillRandom(TBitmap& bitmap, unsigned seed)
{
    std::mt19937 random(seed);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int i = 0; i < bitmap.BytesPerLine(); ++i)
            bitmap.ScanLine(y)[i] = static_cast<uint8_t>(random());
}

struct RoundTrip
{
    const char* name;
    TPixelFormat format;
    int width, height;
};

class BmpRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(BmpRoundTrip, KeepsEveryByteAndThePalette)
{
    const RoundTrip& c = GetParam();
    TBitmap original;
    original.SetPixelFormat(c.format);
    original.SetSize(c.width, c.height);
    FillRandom(original, 7);
    // The colour is no grey, so a loader that set up a grey palette instead of reading the stored
    // one would be caught.
    if (c.format == pf8bit)
        original.SetPaletteColor(3, RGB(1, 2, 3));

    TMemoryStream stream;
    original.SaveToStream(stream);
    // Saving leaves the position behind the image, and loading starts at the position, so it has
    // to go back first.
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(stream);

    ASSERT_EQ(loaded.PixelFormat(), c.format);
    ASSERT_EQ(loaded.Width(), c.width);
    ASSERT_EQ(loaded.Height(), c.height);
    ASSERT_EQ(loaded.PaletteSize(), original.PaletteSize());
    for (int i = 0; i < original.PaletteSize(); ++i)
        EXPECT_EQ(loaded.PaletteColor(i), original.PaletteColor(i)) << i;
    // Row padding is not part of the picture; compare the pixel bytes.
    const int used = (c.width * original.BitsPerPixel() + 7) / 8;
    // Keeps the bits of a row's last byte that belong to pixels, counted from the high end. For 13
    // one-bit pixels, used is 2 and (13 - 1) % 8 + 1 = 5 bits count, so 0xFF00 >> 5 cut to a byte
    // is 0xF8. Where pixels fill whole bytes the count is 8 and the mask is 0xFF.
    const uint8_t lastMask =
        static_cast<uint8_t>(0xFF00 >> ((c.width * original.BitsPerPixel() - 1) % 8 + 1));
    for (int y = 0; y < c.height; ++y)
    {
        ASSERT_EQ(std::memcmp(loaded.ScanLine(y), original.ScanLine(y), size_t(used - 1)), 0) << y;
        EXPECT_EQ(loaded.ScanLine(y)[used - 1] & lastMask,
                  original.ScanLine(y)[used - 1] & lastMask);
    }
}

// The widths are chosen for their row ends: 13 one-bit pixels end inside a byte, 7 bytes and 5 * 3
// = 15 bytes need one byte of padding in the file, and 64 * 3 = 192 bytes need none.
INSTANTIATE_TEST_SUITE_P(Formats, BmpRoundTrip,
                         ::testing::Values(RoundTrip{"OneBitOddWidth", pf1bit, 13, 5},
                                           RoundTrip{"EightBitOddWidth", pf8bit, 7, 3},
                                           RoundTrip{"TwentyFourBitOddWidth", pf24bit, 5, 4},
                                           RoundTrip{"TwentyFourBitWide", pf24bit, 64, 2},
                                           RoundTrip{"ThirtyTwoBitOddWidth", pf32bit, 3, 3},
                                           RoundTrip{"OnePixel", pf24bit, 1, 1}),
                         [](const auto& p) { return p.param.name; });

// Fixes the layout byte by byte, which a round trip cannot do: a writer and a reader that share a
// mistake would still agree with each other. The size is the 54 header bytes and two rows of 16,
// 86 in all.
TEST(BmpFile, HeaderAndBottomUpRowsAsTheAnalysisReadsThem)
{
    TBitmap bitmap;
    bitmap.SetSize(5, 2);                              // 15 bytes a row, 1 padding byte
    bitmap.Canvas()->SetPixels(0, 0, RGB(10, 20, 30)); // top row
    const std::vector<uint8_t> bytes = bitmap.SaveToBytes();
    ASSERT_EQ(bytes.size(), 54u + 2 * 16);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(U32(bytes, 2), bytes.size());
    EXPECT_EQ(U32(bytes, 10), 54u);
    EXPECT_EQ(U32(bytes, 18), 5u);
    EXPECT_EQ(U32(bytes, 22), 2u);
    EXPECT_EQ(bytes[28], 24);
    // Stream row 0 is the bottom picture row; the top row starts after one padded row.
    EXPECT_EQ(bytes[54 + 16 + 0], 30);
    // A pixel is stored blue first, so RGB(10, 20, 30) reads 30, 20, 10 from byte 70 on.
    EXPECT_EQ(bytes[54 + 16 + 1], 20);
    EXPECT_EQ(bytes[54 + 16 + 2], 10);
}

// The palette is written with all 256 entries of four bytes, however few pixels there are, so the
// pixels of this 2 x 1 picture begin at 54 + 1024 = 1078.
TEST(BmpFile, EightBitFileOffsetsPixelsBehindTheFullPalette)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(2, 1);
    const std::vector<uint8_t> bytes = bitmap.SaveToBytes();
    EXPECT_EQ(U32(bytes, 10), 54u + 1024u);
    EXPECT_EQ(bytes[28], 8);
}

// At width 0 the three rows hold no pixels, so growing has no old part to copy and must whiten
// everything. The pixel checked is the last one of the last row.
TEST(BitmapSize, GrowingFromZeroWidthGivesWhitePixels)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(0, 3);
    bitmap.SetSize(2, 3);
    EXPECT_EQ(bitmap.Canvas()->Pixels(1, 2), clWhite);
}

struct Fixture
{
    const char* file;
    TPixelFormat format;
    // Zero asks for exact colours. Five bits a channel hold only 32 levels, about 8 apart: 125 cut
    // to its upper five bits is 120, which a tolerance of 8 lets through.
    int tolerance; // per channel
};

class BmpFixture : public ::testing::TestWithParam<Fixture>
{
};

// The files hold a 5 x 3 picture written by another program.
TEST_P(BmpFixture, DecodesTheKnownPixels)
{
    const Fixture& c = GetParam();
    TBitmap bitmap;
    DecodeBmp(ReadData(c.file), bitmap);
    ASSERT_EQ(bitmap.Width(), 5);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.PixelFormat(), c.format);
    // The points touch all three rows, and some colours have unequal channels, so flipped rows or
    // swapped red and blue cannot pass.
    const struct
    {
        int x, y;
        TColor color;
    } expected[] = {{0, 0, RGB(255, 0, 0)},    {2, 0, RGB(0, 0, 255)},   {3, 0, RGB(255, 255, 255)},
                    {1, 1, RGB(200, 100, 50)}, {4, 1, RGB(0, 255, 255)}, {3, 2, RGB(250, 5, 125)}};
    for (const auto& e : expected)
    {
        const TColor got = bitmap.PixelColor(e.x, e.y);
        EXPECT_NEAR(GetRValue(got), GetRValue(e.color), c.tolerance) << e.x << "," << e.y;
        EXPECT_NEAR(GetGValue(got), GetGValue(e.color), c.tolerance) << e.x << "," << e.y;
        EXPECT_NEAR(GetBValue(got), GetBValue(e.color), c.tolerance) << e.x << "," << e.y;
    }
}

// The expected formats are those of the decoded bitmap, not of the file: four-bit and run-length
// pixels come out as pf8bit, and 16-bit pixels are widened to pf24bit.
INSTANTIATE_TEST_SUITE_P(OtherPrograms, BmpFixture,
                         ::testing::Values(Fixture{"five-4bit.bmp", pf8bit, 0},
                                           Fixture{"five-rle8.bmp", pf8bit, 0},
                                           Fixture{"five-rgb565.bmp", pf24bit, 8}));

// The sound file that the broken ones are made from: 4 x 4 at 24 bits has rows of 12 bytes without
// padding, so it is 54 + 48 = 102 bytes long.
std::vector<uint8_t> ValidBmp()
{
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    return bitmap.SaveToBytes();
}

struct TBrokenBmp
{
    const char* name;
    std::vector<uint8_t> bytes;
};

class BmpBroken : public ::testing::TestWithParam<TBrokenBmp>
{
};

// The target starts at 2 x 2 while most of the broken files still claim a width of 4, so a decoder
// that resized it before finding the fault would be noticed. An exception of another type is not
// caught here and fails the test as well.
TEST_P(BmpBroken, RaisesInvalidGraphicWithTheFormatInTheMessage)
{
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    try
    {
        DecodeBmp(GetParam().bytes, bitmap);
        FAIL() << "no exception";
    }
    catch (const EInvalidGraphic& e)
    {
        EXPECT_NE(e.Message().find(L"BMP"), String::npos) << ToUtf8(e.Message());
    }
    EXPECT_EQ(bitmap.Width(), 2) << "a failed load leaves the bitmap alone";
}

// Overwrites one header field, lowest byte first, and leaves the rest of the file as it was. The
// field's width matters: Patched(28, 7, 2) writes 07 00 and spares the field behind it. At most
// four bytes can be written, and they must lie inside the 102 of ValidBmp.
std::vector<uint8_t> Patched(size_t at, uint32_t value, int bytes = 4)
{
    std::vector<uint8_t> b = ValidBmp();
    for (int i = 0; i < bytes; ++i)
        b[at + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
    return b;
}

// Only the data gets shorter; the header, as far as it is kept, still claims the whole picture.
// Keeping 20 bytes cuts the header itself, keeping 60 leaves 6 of the 48 pixel bytes.
std::vector<uint8_t> Truncated(size_t keep)
{
    std::vector<uint8_t> b = ValidBmp();
    b.resize(keep);
    return b;
}

// Each file has one kind of fault, so that each check of the decoder is met by itself. HugeSize
// claims rows of 300000 bytes over 48 bytes of data, and the offset of OffsetPastEnd would turn
// negative if it were held in a signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(Files, BmpBroken,
                         ::testing::Values(TBrokenBmp{"Empty", {}},
                                           TBrokenBmp{"NotBm", Patched(0, 'X', 1)},
                                           TBrokenBmp{"HeaderCut", Truncated(20)},
                                           TBrokenBmp{"PixelsCut", Truncated(60)},
                                           TBrokenBmp{"HugeSize", Patched(18, 100000)},
                                           TBrokenBmp{"OverTheLimit",
                                                      []
                                                      {
                                                          // Width 65536 and height 32768 make 2^31 pixels, a
                                                          // count that no longer fits a signed 32-bit number,
                                                          // and at three bytes each the byte count does not
                                                          // fit 32 bits at all.
                                                          auto b = Patched(18, 1 << 16);
                                                          for (int i = 0; i < 4; ++i)
                                                              b[22 + size_t(i)] =
                                                                  uint8_t((1 << 15) >> (8 * i));
                                                          return b;
                                                      }()},
                                           TBrokenBmp{"BitCount7", Patched(28, 7, 2)},
                                           TBrokenBmp{"Compression9", Patched(30, 9)},
                                           TBrokenBmp{"HeaderSize5", Patched(14, 5)},
                                           TBrokenBmp{"OffsetPastEnd", Patched(10, 1u << 31)}),
                         [](const auto& p) { return p.param.name; });

// Growing changes the length of a row, at 24 bits from 27 pixel bytes to 36, so old rows must be
// copied one by one and not as a block. With one bit a pixel, the black pixel at x = 8 is the
// first bit of a row's second byte, which a copy of whole bytes only would lose.
TEST(BitmapSize, ResizeKeepsTheCommonPartAndWhitensTheRest)
{
    for (TPixelFormat format : {pf1bit, pf8bit, pf24bit, pf32bit})
    {
        TBitmap bitmap;
        bitmap.SetPixelFormat(format);
        bitmap.SetSize(9, 2);
        bitmap.Canvas()->SetPixels(8, 1, clBlack);
        bitmap.Canvas()->SetPixels(0, 0, clBlack);
        bitmap.SetSize(12, 3);
        EXPECT_EQ(bitmap.PixelColor(0, 0), clBlack) << format;
        EXPECT_EQ(bitmap.PixelColor(8, 1), clBlack) << format;
        EXPECT_EQ(bitmap.PixelColor(1, 0), clWhite) << format;
        EXPECT_EQ(bitmap.PixelColor(11, 2), clWhite) << format;
    }
}

TEST(BitmapSize, NegativeIsEmptyAndTooLargeIsRefused)
{
    TBitmap bitmap;
    bitmap.SetSize(-3, 5);
    EXPECT_TRUE(bitmap.Empty());
    // One row more than 2^30 pixels, which at three bytes each would take over 3 GB.
    EXPECT_THROW(bitmap.SetSize(1 << 16, (1 << 14) + 1), EInvalidGraphic);
    // Rows count from 0, so row 5 is out of range even for the height of 5 asked for above.
    EXPECT_THROW(bitmap.ScanLine(5), EInvalidGraphic);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphic);
}

// The conversions run one after another on the same bitmap, each starting from what the last one
// left. After the step to the grey palette only the grey and the black pixel are checked, since
// the coloured one cannot survive it.
TEST(BitmapFormat, ConversionKeepsColoursItCanHold)
{
    TBitmap bitmap;
    bitmap.SetSize(3, 1);
    bitmap.SetPixelColor(0, 0, RGB(10, 200, 30));
    bitmap.SetPixelColor(1, 0, RGB(90, 90, 90));
    bitmap.SetPixelColor(2, 0, clBlack);
    bitmap.SetPixelFormat(pf32bit);
    EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(10, 200, 30));
    EXPECT_EQ(bitmap.ScanLine(0)[3], 0) << "the fourth byte is unused";
    bitmap.SetPixelFormat(pfDevice);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    bitmap.SetPixelFormat(pf8bit);
    EXPECT_EQ(bitmap.ScanLine(0)[1], 90) << "grey palette: the index is the grey value";
    EXPECT_EQ(bitmap.PixelColor(1, 0), RGB(90, 90, 90));
    bitmap.SetPixelFormat(pf1bit);
    EXPECT_EQ(bitmap.PixelColor(2, 0), clBlack);
    EXPECT_EQ(bitmap.PaletteSize(), 2);
}

TEST(BitmapEvents, ChangesFireOnChangeAndAssignCopiesPixels)
{
    TBitmap bitmap;
    int changes = 0;
    bitmap.OnChange = [&](TObject* sender)
    {
        EXPECT_EQ(sender, &bitmap);
        ++changes;
    };
    bitmap.SetSize(4, 4);
    bitmap.Canvas()->FillRect({0, 0, 2, 2});
    // One call for the new size and one for the fill. The handler is set before both, so neither
    // may fire twice or stay silent.
    EXPECT_EQ(changes, 2);
    TBitmap copy;
    copy.Assign(bitmap);
    bitmap.Canvas()->SetPixels(0, 0, clRed);
    EXPECT_EQ(copy.PixelColor(0, 0), clWhite) << "the copy owns its pixels";
    EXPECT_EQ(copy.Width(), 4);
}

class BitmapMove : public ::testing::TestWithParam<TPixelFormat>
{
};

// The copy is taken before the move and serves as the measure for it. The target already has a
// size and pixels of its own, which the move must replace, and both handlers are set only after
// the setup so that they count the move alone.
TEST_P(BitmapMove, TakesWhatACopyWouldGetAndLeavesTheSourceEmpty)
{
    TBitmap source;
    source.SetPixelFormat(GetParam());
    source.SetSize(5, 3);
    FillRandom(source, 3);
    if (GetParam() == pf8bit)
        source.SetPaletteColor(3, RGB(1, 2, 3));
    source.SetHandleType(bmDDB);
    TBitmap copy;
    copy.Assign(source);

    TBitmap target;
    target.SetSize(2, 2);
    int targetChanges = 0, sourceChanges = 0;
    target.OnChange = [&](TObject*) { ++targetChanges; };
    source.OnChange = [&](TObject*) { ++sourceChanges; };
    target.Assign(std::move(source));
    EXPECT_EQ(target.SaveToBytes(), copy.SaveToBytes()) << "every byte and the palette";
    EXPECT_EQ(target.PixelFormat(), GetParam());
    // Compared on its own because a BMP file has no field for it, so equal bytes would not show
    // its loss.
    EXPECT_EQ(target.HandleType(), bmDDB);
    EXPECT_EQ(targetChanges, 1);
    EXPECT_EQ(sourceChanges, 1);

    // The moved-from bitmap is read on purpose: its state is part of the contract. It loses its
    // size and pixels but keeps its format and a palette of the same length.
    EXPECT_TRUE(source.Empty());
    EXPECT_EQ(source.Width(), 0);
    EXPECT_EQ(source.Height(), 0);
    EXPECT_EQ(source.PixelFormat(), GetParam());
    EXPECT_EQ(source.PaletteSize(), copy.PaletteSize());
    source.SetSize(2, 1);
    EXPECT_EQ(source.PixelColor(1, 0), clWhite) << "the emptied source is usable again";
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapMove, ::testing::Values(pf1bit, pf8bit, pf24bit, pf32bit));

TEST(BitmapMove, PictureHoldsTheMovedPixelsAndChangesOnce)
{
    TBitmap source;
    source.SetSize(4, 3);
    FillRandom(source, 9);
    const std::vector<uint8_t> expected = source.SaveToBytes();
    TPicture picture;
    // Gives the picture a bitmap to be replaced, before the handler is set, so that this change is
    // not counted.
    picture.Bitmap()->SetSize(1, 1);
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.Assign(std::move(source));
    EXPECT_EQ(changes, 1);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Bitmap()->SaveToBytes(), expected);
    EXPECT_TRUE(source.Empty());
    // Writing the pixel and calling Modified together bring exactly one more call, from 1 to 2.
    picture.Bitmap()->SetPixelColor(0, 0, clRed);
    picture.Bitmap()->Modified();
    EXPECT_EQ(changes, 2) << "the held bitmap reports its changes to the picture";
}

TEST(BmpFile, StreamsWriteAndReadTheFileImageAtTheirPosition)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(7, 3);
    FillRandom(bitmap, 4);
    const std::vector<uint8_t> image = bitmap.SaveToBytes();

    TMemoryStream stream;
    stream.WriteBuffer("prefix", 6);
    stream.SetPosition(2);
    bitmap.SaveToStream(stream);
    // Saving starts at position 2 and writes over the rest of the prefix. The image has 54 + 1024
    // + 3 * 8 = 1102 bytes, so the stream ends at 1104 and not at 6 + 1102.
    ASSERT_EQ(stream.Size(), static_cast<int64_t>(2 + image.size()));
    EXPECT_EQ(stream.Position(), stream.Size());
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 2), "pr");
    EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes + 2));

    stream.SetPosition(2);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.SaveToBytes(), image);
    EXPECT_EQ(stream.Position(), stream.Size()) << "read to the end";
    // A position behind the end is allowed by the stream itself; the load must refuse it and leave
    // the position where it was.
    stream.SetPosition(stream.Size() + 5);
    EXPECT_THROW(loaded.LoadFromStream(stream), EInvalidGraphic) << "nothing left to read";
    EXPECT_EQ(stream.Position(), stream.Size() + 5);
}

TEST(BitmapFile, SaveAndLoadThroughAFile)
{
    const String name = FromUtf8(::testing::TempDir()) + L"/vx-bitmap-file.bmp";
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    // The last pixel of the bottom row, which the file stores first, with three different
    // channels, so that a wrong row or channel order shows.
    bitmap.SetPixelColor(2, 1, RGB(1, 2, 3));
    bitmap.SaveToFile(name);
    TBitmap loaded;
    loaded.LoadFromFile(name);
    EXPECT_EQ(loaded.PixelColor(2, 1), RGB(1, 2, 3));
    // A file that cannot be opened is the stream's error, unlike a file with bad contents, which
    // raises EInvalidGraphic.
    EXPECT_THROW(loaded.LoadFromFile(name + L".missing"), EStreamError);
}
} // namespace
