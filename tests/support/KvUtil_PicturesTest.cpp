/*
 * Checks how pictures are placed in a control, loaded into bitmaps and saved by file extension,
 * and how registered data resources reach disk. Generated gradients supply known pixels; saved
 * files are loaded again or compared byte by byte. Refused operations are judged by their return
 * value and often by an untouched scratch folder as well.
 */
#include "support/KvUtil_Pictures.h"

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/ui/ExtControls.h"
#include "support/KvUtil_Files.h"
#include "tests/support/KvUtil_TestFolders.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
const String kFixtures = FromUtf8(VX_TEST_DATA) + L"/support/kvutil/";

// Red grows with x and green with y over a constant blue of 64. In the 5 by 3 picture both fit
// their byte, so no two pixels match: (4, 2) has red 160 and green 120. That exposes swapped or
// flipped pixels.
std::unique_ptr<TBitmap> Gradient(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->SetPixelColor(x, y, static_cast<TColor>((x * 40) | ((y * 60) << 8) | 0x400000));
    return bitmap;
}
} // namespace

// w and h are the picture's size, cw and ch the control's; expected lists left, top, right,
// bottom.
struct TRectCase
{
    const char* label;
    int w, h, cw, ch;
    TRect expected;
};

class KvUtilFitPictureRect : public ::testing::TestWithParam<TRectCase>
{
};

TEST_P(KvUtilFitPictureRect, KeepsAspectAndCentres)
{
    const TRectCase& c = GetParam();
    EXPECT_EQ(FitPictureRect(c.w, c.h, c.cw, c.ch), c.expected);
}

// The picture is scaled until one side fills the control, then centred: 400 by 200 in 100 by 100
// becomes 100 by 50 with 25 above. For 3 by 2 in 10 by 10 the height 6.67 is cut to 6, so the top
// is 2. In the huge case 60000 * 50000 exceeds a signed 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvUtilFitPictureRect,
    ::testing::Values(TRectCase{"wide", 400, 200, 100, 100, {0, 25, 100, 75}},
                      TRectCase{"tall", 200, 400, 100, 100, {25, 0, 75, 100}},
                      TRectCase{"smallEnlarged", 50, 50, 100, 60, {20, 0, 80, 60}},
                      TRectCase{"roundedDown", 3, 2, 10, 10, {0, 2, 10, 8}},
                      TRectCase{"noWidth", 0, 50, 100, 60, {0, 0, 0, 0}},
                      TRectCase{"noHeight", 50, -1, 100, 60, {0, 0, 0, 0}},
                      TRectCase{
                          "hugeNoOverflow", 100000, 50000, 60000, 60000, {0, 15000, 60000, 45000}}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(KvUtilPictureRectInImage, UsesThePictureAndTheControlSize)
{
    EXPECT_EQ(GetPictureRectInImage(nullptr), TRect(0, 0, 0, 0));
    TImage image(nullptr);
    image.SetBounds(0, 0, 100, 60);
    EXPECT_EQ(GetPictureRectInImage(&image), TRect(0, 0, 0, 0)) << "no picture yet";
    const auto bitmap = Gradient(50, 50);
    image.Picture()->Assign(*bitmap);
    EXPECT_EQ(GetPictureRectInImage(&image), TRect(20, 0, 80, 60));
    // The result is relative to the control, so its position of 7, 9 must not appear in it.
    image.SetBounds(7, 9, 100, 100); // the position does not matter
    const auto wide = Gradient(400, 200);
    image.Picture()->Assign(*wide);
    EXPECT_EQ(GetPictureRectInImage(&image), TRect(0, 25, 100, 75));
    image.Margins()->Left = 4;
    image.Margins()->Top = 6;
    EXPECT_EQ(GetPictureRectInImage(&image), TRect(0, 25, 100, 75)) << "margins not in use";
    image.SetAlignWithMargins(true);
    // Margins shift the rectangle by 4 and 6 once they are in use; its size of 100 by 50 stays.
    EXPECT_EQ(GetPictureRectInImage(&image), TRect(4, 31, 104, 81));
}

TEST(KvUtilLoadPicture, MissingFileIsNullAndCreatesNothing)
{
    const String folder = NewScratchFolder();
    EXPECT_EQ(LoadPictureToBitmap(folder + L"none.bmp"), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(ToUtf8(folder)));
}

TEST(KvUtilLoadPicture, TransparentPngBecomesOpaque24Bit)
{
    const auto bitmap = LoadPictureToBitmap(kFixtures + L"alpha.png");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    ASSERT_EQ(bitmap->Width(), 2);
    // The transparent pixel ends up white, as the 24-bit result has no alpha to keep.
    EXPECT_EQ(bitmap->PixelColor(0, 0), clWhite);
    // TColor holds red in the lowest byte and blue in the third.
    EXPECT_EQ(bitmap->PixelColor(1, 0), static_cast<TColor>(0xFF0000)); // blue
}

TEST(KvUtilLoadPicture, GifIsReadAsJpegAndFails)
{
    // The failure arrives as a null result, not as an exception.
    EXPECT_EQ(LoadPictureToBitmap(kFixtures + L"tiny.gif"), nullptr);
}

TEST(KvUtilSavePicture, FormatsRoundTripByExtension)
{
    const String folder = NewScratchFolder();
    const auto source = Gradient(5, 3);
    // BMP and PNG are lossless, so pixels can be compared exactly; JPEG is tested separately. The
    // mixed case shows that the extension is matched without regard to case.
    for (const wchar_t* name : {L"a.bmp", L"b.PNG", L"c.Bmp"})
    {
        ASSERT_TRUE(SaveBitmapToPictureFile(source.get(), folder + name, -1))
            << ToUtf8(String(name));
        const auto loaded = LoadPictureToBitmap(folder + name);
        ASSERT_NE(loaded, nullptr);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(loaded->PixelColor(x, y), source->PixelColor(x, y))
                    << ToUtf8(String(name));
    }
}

TEST(KvUtilSavePicture, JpegWithoutQualityUses90)
{
    const String folder = NewScratchFolder();
    const auto source = Gradient(16, 16);
    ASSERT_TRUE(SaveBitmapToPictureFile(source.get(), folder + L"q.JpEg", -1));
    ASSERT_TRUE(SaveBitmapToPictureFile(source.get(), folder + L"q10.jpg", 10));
    // The reference is encoded by the same JPEG class at 90, so equal bytes prove which quality -1
    // selected. The file saved at 10 shows that a given quality does take effect.
    TJPEGImage reference;
    reference.Assign(*source);
    reference.SetCompressionQuality(90);
    reference.SaveToFile(folder + L"reference.jpg");
    EXPECT_EQ(ReadWholeFile(folder + L"q.JpEg"), ReadWholeFile(folder + L"reference.jpg"));
    EXPECT_NE(ReadWholeFile(folder + L"q10.jpg"), ReadWholeFile(folder + L"reference.jpg"));
    EXPECT_NE(LoadPictureToBitmap(folder + L"q.JpEg"), nullptr) << "any other extension is JPEG";
}

TEST(KvUtilSavePicture, PngLevelFollowsQuality)
{
    const String folder = NewScratchFolder();
    const auto source = Gradient(64, 64);
    ASSERT_TRUE(SaveBitmapToPictureFile(source.get(), folder + L"l0.png", 0));
    ASSERT_TRUE(SaveBitmapToPictureFile(source.get(), folder + L"l9.png", 9));
    // For PNG the quality acts as the compression level: 0 gives a larger file than 9.
    EXPECT_GT(ReadWholeFile(folder + L"l0.png").size(), ReadWholeFile(folder + L"l9.png").size());
}

TEST(KvUtilSavePicture, RefusalsWriteNothing)
{
    const String folder = NewScratchFolder();
    const auto source = Gradient(2, 2);
    EXPECT_FALSE(SaveBitmapToPictureFile(source.get(), folder + L"x.tif", -1));
    EXPECT_FALSE(SaveBitmapToPictureFile(source.get(), folder + L"noext", -1));
    EXPECT_FALSE(SaveBitmapToPictureFile(nullptr, folder + L"x.bmp", -1));
    EXPECT_FALSE(SaveBitmapToPictureFile(source.get(), folder + L"missing/x.bmp", -1));
    // Neither a partial file nor the missing folder may be left behind.
    EXPECT_TRUE(std::filesystem::is_empty(ToUtf8(folder)));
}

TEST(KvUtilDataResource, WritesRegisteredBytesOnly)
{
    const String folder = NewScratchFolder();
    // The length 9 is needed because the first byte is zero; a view made from the pointer alone
    // would be empty.
    RegisterDataResource(4711, std::string_view("\x00\x01payload", 9));
    ASSERT_TRUE(WriteResourceToFile(4711, folder + L"res.bin"));
    EXPECT_EQ(ReadWholeFile(folder + L"res.bin"), std::string("\x00\x01payload", 9));

    EXPECT_FALSE(WriteResourceToFile(4712, folder + L"none.bin"));
    EXPECT_FALSE(FileExists(folder + L"none.bin"));
    EXPECT_FALSE(WriteResourceToFile(4711, folder + L"missing/res.bin"));
}

TEST(KvUtilDataResource, TempFileNamedKvData)
{
    RegisterDataResource(4713, "abc");
    const String name = WriteDataResourceToTempFile(4713, L"dat");
    EXPECT_EQ(ExtractFilePath(name), GetTempFolder());
    // rfind with position 0 tests for a prefix; the rest of the name is left open.
    EXPECT_EQ(ExtractFileName(name).rfind(L"KvData_P", 0), 0u);
    // The extension is passed without its dot.
    EXPECT_EQ(ExtractFileExt(name), L".dat");
    EXPECT_EQ(ReadWholeFile(name), "abc");
    // An id that was not registered gives an empty name.
    EXPECT_EQ(WriteDataResourceToTempFile(4714, L"dat"), L"");
}
